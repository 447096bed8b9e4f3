<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>CardTable</name>
    <message>
        <source>stopped</source>
        <translation>停止しました</translation>
    </message>
</context>
</TS>
