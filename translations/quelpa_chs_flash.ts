<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FlashThread</name>
    <message>
        <source>Can not open device.</source>
        <translation>无法打开设备。</translation>
    </message>
    <message>
        <source>Can not send commands to the device; the card was not changed.</source>
        <translation>无法向设备发送命令；卡带未被改动。</translation>
    </message>
    <message>
        <source>can not find flash cart.</source>
        <translation>找不到烧录卡。</translation>
    </message>
    <message>
        <source>open rom file error.</source>
        <translation>打开 ROM 文件出错。</translation>
    </message>
    <message>
        <source>Cartridge is not empty,please wait erase...</source>
        <translation>卡带不是空的，正在擦除，请稍候……</translation>
    </message>
    <message>
        <source>Erase chip time out...</source>
        <translation>擦除芯片超时……</translation>
    </message>
    <message>
        <source>Erase finish. Time: </source>
        <translation>擦除完成。用时：</translation>
    </message>
    <message>
        <source>Can not send the erase commands to the device; the card may be partly erased.</source>
        <translation>无法向设备发送擦除命令；卡带可能只被擦除了一部分。</translation>
    </message>
    <message>
        <source>&lt;span style=&quot;color:#FF0000;&quot;&gt;Flash TurboGrafx-16 ROM.&lt;/span&gt;</source>
        <translation>&lt;span style=&quot;color:#FF0000;&quot;&gt;烧录 TurboGrafx-16 ROM。&lt;/span&gt;</translation>
    </message>
    <message>
        <source>&lt;span style=&quot;color:#FF0000;&quot;&gt;Flash PC-Engine ROM.&lt;/span&gt;</source>
        <translation>&lt;span style=&quot;color:#FF0000;&quot;&gt;烧录 PC-Engine ROM。&lt;/span&gt;</translation>
    </message>
    <message>
        <source>&lt;span style=&quot;color:#FF0000;&quot;&gt;Flash Unknow ROM.&lt;/span&gt;</source>
        <translation>&lt;span style=&quot;color:#FF0000;&quot;&gt;烧录未知格式的 ROM。&lt;/span&gt;</translation>
    </message>
    <message>
        <source>Region checks patched: </source>
        <translation>已修改的区域检查处数：</translation>
    </message>
    <message>
        <source>Flashing cartridge,please wait ...</source>
        <translation>正在烧录卡带，请稍候……</translation>
    </message>
    <message>
        <source>FILE: </source>
        <translation>文件：</translation>
    </message>
    <message>
        <source>SIZE: </source>
        <translation>大小：</translation>
    </message>
    <message>
        <source>Can not read the device key; nothing was written to the card.</source>
        <translation>无法读取设备密钥；没有向卡带写入任何数据。</translation>
    </message>
    <message>
        <source>Can not send data to the device; the card is only partly written. Stopped at: </source>
        <translation>无法向设备发送数据；卡带只写入了一部分。停止于：</translation>
    </message>
    <message>
        <source>Flash time out at: </source>
        <translation>烧录超时，位置：</translation>
    </message>
    <message>
        <source>Flash finished. Time: </source>
        <translation>烧录完成。用时：</translation>
    </message>
    <message>
        <source>Sectors changed, sectors of the image, erased, written, kept: </source>
        <translation>改动的扇区、映像所占扇区、已擦除、已写入、保持不变：</translation>
    </message>
</context>
</TS>
