<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>LanguageMenu</name>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>System</source>
        <translation>システムの設定</translation>
    </message>
    <message>
        <source>The language changes the next time Quelpa starts.</source>
        <translation>次回 Quelpa を起動したときから、選んだ言語で表示されます。</translation>
    </message>
</context>
</TS>
