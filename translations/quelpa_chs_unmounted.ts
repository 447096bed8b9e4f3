<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Gui</name>
    <message>
        <source>A reader/writer is attached but not mounted: </source>
        <translation>读写器已连接但未挂载：</translation>
    </message>
    <message>
        <source>Mount it, then try again: </source>
        <translation>请先挂载，然后重试：</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>A reader/writer is attached but not mounted: </source>
        <translation>读写器已连接但未挂载：</translation>
    </message>
    <message>
        <source>Mount it, then try again: </source>
        <translation>请先挂载，然后重试：</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>A reader/writer is attached but not mounted: </source>
        <translation>读写器已连接但未挂载：</translation>
    </message>
    <message>
        <source>Mount it, then try again: </source>
        <translation>请先挂载，然后重试：</translation>
    </message>
</context>
</TS>
