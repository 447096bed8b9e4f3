<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Dialog</name>
    <message>
        <source>ROM TOOLS</source>
        <translation>ROMツール</translation>
    </message>
    <message>
        <source>Mirror ROM</source>
        <translation>ROMをミラー</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Batch conversion.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;一括変換します。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Batch Conversion</source>
        <translation>一括変換</translation>
    </message>
    <message>
        <source>Make MultiROM</source>
        <translation>マルチROMを作成</translation>
    </message>
    <message>
        <source>Region free</source>
        <translation>リージョンフリー</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Patch the region check of American (TurboGrafx-16) cards so the output also runs on a PC Engine.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;北米版（TurboGrafx-16）カードのリージョンチェックにパッチを当て、出力したROMをPC Engineでも動作させます。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Output ROM can play on PCE.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;出力したROMをPCEで遊べます。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Format to PCE</source>
        <translation>PCE形式に変換</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Output ROM can play on TGX.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;出力したROMをTGXで遊べます。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Format to TGX</source>
        <translation>TGX形式に変換</translation>
    </message>
    <message>
        <source>Set Input Path</source>
        <translation>入力先を設定</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Set Output Path</source>
        <translation>出力先を設定</translation>
    </message>
    <message>
        <source>Conversion</source>
        <translation>変換</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>Get ROM File.</source>
        <translation>ROMファイルを選択</translation>
    </message>
    <message>
        <source>PCE ROM Files (*.pce)</source>
        <translation>PCE ROMファイル (*.pce)</translation>
    </message>
    <message>
        <source>Save ROM to...</source>
        <translation>ROMの保存先...</translation>
    </message>
    <message>
        <source>PCE/TGX Rom Files (*.pce)</source>
        <translation>PCE/TGX ROMファイル (*.pce)</translation>
    </message>
</context>
</TS>
