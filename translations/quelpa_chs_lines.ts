<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Gui</name>
    <message>
        <source>Done %p%</source>
        <translation>完成 %p%</translation>
    </message>
</context>
<context>
    <name>Progress</name>
    <message>
        <source>Erase %p%</source>
        <translation>擦除 %p%</translation>
    </message>
    <message>
        <source>Write %p%</source>
        <translation>写入 %p%</translation>
    </message>
    <message>
        <source>Verify %p%</source>
        <translation>校验 %p%</translation>
    </message>
    <message>
        <source>Read %p%</source>
        <translation>读取 %p%</translation>
    </message>
    <message>
        <source>Pass 2 %p%</source>
        <translation>第 2 遍 %p%</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>Stopped: the card is only partly written now. Bytes of the image on the card (from its start), bytes in the image: </source>
        <translation>已停止：卡带现在只写入了一部分。卡带上（从开头起）已有的映像字节数、映像的字节数：</translation>
    </message>
    <message>
        <source>What the card held before is gone from the sectors that were erased. Flash the image again to make the card whole.</source>
        <translation>已擦除的扇区中卡带原有的内容已经不在了。请重新烧录该映像，使卡带完整。</translation>
    </message>
    <message>
        <source>No card answers: the reader reads only erased bytes. Is a card inserted?</source>
        <translation>没有卡带应答：读写器只读到已擦除的字节。卡带插好了吗？</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>Saved: %1</source>
        <translation>已保存：%1</translation>
    </message>
</context>
</TS>
