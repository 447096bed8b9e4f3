<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>CardRun</name>
    <message>
        <source>Card %1 of %2</source>
        <translation>カード %1/%2</translation>
    </message>
    <message>
        <source>Card %1</source>
        <translation>カード %1</translation>
    </message>
    <message>
        <source>: flashing.</source>
        <translation>：書き込み中です。</translation>
    </message>
    <message>
        <source>: verified.</source>
        <translation>：ベリファイ成功。</translation>
    </message>
    <message>
        <source>: failed.</source>
        <translation>：失敗しました。</translation>
    </message>
    <message>
        <source>: failed. The run stops here.</source>
        <translation>：失敗しました。ここで終了します。</translation>
    </message>
    <message>
        <source>: verified. Stopped on request.</source>
        <translation>：ベリファイ成功。要求により停止しました。</translation>
    </message>
    <message>
        <source>: failed. Stopped on request.</source>
        <translation>：失敗しました。要求により停止しました。</translation>
    </message>
    <message>
        <source>: verified. Take it out and put in the next card.</source>
        <translation>：ベリファイ成功。取り出して次のカードを挿してください。</translation>
    </message>
    <message>
        <source>: failed. Take it out and put in the next card.</source>
        <translation>：失敗しました。取り出して次のカードを挿してください。</translation>
    </message>
    <message>
        <source>Waiting for a card in the slot...</source>
        <translation>スロットにカードが挿されるのを待っています...</translation>
    </message>
    <message>
        <source>Stopped on request while waiting for the next card.</source>
        <translation>次のカードを待つ間に要求により停止しました。</translation>
    </message>
</context>
</TS>
