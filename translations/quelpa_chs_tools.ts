<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Dialog</name>
    <message>
        <source>ROM TOOLS</source>
        <translation>ROM 工具</translation>
    </message>
    <message>
        <source>Mirror ROM</source>
        <translation>镜像 ROM</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Batch conversion.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;批量转换。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Batch Conversion</source>
        <translation>批量转换</translation>
    </message>
    <message>
        <source>Make MultiROM</source>
        <translation>制作多合一 ROM</translation>
    </message>
    <message>
        <source>Region free</source>
        <translation>去除区域限制</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Patch the region check of American (TurboGrafx-16) cards so the output also runs on a PC Engine.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;修改美版（TurboGrafx-16）卡带的区域检查，使输出的 ROM 也能在 PC Engine 上运行。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Output ROM can play on PCE.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;输出的 ROM 可在 PCE 上运行。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Format to PCE</source>
        <translation>转换为 PCE 格式</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Output ROM can play on TGX.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;输出的 ROM 可在 TGX 上运行。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Format to TGX</source>
        <translation>转换为 TGX 格式</translation>
    </message>
    <message>
        <source>Set Input Path</source>
        <translation>设置输入路径</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Set Output Path</source>
        <translation>设置输出路径</translation>
    </message>
    <message>
        <source>Conversion</source>
        <translation>转换</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>Get ROM File.</source>
        <translation>选择 ROM 文件。</translation>
    </message>
    <message>
        <source>PCE ROM Files (*.pce)</source>
        <translation>PCE ROM 文件 (*.pce)</translation>
    </message>
    <message>
        <source>Save ROM to...</source>
        <translation>将 ROM 保存到...</translation>
    </message>
    <message>
        <source>PCE/TGX Rom Files (*.pce)</source>
        <translation>PCE/TGX ROM 文件 (*.pce)</translation>
    </message>
</context>
</TS>
