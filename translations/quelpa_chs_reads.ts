<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DumpThread</name>
    <message>
        <source>Stable: the 1 MiB window holds every byte of the card at least twice and all copies agree, so one read is enough (copies of the card): </source>
        <translation>稳定：1 MiB 窗口中卡带的每个字节至少出现两次且所有副本一致，读取一次即可（卡带副本数）：</translation>
    </message>
    <message>
        <source>Unstable: no value of these image bytes has a clear majority of their reads; clean the card&apos;s contacts and try again: </source>
        <translation>不稳定：映像的这些字节没有任何取值获得多次读取的明确多数；请清洁卡带触点后重试：</translation>
    </message>
    <message>
        <source>Recovered by re-reads: reads of these image bytes differed, and a clear majority of their reads and copies gave them: </source>
        <translation>经重读恢复：映像的这些字节各次读取结果不同，已按其读取与副本的明确多数取值：</translation>
    </message>
</context>
</TS>
