<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DumpThread</name>
    <message>
        <source>Can not write the dump report: </source>
        <translation>无法写入转储报告：</translation>
    </message>
    <message>
        <source>The dump report would replace the image; choose another report file than: </source>
        <translation>转储报告会覆盖镜像文件；请另选报告文件，不要用：</translation>
    </message>
    <message>
        <source>The dump report would replace the image; no file was written. Choose another report file than: </source>
        <translation>转储报告会覆盖镜像文件；未写入任何文件。请另选报告文件，不要用：</translation>
    </message>
    <message>
        <source>The image was saved as: </source>
        <translation>镜像已保存为：</translation>
    </message>
    <message>
        <source>The dump report could not be written: </source>
        <translation>无法写入转储报告：</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>The whole chip was erased: every sector of the card, not only those of the image.</source>
        <translation>已擦除整个芯片：卡带的每个扇区都被擦除，不只是镜像所占的扇区。</translation>
    </message>
</context>
</TS>
