<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>About</name>
    <message>
        <source>Built with these libraries:</source>
        <translation>使用しているライブラリ：</translation>
    </message>
</context>
</TS>
