<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>OpenImage</name>
    <message>
        <source>%1 bytes (%2 KiB)</source>
        <translation>%1 字节（%2 KiB）</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>PC Engine form</source>
        <translation>PC Engine 格式</translation>
    </message>
    <message>
        <source>TurboGrafx-16 form (bit-reversed)</source>
        <translation>TurboGrafx-16 格式（位反转）</translation>
    </message>
    <message>
        <source>Japan</source>
        <translation>日本</translation>
    </message>
    <message>
        <source>USA</source>
        <translation>美国</translation>
    </message>
    <message>
        <source>Japan, SuperGrafx</source>
        <translation>日本，SuperGrafx</translation>
    </message>
    <message>
        <source>Card: not in the card table</source>
        <translation>卡带：不在卡带表中</translation>
    </message>
    <message>
        <source>Card: %1, %2, %3</source>
        <translation>卡带：%1，%2，%3</translation>
    </message>
    <message>
        <source>Dump: not a known good dump</source>
        <translation>转储：不是已知的正确转储</translation>
    </message>
    <message>
        <source>Dump: the CRC32 of %1, but the SHA-1 differs: not a known good dump</source>
        <translation>转储：CRC32 与 %1 一致，但 SHA-1 不同：不是已知的正确转储</translation>
    </message>
    <message>
        <source>Dump: known good dump of %1 (bit-reversed)</source>
        <translation>转储：%1 的已知正确转储（位反转）</translation>
    </message>
    <message>
        <source>Dump: known good dump of %1</source>
        <translation>转储：%1 的已知正确转储</translation>
    </message>
    <message>
        <source>DAT: your DATs file is damaged or not ours and is not used</source>
        <translation>DAT：您的 DAT 文件已损坏或不是本程序的文件，未使用</translation>
    </message>
    <message>
        <source>DAT: not in your DATs</source>
        <translation>DAT：不在您的 DAT 中</translation>
    </message>
    <message>
        <source>DAT: good dump in %1</source>
        <translation>DAT：%1 中的良好转储</translation>
    </message>
    <message>
        <source>DAT: named by %1: not a good dump</source>
        <translation>DAT：%1 中有此条目：不是良好转储</translation>
    </message>
    <message>
        <source>DAT: the size and CRC32 of %1, but its other checksums differ: not a good dump</source>
        <translation>DAT：大小和 CRC32 与 %1 一致，但其他校验值不同：不是良好转储</translation>
    </message>
    <message>
        <source>%1 is a folder, not an image file.</source>
        <translation>%1 是文件夹，不是映像文件。</translation>
    </message>
    <message>
        <source>Image file: %1</source>
        <translation>映像文件：%1</translation>
    </message>
    <message>
        <source>Size: %1, after a 512-byte header</source>
        <translation>大小：%1，位于 512 字节文件头之后</translation>
    </message>
    <message>
        <source>Size: %1, no header</source>
        <translation>大小：%1，无文件头</translation>
    </message>
    <message>
        <source>Only its first 8 MiB are looked at.</source>
        <translation>只检查其前 8 MiB。</translation>
    </message>
    <message>
        <source>Form: %1</source>
        <translation>格式：%1</translation>
    </message>
    <message>
        <source>Note: the built-in list and your DAT disagree: %1</source>
        <translation>注意：内置列表与您的 DAT 不一致：%1</translation>
    </message>
    <message>
        <source>Flash and Tools start with this file.</source>
        <translation>“烧录”和“工具”将以此文件开始。</translation>
    </message>
    <message>
        <source>A multi-game image is made from the images of one folder: the files are not all in one, so the folder of the first is taken.</source>
        <translation>多合一 ROM 由一个文件夹中的映像制作：这些文件不在同一个文件夹中，因此采用第一个文件所在的文件夹。</translation>
    </message>
    <message>
        <source>No game image in %1: no multi-game image to make.</source>
        <translation>%1 中没有游戏映像：无法制作多合一 ROM。</translation>
    </message>
    <message>
        <source>Make a multi-game image of the game images in %1?

The Tools window opens with that folder as its input; its Conversion button builds the image from every game image in the folder.</source>
        <translation>用 %1 中的游戏映像制作多合一 ROM 吗？

“工具”窗口将以该文件夹作为输入打开；其“转换”按钮会用该文件夹中的所有游戏映像制作映像。</translation>
    </message>
    <message>
        <source>Multi-game image</source>
        <translation>多合一 ROM</translation>
    </message>
</context>
</TS>
