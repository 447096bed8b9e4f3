<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DumpThread</name>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1（%2 字节）</translation>
    </message>
    <message>
        <source>Dump report: %1, %2 pass(es), %3 bytes (%4, %5 plan), device %6</source>
        <translation>转储报告：%1，读取 %2 遍，%3 字节（%4，读取方式：%5），设备 %6</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>confirmed</source>
        <translation>已确认</translation>
    </message>
    <message>
        <source>stable</source>
        <translation>稳定</translation>
    </message>
    <message>
        <source>unstable</source>
        <translation>不稳定</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>list</source>
        <translation>卡带列表</translation>
    </message>
    <message>
        <source>list-contents</source>
        <translation>卡带列表（按内容）</translation>
    </message>
    <message>
        <source>banked-mark</source>
        <translation>分页标记</translation>
    </message>
    <message>
        <source>mirror</source>
        <translation>镜像</translation>
    </message>
    <message>
        <source>split-384</source>
        <translation>384 KiB 分段</translation>
    </message>
    <message>
        <source>repeat-768</source>
        <translation>768 KiB 重复</translation>
    </message>
    <message>
        <source>no-repeat</source>
        <translation>无重复</translation>
    </message>
    <message>
        <source>full-window</source>
        <translation>整个窗口</translation>
    </message>
    <message>
        <source>dat-contents</source>
        <translation>DAT 内容</translation>
    </message>
    <message>
        <source>flash-erased-tail</source>
        <translation>烧录卡已擦除的尾部</translation>
    </message>
    <message>
        <source>flash-windows</source>
        <translation>烧录卡窗口</translation>
    </message>
    <message>
        <source>split</source>
        <translation>分段</translation>
    </message>
    <message>
        <source>banked</source>
        <translation>分页</translation>
    </message>
    <message>
        <source>linear</source>
        <translation>线性</translation>
    </message>
