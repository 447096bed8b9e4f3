<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FlashThread</name>
    <message>
        <source>One chip erase, about %1 s, instead of %2 sector erases, about %3 s, %4. What an earlier image left past this one is cleared either way.</source>
        <translation>执行一次整片擦除，约 %1 秒，而不是 %2 个扇区擦除，约 %3 秒，%4。先前的 ROM 文件在本 ROM 文件之后留下的数据，无论哪种方式都会被清除。</translation>
    </message>
    <message>
        <source>The image does not fit on the card: its chip holds %1 bytes, the image has %2 bytes. Nothing was erased or written.</source>
        <translation>ROM 文件放不进这张卡带：其芯片容量为 %1 字节，ROM 文件有 %2 字节。未擦除也未写入任何内容。</translation>
    </message>
    <message>
        <source>Sectors past the image that held what an earlier image left, erased: </source>
        <translation>已擦除 ROM 文件之后残留先前 ROM 文件数据的扇区：</translation>
    </message>
    <message>
        <source>No image record is written: the card&apos;s last sector holds data that is kept. A dump then sizes the image by what the card holds.</source>
        <translation>不写入 ROM 文件记录：卡带的最后一个扇区中有需要保留的数据。读卡时将根据卡带内容确定 ROM 文件的大小。</translation>
    </message>
    <message>
        <source>The image&apos;s size and CRC32 are recorded in the card&apos;s last 8 KiB, so a dump gives the image back whole.</source>
        <translation>ROM 文件的大小和 CRC32 已记录在卡带最后的 8 KiB 中，读卡时可完整取回该 ROM 文件。</translation>
    </message>
    <message>
        <source>Verify failed: the image record at the card&apos;s end does not read back as it was written.</source>
        <translation>校验失败：卡带末尾的 ROM 文件记录读回的内容与写入的不同。</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>Size: that of the image record the flash wrote at the card&apos;s end; the image&apos;s bytes have the CRC32 it names.</source>
        <translation>容量：烧录时写在卡带末尾的 ROM 文件记录所给出的大小；ROM 文件的数据与记录中的 CRC32 一致。</translation>
    </message>
    <message>
        <source>Size found on the flash card: where the last game of its multi-game table ends.</source>
        <translation>容量由烧录卡得出：其多合一游戏表中最后一个游戏结束的位置。</translation>
    </message>
    <message>
        <source>The card&apos;s image record is damaged (its own CRC32 does not agree, or it names no size the chip holds); it is not used.</source>
        <translation>卡带上的 ROM 文件记录已损坏（其自身的 CRC32 不符，或给出的大小超出芯片容量），不予使用。</translation>
    </message>
    <message>
        <source>The card&apos;s image record names an image of %1 bytes, but the card&apos;s bytes do not have its CRC32 (the card changed after that flash); it is not used.</source>
        <translation>卡带上的 ROM 文件记录给出的 ROM 文件为 %1 字节，但卡带数据与其 CRC32 不符（那次烧录之后卡带已被改动），不予使用。</translation>
    </message>
    <message>
        <source>The card cannot tell an image of %1 bytes from one of %2 bytes, nor from a larger one that ends in erased bytes (0xFF): they leave the same bytes on it. The rule %3 took %1 bytes.</source>
        <translation>这张卡带无法区分 %1 字节的 ROM 文件与 %2 字节的 ROM 文件，也无法区分以已擦除字节（0xFF）结尾的更大的 ROM 文件：它们在卡带上留下的数据相同。规则“%3”取了 %1 字节。</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>flash-record</source>
        <translation>烧录卡 ROM 文件记录</translation>
    </message>
    <message>
        <source>flash-game-table</source>
        <translation>烧录卡游戏表</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>Capacity: %1 KiB, as the chip answers the CFI query.</source>
        <translation>容量：%1 KiB，由芯片的 CFI 查询应答得出。</translation>
    </message>
    <message>
        <source>Capacity: %1 KiB, the chip family&apos;s (the chip gives no CFI answer).</source>
        <translation>容量：%1 KiB，取该芯片系列的容量（芯片没有 CFI 应答）。</translation>
    </message>
</context>
</TS>
