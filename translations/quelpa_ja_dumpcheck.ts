<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Gui</name>
    <message>
        <source>Region: </source>
        <translation>リージョン：</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>Size: that of the card the first block names, whose known dump the whole card matches.</source>
        <translation>サイズ：先頭ブロックが示すカードのサイズです。カード全体がその既知の吸い出しデータと一致しています。</translation>
    </message>
    <message>
        <source>Size: that of the known dump the data match.</source>
        <translation>サイズ：データが一致した既知の吸い出しデータのサイズです。</translation>
    </message>
    <message>
        <source>Size: 2.5 MiB, the banked layout the card announces.</source>
        <translation>サイズ：2.5 MiB（カードが示すバンク構成）です。</translation>
    </message>
    <message>
        <source>Size found by mirrors: the 1 MiB window repeats the card exactly at this size.</source>
        <translation>ミラーから判定したサイズ：1 MiB 領域がこのサイズで正確に繰り返しています。</translation>
    </message>
    <message>
        <source>Size found by mirrors: the 384 KiB layout (256 KiB twice, then 128 KiB four times).</source>
        <translation>ミラーから判定したサイズ：384 KiB 構成（256 KiB が2回、続いて 128 KiB が4回）です。</translation>
    </message>
    <message>
        <source>Size found by mirrors: 768 KiB, its last 256 KiB repeat at 0xC0000.</source>
        <translation>ミラーから判定したサイズ：768 KiB（最後の 256 KiB が 0xC0000 で繰り返しています）です。</translation>
    </message>
    <message>
        <source>Size: the whole 1 MiB window; it does not repeat exactly at any smaller size.</source>
        <translation>サイズ：1 MiB 領域全体です。それより小さいサイズで正確に繰り返してはいません。</translation>
    </message>
    <message>
        <source>Size: the whole 1 MiB window, as asked.</source>
        <translation>サイズ：指定どおり 1 MiB 領域全体です。</translation>
    </message>
    <message>
        <source>No known good dump confirms this read: reading the card a second time to compare (pass 2 of 2).</source>
        <translation>この読み込みを裏付ける既知の正常な吸い出しデータがありません。比較のため、カードをもう一度読み込みます（2回中2回目）。</translation>
    </message>
    <message>
        <source>The card is not in the card table; its size (bytes): </source>
        <translation>カードはカードテーブルにありません。サイズ（バイト）：</translation>
    </message>
    <message>
        <source>Stable: two reads of the card agree (blocks read again): </source>
        <translation>安定：2回の読み込み結果が一致しました（再読み込みしたブロック数）：</translation>
    </message>
    <message>
        <source>No file was written.</source>
        <translation>ファイルは書き込まれていません。</translation>
    </message>
    <message>
        <source>Saved anyway, as asked: the image is not a trustworthy copy of the card.</source>
        <translation>指定どおり保存しましたが、このイメージはカードの信頼できるコピーではありません。</translation>
    </message>
    <message>
        <source>A file of the card&apos;s name exists and is kept (give --force to replace it): </source>
        <translation>カード名のファイルが既に存在するため、そのまま残します（置き換えるには --force を指定）：</translation>
    </message>
    <message>
        <source>Saved as: </source>
        <translation>保存先：</translation>
    </message>
</context>
</TS>
