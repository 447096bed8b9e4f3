<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DumpThread</name>
    <message>
        <source>Data line %1 (card edge pin %2) reads %3 in every byte of the image: a dead contact. Clean the contacts at pin %2, reseat the card and dump it again.</source>
        <translation>数据线 %1（卡带触点第 %2 针）在镜像文件的每个字节中都读为 %3：触点失效。请清洁第 %2 针的触点，重新插好卡带后再读取一次。</translation>
    </message>
    <message>
        <source>Address line %1 (card edge pin %2) looks stuck: the first block names a card of %3 bytes, but the card repeats every %4 bytes. Clean the contacts at pin %2, reseat the card and dump it again.</source>
        <translation>地址线 %1（卡带触点第 %2 针）似乎卡死：首块指明这是 %3 字节的卡带，但卡带每 %4 字节重复一次。请清洁第 %2 针的触点，重新插好卡带后再读取一次。</translation>
    </message>
    <message>
        <source>Address line %1 (card edge pin %2) looks stuck: wherever it is set, the image repeats exactly what it holds where it is clear (%3 byte pairs). Clean the contacts at pin %2, reseat the card and dump it again.</source>
        <translation>地址线 %1（卡带触点第 %2 针）似乎卡死：凡是该线为 1 的地方，镜像文件的内容都与该线为 0 的地方完全相同（%3 对字节）。请清洁第 %2 针的触点，重新插好卡带后再读取一次。</translation>
    </message>
    <message>
        <source>Floating bus: whole 8 KiB banks read only the value %1, as a bus that no chip drives: %2. Reseat the card, clean all its contacts and dump it again.</source>
        <translation>浮空总线：整个 8 KiB 分页只读出数值 %1，就像没有芯片驱动的总线一样：%2。请重新插好卡带，清洁所有触点后再读取一次。</translation>
    </message>
    <message>
        <source>Floating bus: whole 8 KiB banks read back their own address bytes, as a bus that no chip drives: %1. Reseat the card, clean all its contacts and dump it again.</source>
        <translation>浮空总线：整个 8 KiB 分页读回的是其自身地址的字节，就像没有芯片驱动的总线一样：%1。请重新插好卡带，清洁所有触点后再读取一次。</translation>
    </message>
    <message>
        <source>The card repeats every %1 bytes, a size no card of the list has; address line %2 (card edge pin %3) stuck at the card&apos;s edge reads the same way. If the card should be larger, clean the contacts at pin %3 and dump it again.</source>
        <translation>卡带每 %1 字节重复一次，卡带列表中没有这种容量的卡带；若卡带触点上的地址线 %2（第 %3 针）卡死，读出的结果也是这样。如果卡带应当更大，请清洁第 %3 针的触点后再读取一次。</translation>
    </message>
    <message>
        <source>Suspect: the reads agree, but the image shows the mark of a faulty line at the card&apos;s edge, which reads alike every time; it is not a trustworthy copy of the card.</source>
        <translation>可疑：多次读取结果一致，但镜像文件显示出卡带触点上某根线故障的迹象，这种故障每次读出都相同；它不是卡带的可靠副本。</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>suspect</source>
        <translation>可疑</translation>
    </message>
</context>
</TS>
