<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>RomTools</name>
    <message>
        <source>PC Engine form</source>
        <translation>PC Engine 格式</translation>
    </message>
    <message>
        <source>TurboGrafx-16 form</source>
        <translation>TurboGrafx-16 格式</translation>
    </message>
    <message>
        <source>unknown form</source>
        <translation>未知格式</translation>
    </message>
    <message>
        <source>, 512-byte header stripped</source>
        <translation>，已去除 512 字节文件头</translation>
    </message>
    <message>
        <source>, no header</source>
        <translation>，无文件头</translation>
    </message>
    <message>
        <source>, mirrored</source>
        <translation>，已镜像</translation>
    </message>
    <message>
        <source>, no region check found</source>
        <translation>，未发现区域检查</translation>
    </message>
    <message>
        <source>, region check patched at %1 place</source>
        <translation>，已在 %1 处修改区域检查</translation>
    </message>
    <message>
        <source>, region check patched at %1 places</source>
        <translation>，已在 %1 处修改区域检查</translation>
    </message>
    <message>
        <source>%1 (%2 bytes, %3) -&gt; %4 (%5 bytes, %6%7)</source>
        <translation>%1（%2 字节，%3）-&gt; %4（%5 字节，%6%7）</translation>
    </message>
    <message>
        <source>Nothing converted: the byte form of %1 is unknown (no reset vector in its first 8 KiB); no file was written.</source>
        <translation>未进行转换：无法识别 %1 的字节格式（其前 8 KiB 中没有复位向量）；未写入任何文件。</translation>
    </message>
    <message>
        <source>is a symbolic link that leads to no file</source>
        <translation>是不指向任何文件的符号链接</translation>
    </message>
    <message>
        <source>is gone</source>
        <translation>已不存在</translation>
    </message>
    <message>
        <source>is a folder, not a file</source>
        <translation>是文件夹，不是文件</translation>
    </message>
    <message>
        <source>is a device, not a regular file</source>
        <translation>是设备，不是普通文件</translation>
    </message>
    <message>
        <source>is a FIFO, not a regular file</source>
        <translation>是 FIFO，不是普通文件</translation>
    </message>
    <message>
        <source>is a socket, not a regular file</source>
        <translation>是套接字，不是普通文件</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>is not a game image: its name does not end in .pce</source>
        <translation>不是游戏镜像：文件名不以 .pce 结尾</translation>
    </message>
    <message>
        <source>cannot be read or is empty</source>
        <translation>无法读取或为空</translation>
    </message>
    <message>
        <source>holds only a 512-byte header</source>
        <translation>只含 512 字节文件头</translation>
    </message>
    <message>
        <source>is %1 bytes (%2 without its 512-byte header), less than the 8192 bytes of a card image&apos;s smallest part</source>
        <translation>为 %1 字节（去除 512 字节文件头后为 %2 字节），小于卡带镜像最小部分的 8192 字节</translation>
    </message>
    <message>
        <source>is %1 bytes, less than the 8192 bytes of a card image&apos;s smallest part</source>
        <translation>为 %1 字节，小于卡带镜像最小部分的 8192 字节</translation>
    </message>
    <message>
        <source>is not a card image: no reset vector in its first 8 KiB</source>
        <translation>不是卡带镜像：其前 8 KiB 中没有复位向量</translation>
    </message>
    <message>
        <source>is %1 bytes (%2 without its 512-byte header), more than the 2621440 bytes (2.5 MiB) a game of a multi-game image holds</source>
        <translation>为 %1 字节（去除 512 字节文件头后为 %2 字节），超过多合一镜像中单个游戏可容纳的 2621440 字节（2.5 MiB）</translation>
    </message>
    <message>
        <source>is %1 bytes, more than the 2621440 bytes (2.5 MiB) a game of a multi-game image holds</source>
        <translation>为 %1 字节，超过多合一镜像中单个游戏可容纳的 2621440 字节（2.5 MiB）</translation>
    </message>
    <message>
        <source>did not fit into 8 MiB</source>
        <translation>8 MiB 中已放不下</translation>
    </message>
    <message>
        <source>is %1 bytes, more than the 131072 bytes (128 KiB) the menu area holds; the built-in menu is used</source>
        <translation>为 %1 字节，超过菜单区可容纳的 131072 字节（128 KiB）；改用内置菜单</translation>
    </message>
    <message>
        <source>%1 -&gt; %2 (%3 bytes, %4, menu: %5)</source>
        <translation>%1 -&gt; %2（%3 字节，%4，菜单：%5）</translation>
    </message>
    <message>
        <source>built-in</source>
        <translation>内置</translation>
    </message>
    <message>
        <source>no games: the image holds only the menu</source>
        <translation>没有游戏：镜像中只有菜单</translation>
    </message>
    <message>
        <source>%1. %2, %3 KiB</source>
        <translation>%1. %2，%3 KiB</translation>
    </message>
    <message>
        <source> (region check patched)</source>
        <translation>（已修改区域检查）</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>Games put in:</source>
        <translation>已放入的游戏：</translation>
    </message>
    <message>
        <source>Files left out:</source>
        <translation>未放入的文件：</translation>
    </message>
    <message>
        <source>%1 exists. Replace it?</source>
        <translation>%1 已存在。要替换它吗？</translation>
    </message>
    <message>
        <source>Replace file</source>
        <translation>替换文件</translation>
    </message>
    <message>
        <source>Conversion OK.</source>
        <translation>转换成功。</translation>
    </message>
</context>
</TS>
