<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Gui</name>
    <message>
        <source>Region: </source>
        <translation>地区：</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>Size: that of the card the first block names, whose known dump the whole card matches.</source>
        <translation>容量：取自首块数据指明的卡带，整卡与其已知正确转储一致。</translation>
    </message>
    <message>
        <source>Size: that of the known dump the data match.</source>
        <translation>容量：取自数据相符的已知转储。</translation>
    </message>
    <message>
        <source>Size: 2.5 MiB, the banked layout the card announces.</source>
        <translation>容量：2.5 MiB，即卡带声明的分库布局。</translation>
    </message>
    <message>
        <source>Size found by mirrors: the 1 MiB window repeats the card exactly at this size.</source>
        <translation>容量由镜像得出：1 MiB 窗口按此容量完全重复。</translation>
    </message>
    <message>
        <source>Size found by mirrors: the 384 KiB layout (256 KiB twice, then 128 KiB four times).</source>
        <translation>容量由镜像得出：384 KiB 布局（256 KiB 两次，随后 128 KiB 四次）。</translation>
    </message>
    <message>
        <source>Size found by mirrors: 768 KiB, its last 256 KiB repeat at 0xC0000.</source>
        <translation>容量由镜像得出：768 KiB，其最后 256 KiB 在 0xC0000 处重复。</translation>
    </message>
    <message>
        <source>Size: the whole 1 MiB window; it does not repeat exactly at any smaller size.</source>
        <translation>容量：整个 1 MiB 窗口；在任何更小的容量上都没有完全重复。</translation>
    </message>
    <message>
        <source>Size: the whole 1 MiB window, as asked.</source>
        <translation>容量：按要求保存整个 1 MiB 窗口。</translation>
    </message>
    <message>
        <source>No known good dump confirms this read: reading the card a second time to compare (pass 2 of 2).</source>
        <translation>没有已知正确转储可证实本次读取：再次读取卡带以作比较（第 2 遍，共 2 遍）。</translation>
    </message>
    <message>
        <source>The card is not in the card table; its size (bytes): </source>
        <translation>卡带不在卡带表中；其容量（字节）：</translation>
    </message>
    <message>
        <source>Stable: two reads of the card agree (blocks read again): </source>
        <translation>稳定：两次读取结果一致（重读的块数）：</translation>
    </message>
    <message>
        <source>No file was written.</source>
        <translation>未写入文件。</translation>
    </message>
    <message>
        <source>Saved anyway, as asked: the image is not a trustworthy copy of the card.</source>
        <translation>已按要求照常保存：该映像不是卡带的可靠副本。</translation>
    </message>
    <message>
        <source>A file of the card&apos;s name exists and is kept (give --force to replace it): </source>
        <translation>以卡带命名的文件已存在，予以保留（加 --force 可替换）：</translation>
    </message>
    <message>
        <source>Saved as: </source>
        <translation>已保存为：</translation>
    </message>
</context>
</TS>
