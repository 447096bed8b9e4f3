<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>DatDialog</name>
    <message>
        <source>DAT files, Logiqx XML or clrmamepro text (*.dat *.xml *.txt *.zip);;All files (*)</source>
        <translation>DAT ファイル（Logiqx XML または clrmamepro テキスト）(*.dat *.xml *.txt *.zip);;すべてのファイル (*)</translation>
    </message>
</context>
</TS>
