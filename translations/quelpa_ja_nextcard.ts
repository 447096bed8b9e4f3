<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Gui</name>
    <message>
        <source>Flash the next card</source>
        <translation>次のカードに書き込み</translation>
    </message>
    <message>
        <source>Flash the image of the last Flash onto the next card: take the flashed card out and put in the next one; the flash begins when the slot holds it.</source>
        <translation>前回の「書き込み」のイメージを次のカードに書き込みます。書き込んだカードを取り出して次のカードを挿してください。スロットにカードが入ると書き込みを始めます。</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>Waiting for the card in the slot to be taken out and the next one put in (card %1)...</source>
        <translation>スロットのカードが取り出され、次のカードが挿されるのを待っています（カード %1）...</translation>
    </message>
</context>
<context>
    <name>CardTable</name>
    <message>
        <source>verified</source>
        <translation>ベリファイ成功</translation>
    </message>
    <message>
        <source>differs</source>
        <translation>不一致</translation>
    </message>
    <message>
        <source>not-verified</source>
        <translation>ベリファイなし</translation>
    </message>
    <message>
        <source>not-read</source>
        <translation>読み戻し失敗</translation>
    </message>
    <message>
        <source>not-reached</source>
        <translation>未実施</translation>
    </message>
    <message>
        <source>Card, chip, sectors erased, written, kept, verify, time, CRC-32 read back:</source>
        <translation>カード、チップ、消去・書き込み・保持したセクタ、ベリファイ、時間、読み戻したCRC-32：</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
</context>
</TS>