</context>
<context>
    <name>Dats</name>
    <message>
        <source>good</source>
        <translation>良好</translation>
    </message>
    <message>
        <source>verified</source>
        <translation>已验证</translation>
    </message>
    <message>
        <source>baddump</source>
        <translation>不良转储</translation>
    </message>
    <message>
        <source>nodump</source>
        <translation>无转储</translation>
    </message>
    <message>
        <source>the list has a good dump of %1</source>
        <translation>内置列表中有 %1 的良好转储</translation>
    </message>
    <message>
        <source>the list names %1 but its SHA-1 differs</source>
        <translation>内置列表认出 %1，但其 SHA-1 不同</translation>
    </message>
    <message>
        <source>a good dump of %1</source>
        <translation>%1 的良好转储</translation>
    </message>
    <message>
        <source>%1 but its other checksums differ</source>
        <translation>%1，但其他校验值不同</translation>
    </message>
    <message>
        <source>a %1 of %2</source>
        <translation>%2（%1）</translation>
    </message>
    <message>
        <source>%1; &quot;%2&quot; has %3</source>
        <translation>%1；“%2”中是%3</translation>
    </message>
    <message>
        <source>%1, %2, bit-reversed</source>
        <translation>%1，%2，位反转</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1，%2</translation>
    </message>
    <message>
        <source>is larger than the %1 bytes a DAT is read up to</source>
        <translation>大于 DAT 可读取的上限 %1 字节</translation>
    </message>
    <message>
        <source> (XML: %1 at line %2)</source>
        <translation>（XML：%1，位于第 %2 行）</translation>
    </message>
    <message>
        <source>not a DAT: its first element is &lt;%1&gt;, not &lt;datafile&gt;</source>
        <translation>不是 DAT 文件：其第一个元素是 &lt;%1&gt;，而不是 &lt;datafile&gt;</translation>
    </message>
    <message>
        <source>declares XML entities, which a DAT has no use for</source>
        <translation>不应声明 XML 实体，DAT 用不到它们</translation>
    </message>
    <message>
        <source>is damaged</source>
        <translation>已损坏</translation>
    </message>
    <message>
        <source>is not a DAT; only Logiqx XML and clrmamepro DATs are read</source>
        <translation>不是 DAT 文件；仅支持 Logiqx XML 和 clrmamepro 格式的 DAT</translation>
    </message>
    <message>
        <source>is damaged (clrmamepro: %1)</source>
        <translation>已损坏（clrmamepro：%1）</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>no data folder to keep DATs in</source>
        <translation>没有可保存 DAT 的数据文件夹</translation>
    </message>
    <message>
        <source>%1: no such file</source>
        <translation>%1：文件不存在</translation>
    </message>
    <message>
        <source>%1: the DAT has no entry with a size up to 8 MiB and a CRC32 or SHA-1, so no card could match it</source>
        <translation>%1：该 DAT 中没有大小不超过 8 MiB 且带有 CRC32 或 SHA-1 的条目，因此没有卡带能与之匹配</translation>
    </message>
    <message>
        <source>%1: the DATs file is damaged or not ours; remove it first</source>
        <translation>%1：DAT 保存文件已损坏或不是本程序的文件；请先将其删除</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>%1, %2 bytes</source>
        <translation>%1，%2 字节</translation>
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
        <source>Japan</source>
        <translation>日本</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>%1KB</source>
        <translation>%1KB</translation>
    </message>
    <message>
        <source>%1s</source>
        <translation>%1 秒</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please set input path.</source>
        <translation>请设置输入路径。</translation>
    </message>
    <message>
        <source>Not enough memory to build the MultiROM image.</source>
        <translation>内存不足，无法生成多合一 ROM 映像。</translation>
    </message>
    <message>
        <source>Not yet.</source>
        <translation>尚未支持。</translation>
    </message>
    <message>
        <source>Please set input/ouput path.</source>
        <translation>请设置输入/输出路径。</translation>
    </message>
    <message>
        <source>The ROM file is %1 bytes (%2 without its 512-byte header), more than the %3 bytes (%4) Mirror ROM lays out; nothing was converted.</source>
        <translation>ROM 文件大小为 %1 字节（去掉 512 字节文件头后为 %2），超过了镜像 ROM 可排布的 %3 字节（%4）；未转换任何内容。</translation>
    </message>
    <message>
        <source>The ROM file is %1 bytes, more than the %3 bytes (%4) Mirror ROM lays out; nothing was converted.</source>
        <translation>ROM 文件大小为 %1 字节，超过了镜像 ROM 可排布的 %3 字节（%4）；未转换任何内容。</translation>
    </message>
    <message>
        <source>The ROM file is %1 bytes (%2 without its 512-byte header), more than the %3 bytes (%4) a conversion takes; nothing was converted.</source>
        <translation>ROM 文件大小为 %1 字节（去掉 512 字节文件头后为 %2），超过了转换可处理的 %3 字节（%4）；未转换任何内容。</translation>
    </message>
    <message>
        <source>The ROM file is %1 bytes, more than the %3 bytes (%4) a conversion takes; nothing was converted.</source>
        <translation>ROM 文件大小为 %1 字节，超过了转换可处理的 %3 字节（%4）；未转换任何内容。</translation>
    </message>
    <message>
        <source>Open ROM error.</source>
        <translation>打开 ROM 出错。</translation>
    </message>
    <message>
        <source>Read ROM error.</source>
        <translation>读取 ROM 出错。</translation>
    </message>
    <message>
        <source>The ROM is empty after its 512-byte header.</source>
        <translation>该 ROM 在 512 字节的文件头之后是空的。</translation>
    </message>
    <message>
        <source>Open File error.. %1 %2; nothing was written.</source>
        <translation>打开文件出错：%1 %2；未写入任何内容。</translation>
    </message>
    <message>
        <source>The output file %1 is one of the input files; nothing was written.</source>
        <translation>输出文件 %1 是输入文件之一；未写入任何内容。</translation>
    </message>
    <message>
        <source>Write ROM error; the output file was not changed.</source>
        <translation>写入 ROM 出错；输出文件未被更改。</translation>
    </message>
    <message>
        <source>Open File error..</source>
        <translation>打开文件出错。</translation>
    </message>
</context>
<context>
    <name>About</name>
    <message>
        <source>Version %1. Quelpa is free software, released under the MIT licence.</source>
        <translation>版本 %1。Quelpa 是自由软件，以 MIT 许可证发布。</translation>
    </message>
</context>
</TS>
