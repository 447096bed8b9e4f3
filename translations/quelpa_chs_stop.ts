<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DumpThread</name>
    <message>
        <source>Stopped: the card was not saved; the file was left as it was.</source>
        <translation>已停止：卡带未保存，文件保持原样。</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>its current firmware is not known (no reader/writer was found).</source>
        <translation>其当前固件版本未知（未找到读写器）。</translation>
    </message>
    <message>
        <source>it has firmware version %1 now (%2).</source>
        <translation>其当前固件版本为 %1（%2）。</translation>
    </message>
    <message>
        <source>its firmware version is not known (%1).</source>
        <translation>其固件版本未知（%1）。</translation>
    </message>
    <message>
        <source>This writes firmware version %1, the one this program carries, into the reader/writer; %2

Keep the reader/writer plugged in and the program open until the update has ended: it cannot be stopped. Update the firmware now?</source>
        <translation>这将把本程序自带的固件版本 %1 写入读写器；%2

在更新结束之前，请保持读写器连接并且不要关闭程序：更新无法中途停止。现在更新固件吗？</translation>
    </message>
    <message>
        <source>Update firmware</source>
        <translation>更新固件</translation>
    </message>
    <message>
        <source>Stop is off during the firmware update: a reader/writer stopped halfway would be left without a working firmware.</source>
        <translation>固件更新期间“停止”不可用：中途停止会使读写器没有可用的固件。</translation>
    </message>
</context>
</TS>
