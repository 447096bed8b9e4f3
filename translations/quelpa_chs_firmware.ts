<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>UpFWThread</name>
    <message>
        <source>Start Update firmware.</source>
        <translation>开始升级固件。</translation>
    </message>
    <message>
        <source>Can not found device Driver.</source>
        <translation>找不到设备驱动器。</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>设备：</translation>
    </message>
    <message>
        <source>Device not need update firmware.</source>
        <translation>设备无需升级固件。</translation>
    </message>
    <message>
        <source>Device not support.</source>
        <translation>不支持此设备。</translation>
    </message>
    <message>
        <source>The device key could not be read; the firmware was not changed.</source>
        <translation>无法读取设备密钥；固件未作更改。</translation>
    </message>
    <message>
        <source>Bootloader not support</source>
        <translation>不支持此引导程序</translation>
    </message>
    <message>
        <source>Try reboot to bootloader please wait....</source>
        <translation>正在尝试重启到引导程序，请稍候....</translation>
    </message>
    <message>
        <source>System reboot, please wait 5 s....</source>
        <translation>系统正在重启，请等待 5 秒....</translation>
    </message>
    <message>
        <source>System reboot....</source>
        <translation>系统重启中....</translation>
    </message>
    <message>
        <source>Start update firmware.</source>
        <translation>开始更新固件。</translation>
    </message>
    <message>
        <source>Waiting for the device to come back (up to 30 s)...</source>
        <translation>正在等待设备重新连接（最多 30 秒）...</translation>
    </message>
    <message>
        <source>Update init error.</source>
        <translation>升级初始化错误。</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>正在升级...</translation>
    </message>
    <message>
        <source>Error Write Firmware: </source>
        <translation>固件写入错误：</translation>
    </message>
    <message>
        <source>Upgrade firmware failed!</source>
        <translation>固件升级失败！</translation>
    </message>
    <message>
        <source>Update success for bank: </source>
        <translation>成功更新存储页：</translation>
    </message>
    <message>
        <source>Update firmware successful.</source>
        <translation>固件升级成功。</translation>
    </message>
</context>
</TS>
