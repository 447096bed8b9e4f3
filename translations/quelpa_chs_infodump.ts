<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DumpThread</name>
    <message>
        <source>Can not open device.</source>
        <translation>无法打开设备。</translation>
    </message>
    <message>
        <source>Dump rom fail!</source>
        <translation>读取 ROM 失败！</translation>
    </message>
    <message>
        <source>Dump rom success!</source>
        <translation>读取 ROM 成功！</translation>
    </message>
    <message>
        <source>Reading the card failed (was the device unplugged?); no file was written.</source>
        <translation>读取卡带失败（设备是否已拔出？）；未写入任何文件。</translation>
    </message>
    <message>
        <source>Can not write the file: </source>
        <translation>无法写入文件：</translation>
    </message>
    <message>
        <source>The card announces the 2.5 MiB banked layout; reading its banks.</source>
        <translation>卡带表明其为 2.5 MiB 分页结构；正在读取各个分页。</translation>
    </message>
    <message>
        <source>The card is not in the card table; its data match a known dump of this size, which is saved (bytes): </source>
        <translation>卡带不在卡带数据库中；其数据与该容量的已知镜像相符，已按此容量保存（字节）：</translation>
    </message>
    <message>
        <source>Not a known good dump (no known card has this size and CRC32): </source>
        <translation>不是已知的正确镜像（没有已知卡带具有此容量和 CRC32）：</translation>
    </message>
    <message>
        <source>Not a known good dump: the size and CRC32 are those of this card, but the SHA-1 differs: </source>
        <translation>不是已知的正确镜像：容量和 CRC32 与以下卡带相同，但 SHA-1 不同：</translation>
    </message>
    <message>
        <source>Verified: a known good dump, in the TurboGrafx-16 form, of </source>
        <translation>校验通过：为以下卡带的已知正确镜像（TurboGrafx-16 格式）：</translation>
    </message>
    <message>
        <source>Verified: a known good dump of </source>
        <translation>校验通过：为以下卡带的已知正确镜像：</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>Can not find device.</source>
        <translation>找不到设备。</translation>
    </message>
    <message>
        <source>--Device information--</source>
        <translation>--设备信息--</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>设备：</translation>
    </message>
    <message>
        <source>--Flash cart information--</source>
        <translation>--烧录卡信息--</translation>
    </message>
    <message>
        <source>Flash type: V1.</source>
        <translation>烧录卡类型：V1。</translation>
    </message>
    <message>
        <source>Flash type: V3(support sf2).</source>
        <translation>烧录卡类型：V3（支持 sf2）。</translation>
    </message>
    <message>
        <source>--Cartridge information--</source>
        <translation>--卡带信息--</translation>
    </message>
    <message>
        <source>Title name: 
</source>
        <translation>游戏名称：
</translation>
    </message>
    <message>
        <source>Year: </source>
        <translation>年份：</translation>
    </message>
    <message>
        <source>Company: </source>
        <translation>厂商：</translation>
    </message>
    <message>
        <source>Size: </source>
        <translation>容量：</translation>
    </message>
    <message>
        <source>Title name: </source>
        <translation>游戏名称：</translation>
    </message>
    <message>
        <source>MultiGames</source>
        <translation>多合一游戏</translation>
    </message>
    <message>
        <source>Can not detected cartridge info
</source>
        <translation>无法识别卡带信息
</translation>
    </message>
    <message>
        <source>Type:&lt;span style=&quot;color:#FF0000;&quot;&gt; PCE Cartridge&lt;/span&gt;
</source>
        <translation>类型：&lt;span style=&quot;color:#FF0000;&quot;&gt; PCE 卡带&lt;/span&gt;
</translation>
    </message>
    <message>
        <source>Type:&lt;span style=&quot;color:#FF0000;&quot;&gt; TGX Cartridge&lt;/span&gt;
</source>
        <translation>类型：&lt;span style=&quot;color:#FF0000;&quot;&gt; TGX 卡带&lt;/span&gt;
</translation>
    </message>
</context>
</TS>
