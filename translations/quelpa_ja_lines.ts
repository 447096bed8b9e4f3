<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Gui</name>
    <message>
        <source>Done %p%</source>
        <translation>完了 %p%</translation>
    </message>
</context>
<context>
    <name>Progress</name>
    <message>
        <source>Erase %p%</source>
        <translation>消去 %p%</translation>
    </message>
    <message>
        <source>Write %p%</source>
        <translation>書き込み %p%</translation>
    </message>
    <message>
        <source>Verify %p%</source>
        <translation>ベリファイ %p%</translation>
    </message>
    <message>
        <source>Read %p%</source>
        <translation>読み取り %p%</translation>
    </message>
    <message>
        <source>Pass 2 %p%</source>
        <translation>2 回目 %p%</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>Stopped: the card is only partly written now. Bytes of the image on the card (from its start), bytes in the image: </source>
        <translation>停止しました：カードには一部しか書き込まれていません。カードに書き込まれたイメージのバイト数（先頭から）、イメージのバイト数：</translation>
    </message>
    <message>
        <source>What the card held before is gone from the sectors that were erased. Flash the image again to make the card whole.</source>
        <translation>消去したセクターにあった元の内容は失われています。もう一度イメージを書き込むと、カードは完全な状態に戻ります。</translation>
    </message>
    <message>
        <source>No card answers: the reader reads only erased bytes. Is a card inserted?</source>
        <translation>カードが応答しません：リーダーは消去済みのバイトしか読み取れません。カードは挿さっていますか？</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>Saved: %1</source>
        <translation>保存しました：%1</translation>
    </message>
</context>
</TS>
