<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>DumpThread</name>
    <message>
        <source>Can not open device.</source>
        <translation>デバイスを開けません。</translation>
    </message>
    <message>
        <source>Dump rom fail!</source>
        <translation>ROMの吸い出しに失敗しました！</translation>
    </message>
    <message>
        <source>Dump rom success!</source>
        <translation>ROMの吸い出しに成功しました！</translation>
    </message>
    <message>
        <source>Reading the card failed (was the device unplugged?); no file was written.</source>
        <translation>カードの読み込みに失敗しました（デバイスが抜かれましたか？）。ファイルは書き込まれていません。</translation>
    </message>
    <message>
        <source>Can not write the file: </source>
        <translation>ファイルを書き込めません：</translation>
    </message>
    <message>
        <source>The card announces the 2.5 MiB banked layout; reading its banks.</source>
        <translation>カードは 2.5 MiB のバンク構成を示しています。各バンクを読み込みます。</translation>
    </message>
    <message>
        <source>The card is not in the card table; its data match a known dump of this size, which is saved (bytes): </source>
        <translation>カードはカードテーブルにありません。データがこのサイズの既知の吸い出しデータと一致したため、このサイズで保存します（バイト）：</translation>
    </message>
    <message>
        <source>Not a known good dump (no known card has this size and CRC32): </source>
        <translation>既知の正常な吸い出しデータではありません（このサイズとCRC32を持つ既知のカードはありません）：</translation>
    </message>
    <message>
        <source>Not a known good dump: the size and CRC32 are those of this card, but the SHA-1 differs: </source>
        <translation>既知の正常な吸い出しデータではありません。サイズとCRC32は次のカードと一致しますが、SHA-1が異なります：</translation>
    </message>
    <message>
        <source>Verified: a known good dump, in the TurboGrafx-16 form, of </source>
        <translation>照合済み：次のカードの既知の正常な吸い出しデータ（TurboGrafx-16形式）です：</translation>
    </message>
    <message>
        <source>Verified: a known good dump of </source>
        <translation>照合済み：次のカードの既知の正常な吸い出しデータです：</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>Can not find device.</source>
        <translation>デバイスが見つかりません。</translation>
    </message>
    <message>
        <source>--Device information--</source>
        <translation>--デバイス情報--</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>デバイス：</translation>
    </message>
    <message>
        <source>--Flash cart information--</source>
        <translation>--フラッシュカード情報--</translation>
    </message>
    <message>
        <source>Flash type: V1.</source>
        <translation>フラッシュカードの種類：V1。</translation>
    </message>
    <message>
        <source>Flash type: V3(support sf2).</source>
        <translation>フラッシュカードの種類：V3（sf2対応）。</translation>
    </message>
    <message>
        <source>--Cartridge information--</source>
        <translation>--カード情報--</translation>
    </message>
    <message>
        <source>Title name: 
</source>
        <translation>タイトル：
</translation>
    </message>
    <message>
        <source>Year: </source>
        <translation>発売年：</translation>
    </message>
    <message>
        <source>Company: </source>
        <translation>メーカー：</translation>
    </message>
    <message>
        <source>Size: </source>
        <translation>サイズ：</translation>
    </message>
    <message>
        <source>Title name: </source>
        <translation>タイトル：</translation>
    </message>
    <message>
        <source>MultiGames</source>
        <translation>マルチゲーム</translation>
    </message>
    <message>
        <source>Can not detected cartridge info
</source>
        <translation>カード情報を検出できません
</translation>
    </message>
    <message>
        <source>Type:&lt;span style=&quot;color:#FF0000;&quot;&gt; PCE Cartridge&lt;/span&gt;
</source>
        <translation>種類：&lt;span style=&quot;color:#FF0000;&quot;&gt; PCE カード&lt;/span&gt;
</translation>
    </message>
    <message>
        <source>Type:&lt;span style=&quot;color:#FF0000;&quot;&gt; TGX Cartridge&lt;/span&gt;
</source>
        <translation>種類：&lt;span style=&quot;color:#FF0000;&quot;&gt; TGX カード&lt;/span&gt;
</translation>
    </message>
</context>
</TS>
