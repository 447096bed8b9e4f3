<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DumpThread</name>
    <message>
        <source>Size found on the flash card: the smallest card size that holds every byte that is not erased (0xFF); the erased space after the image is not part of it.</source>
        <translation>容量由闪存卡得出：能容纳所有非擦除字节（非 0xFF）的最小卡带容量；映像之后的擦除空间不属于映像。</translation>
    </message>
    <message>
        <source>The flash card is blank: every byte reads erased (0xFF), so there is no image on it to save. No file was written.</source>
        <translation>闪存卡是空的：每个字节都读出擦除值（0xFF），卡上没有可保存的映像。未写入任何文件。</translation>
    </message>
    <message>
        <source>No file was chosen: the card was read but not saved.</source>
        <translation>未选择文件：卡带已读取，但未保存。</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>PC-Engine HuCard Roms (*.pce *.sgx)</source>
        <translation>PC-Engine HuCard ROM (*.pce *.sgx)</translation>
    </message>
</context>
</TS>
