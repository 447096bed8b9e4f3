<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>About</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Varnok Series</source>
        <translation>Varnok 系列</translation>
    </message>
    <message>
        <source>Quelpa</source>
        <translation>Quelpa</translation>
    </message>
    <message>
        <source>Web site: </source>
        <translation>网站：</translation>
    </message>
    <message>
        <source>This program and device, called set, enables to:
- make game backups from owned cartridges and play them on PC,
- test written by yourself games directly on console 
  (rewritable cartridge required).
</source>
        <translation>本程序与设备（合称套件）可以：
- 备份您拥有的卡带游戏并在电脑上游玩，
- 直接在主机上测试您自己编写的游戏
  （需要可重写卡带）。
</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>Quelpa 2.0 build - </source>
        <translation>Quelpa 2.0 构建 - </translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Dump</source>
        <translation>读卡</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>烧录</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Get ROM File.</source>
        <translation>选择 ROM 文件。</translation>
    </message>
    <message>
        <source>PC-Engine HuCard Roms (*.pce)</source>
        <translation>PC-Engine HuCard ROM (*.pce)</translation>
    </message>
    <message>
        <source>ROM File.</source>
        <translation>ROM 文件。</translation>
    </message>
    <message>
        <source>Press &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;Info&lt;/strong&gt;&lt;/span&gt;  to show cartridge info !</source>
        <translation>按 &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;信息&lt;/strong&gt;&lt;/span&gt; 显示卡带信息！</translation>
    </message>
    <message>
        <source>Press &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;Dump&lt;/strong&gt;&lt;/span&gt;  to dump cartridge rom !</source>
        <translation>按 &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;读卡&lt;/strong&gt;&lt;/span&gt; 读取卡带 ROM！</translation>
    </message>
    <message>
        <source>Press &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;Flash&lt;/strong&gt;&lt;/span&gt;  to flash cartridge !</source>
        <translation>按 &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;烧录&lt;/strong&gt;&lt;/span&gt; 烧录卡带！</translation>
    </message>
    <message>
        <source>&gt;Failure!</source>
        <translation>&gt;失败！</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功！</translation>
    </message>
</context>
</TS>
