<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Gui</name>
    <message>
        <source>The learned-cards file is damaged or not ours and is not used: </source>
        <translation>已学习卡带文件已损坏或格式不符，未使用：</translation>
    </message>
    <message>
        <source>Named from the learned table: from the first 8 KiB of a card read whole before; not checked whole this time.</source>
        <translation>名称来自已学习表：依据此前完整读取过的卡带的前 8 KiB；本次未完整核对。</translation>
    </message>
    <message>
        <source>The flash card is empty (erased).</source>
        <translation>烧录卡为空（已擦除）。</translation>
    </message>
    <message>
        <source>The card starts with the built-in menu program; its game list is shown for V3 cards only.</source>
        <translation>卡带以内置菜单程序开头；游戏列表仅对 V3 卡显示。</translation>
    </message>
    <message>
        <source>Reading the whole card to identify it by its contents...</source>
        <translation>正在读取整张卡带，按内容识别……</translation>
    </message>
    <message>
        <source>Stopped: the card was not identified.</source>
        <translation>已停止：未识别卡带。</translation>
    </message>
    <message>
        <source>Reading the card failed (was the device unplugged?).</source>
        <translation>读取卡带失败（设备是否已拔出？）。</translation>
    </message>
    <message>
        <source>Not in the card list: </source>
        <translation>不在卡带列表中：</translation>
    </message>
    <message>
        <source>Recognised by its whole contents; the SHA-1 agrees: </source>
        <translation>已按完整内容识别；SHA-1 一致：</translation>
    </message>
    <message>
        <source>Recognised by its whole contents (CRC32), but the SHA-1 differs from the list&apos;s: </source>
        <translation>已按完整内容（CRC32）识别，但 SHA-1 与列表不同：</translation>
    </message>
    <message>
        <source>Learned: the next Info names this card without reading it whole.</source>
        <translation>已学习：下次“信息”无需读取整张卡带即可识别。</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>Learned: the next Info names this card without reading it whole.</source>
        <translation>已学习：下次“信息”无需读取整张卡带即可识别。</translation>
    </message>
</context>
</TS>
