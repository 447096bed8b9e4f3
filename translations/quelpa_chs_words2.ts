<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>UserFiles</name>
    <message>
        <source>another program</source>
        <translation>另一个程序</translation>
    </message>
    <message>
        <source>another program (%1)</source>
        <translation>另一个程序（%1）</translation>
    </message>
    <message>
        <source>another program (%1, process %2)</source>
        <translation>另一个程序（%1，进程 %2）</translation>
    </message>
    <message>
        <source>%1: cannot be locked for the change (%2); nothing was changed</source>
        <translation>%1：无法为此次更改加锁（%2）；未做任何更改</translation>
    </message>
    <message>
        <source>%1: %2 is changing it; nothing was changed, try again</source>
        <translation>%1：%2 正在更改它；未做任何更改，请重试</translation>
    </message>
</context>
<context>
    <name>Dats</name>
    <message>
        <source>holds more than %1 entries</source>
        <translation>包含超过 %1 个条目</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>is a folder, not a file</source>
        <translation>是文件夹，不是文件</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>无法读取</translation>
    </message>
    <message>
        <source>changed while it was read</source>
        <translation>在读取时被更改</translation>
    </message>
    <message>
        <source>is larger than the %1 bytes the DATs file is read up to</source>
        <translation>大于 DAT 保存文件可读取的上限 %1 字节</translation>
    </message>
    <message>
        <source>cannot be read: out of memory</source>
        <translation>无法读取：内存不足</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>syntax error</source>
        <translation>语法错误</translation>
    </message>
    <message>
        <source>no element found</source>
        <translation>找不到任何元素</translation>
    </message>
    <message>
        <source>not well-formed (invalid token)</source>
        <translation>格式不正确（无效的记号）</translation>
    </message>
    <message>
        <source>unclosed token</source>
        <translation>记号未闭合</translation>
    </message>
    <message>
        <source>partial character</source>
        <translation>不完整的字符</translation>
    </message>
    <message>
        <source>mismatched tag</source>
        <translation>标签不匹配</translation>
    </message>
    <message>
        <source>duplicate attribute</source>
        <translation>属性重复</translation>
    </message>
    <message>
        <source>junk after document element</source>
        <translation>文档元素之后有多余内容</translation>
    </message>
    <message>
        <source>undefined entity</source>
        <translation>未定义的实体</translation>
    </message>
    <message>
        <source>reference to invalid character number</source>
        <translation>引用了无效的字符编号</translation>
    </message>
    <message>
        <source>XML or text declaration not at start of entity</source>
        <translation>XML 声明或文本声明不在实体开头</translation>
    </message>
    <message>
        <source>unknown encoding</source>
        <translation>未知的编码</translation>
    </message>
    <message>
        <source>encoding specified in XML declaration is incorrect</source>
        <translation>XML 声明中指定的编码不正确</translation>
    </message>
    <message>
        <source>unclosed CDATA section</source>
        <translation>CDATA 段未闭合</translation>
    </message>
    <message>
        <source>XML declaration not well-formed</source>
        <translation>XML 声明格式不正确</translation>
    </message>
    <message>
        <source>the XML is not well-formed</source>
        <translation>XML 格式不正确</translation>
    </message>
    <message>
        <source>a quoted text is not closed at line %1</source>
        <translation>第 %1 行的引号文本未闭合</translation>
    </message>
    <message>
        <source>a "(" outside any block at line %1</source>
        <translation>第 %1 行有一个位于任何块之外的“(”</translation>
    </message>
    <message>
        <source>a ")" outside any block at line %1</source>
        <translation>第 %1 行有一个位于任何块之外的“)”</translation>
    </message>
    <message>
        <source>a word where a block should start at line %1</source>
        <translation>第 %1 行在应开始一个块的位置出现了一个词</translation>
    </message>
    <message>
        <source>blocks nested deeper than %1 at line %2</source>
        <translation>第 %2 行的块嵌套超过 %1 层</translation>
    </message>
    <message>
        <source>the block opened at line %1 is not closed</source>
        <translation>第 %1 行开始的块未闭合</translation>
    </message>
    <message>
        <source>holds more than %1 games</source>
        <translation>包含超过 %1 个游戏</translation>
    </message>
    <message>
        <source>binary data at line %1</source>
        <translation>第 %1 行有二进制数据</translation>
    </message>
    <message>
        <source>bytes that are not UTF-8 at line %1</source>
        <translation>第 %1 行有不是 UTF-8 的字节</translation>
    </message>
    <message>
        <source>cannot be read as a .zip</source>
        <translation>无法作为 .zip 读取</translation>
    </message>
    <message>
        <source>is not a usable .zip</source>
        <translation>不是可用的 .zip</translation>
    </message>
    <message>
        <source>is a .zip with no file in it</source>
        <translation>是一个不含任何文件的 .zip</translation>
    </message>
    <message>
        <source>is a .zip with %1 DATs in it; unpack the one to import</source>
        <translation>是一个包含 %1 个 DAT 的 .zip；请解压出要导入的那一个</translation>
    </message>
    <message>
        <source>is a .zip whose DAT cannot be read</source>
        <translation>是一个其中 DAT 无法读取的 .zip</translation>
    </message>
    <message>
        <source>holds a DAT of %1 bytes, more than the %2 a DAT is read up to</source>
        <translation>包含一个 %1 字节的 DAT，超过 DAT 可读取的上限 %2</translation>
    </message>
    <message>
        <source>is a .zip whose DAT cannot be unpacked</source>
        <translation>是一个其中 DAT 无法解压的 .zip</translation>
    </message>
    <message>
        <source>is a .zip whose DAT is damaged</source>
        <translation>是一个其中 DAT 已损坏的 .zip</translation>
    </message>
    <message>
        <source>is a .zip whose DAT is larger than it says</source>
        <translation>是一个其中 DAT 比其声明的更大的 .zip</translation>
    </message>
    <message>
        <source>%1: the DATs would take %2 bytes, more than the %3 bytes the DATs file is read up to; nothing was changed (remove DATs you no longer need first)</source>
        <translation>%1：这些 DAT 将占用 %2 字节，超过 DAT 保存文件可读取的上限 %3 字节；未做任何更改（请先移除不再需要的 DAT）</translation>
    </message>
    <message>
        <source>%1: cannot be written; nothing was changed</source>
        <translation>%1：无法写入；未做任何更改</translation>
    </message>
    <message>
        <source>no imported DAT is called "%1"</source>
        <translation>没有名为“%1”的已导入 DAT</translation>
    </message>
    <message>
        <source>%1: the DATs file is damaged or not ours; remove the file itself</source>
        <translation>%1：DAT 保存文件已损坏或不是本程序的文件；请直接删除该文件</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>is a directory</source>
        <translation>是文件夹</translation>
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
        <source>is a symbolic link that leads to no file</source>
        <translation>是一个不指向任何文件的符号链接</translation>
    </message>
    <message>
        <source>cannot be written</source>
        <translation>无法写入</translation>
    </message>
</context>
</TS>
