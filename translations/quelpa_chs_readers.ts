<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Gui</name>
    <message>
        <source>No reader/writer was chosen; nothing was sent to any of them.</source>
        <translation>未选择读写器；没有向任何读写器发送内容。</translation>
    </message>
    <message>
        <source>Reader/writer chosen for this run: </source>
        <translation>本次运行选用的读写器：</translation>
    </message>
</context>
<context>
    <name>Reader</name>
    <message>
        <source>Reader/writer: </source>
        <translation>读写器：</translation>
    </message>
    <message>
        <source>Several reader/writers are attached; nothing was sent to any of them. Choose one of them:</source>
        <translation>连接了多个读写器；没有向任何一个发送内容。请从中选择一个：</translation>
    </message>
    <message>
        <source>On the command line, name it with --device MOUNTPOINT.</source>
        <translation>在命令行中，请用 --device 挂载点 指定它。</translation>
    </message>
    <message>
        <source>A reader/writer is attached at </source>
        <translation>有一个读写器连接在：</translation>
    </message>
    <message>
        <source>This user may not read or write it (permission denied); use the account that mounted it, or mount it for this user.</source>
        <translation>当前用户无权读写它（权限被拒绝）；请使用挂载它的帐户，或为当前用户挂载它。</translation>
    </message>
    <message>
        <source>That process has ended; a program it started still holds the reader/writer.</source>
        <translation>该进程已结束；由它启动的某个程序仍占用着读写器。</translation>
    </message>
</context>
<context>
    <name>ReaderDialog</name>
    <message>
        <source>Choose the reader/writer</source>
        <translation>选择读写器</translation>
    </message>
    <message>
        <source>Several reader/writers are attached. Which one should this run use? The choice is kept until the program ends.</source>
        <translation>连接了多个读写器。本次运行要使用哪一个？该选择将保留到程序结束。</translation>
    </message>
    <message>
        <source> - this user may not use it</source>
        <translation> - 当前用户无权使用</translation>
    </message>
</context>
<context>
    <name>UpFWThread</name>
    <message>
        <source>A reader/writer in its boot loader is in use by another program; it is left alone: </source>
        <translation>一个处于引导程序中的读写器正被其他程序使用；不会触碰它：</translation>
    </message>
    <message>
        <source>A reader/writer in its boot loader is not the one being updated; it is left alone: </source>
        <translation>一个处于引导程序中的读写器不是正在更新的那一个；不会触碰它：</translation>
    </message>
    <message>
        <source>The reader/writer came back at </source>
        <translation>读写器重新出现在：</translation>
    </message>
</context>
</TS>
