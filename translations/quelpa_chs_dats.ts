<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DatDialog</name>
    <message>
        <source>DAT files, Logiqx XML or clrmamepro text (*.dat *.xml *.txt *.zip);;All files (*)</source>
        <translation>DAT 文件，Logiqx XML 或 clrmamepro 文本 (*.dat *.xml *.txt *.zip);;所有文件 (*)</translation>
    </message>
</context>
</TS>
