<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>About</name>
    <message>
        <source>Built with these libraries:</source>
        <translation>本程序使用的库：</translation>
    </message>
</context>
</TS>
