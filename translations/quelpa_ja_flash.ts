<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>FlashThread</name>
    <message>
        <source>Can not open device.</source>
        <translation>デバイスを開けません。</translation>
    </message>
    <message>
        <source>Can not send commands to the device; the card was not changed.</source>
        <translation>デバイスにコマンドを送れません。カードは変更されていません。</translation>
    </message>
    <message>
        <source>can not find flash cart.</source>
        <translation>フラッシュカードが見つかりません。</translation>
    </message>
    <message>
        <source>open rom file error.</source>
        <translation>ROMファイルを開けません。</translation>
    </message>
    <message>
        <source>Cartridge is not empty,please wait erase...</source>
        <translation>カードが空ではありません。消去していますので、お待ちください...</translation>
    </message>
    <message>
        <source>Erase chip time out...</source>
        <translation>チップの消去がタイムアウトしました...</translation>
    </message>
    <message>
        <source>Erase finish. Time: </source>
        <translation>消去完了。所要時間：</translation>
    </message>
    <message>
        <source>Can not send the erase commands to the device; the card may be partly erased.</source>
        <translation>デバイスに消去コマンドを送れません。カードは一部だけ消去された状態の可能性があります。</translation>
    </message>
    <message>
        <source>&lt;span style=&quot;color:#FF0000;&quot;&gt;Flash TurboGrafx-16 ROM.&lt;/span&gt;</source>
        <translation>&lt;span style=&quot;color:#FF0000;&quot;&gt;TurboGrafx-16 ROMを書き込みます。&lt;/span&gt;</translation>
    </message>
    <message>
        <source>&lt;span style=&quot;color:#FF0000;&quot;&gt;Flash PC-Engine ROM.&lt;/span&gt;</source>
        <translation>&lt;span style=&quot;color:#FF0000;&quot;&gt;PC-Engine ROMを書き込みます。&lt;/span&gt;</translation>
    </message>
    <message>
        <source>&lt;span style=&quot;color:#FF0000;&quot;&gt;Flash Unknow ROM.&lt;/span&gt;</source>
        <translation>&lt;span style=&quot;color:#FF0000;&quot;&gt;形式不明のROMを書き込みます。&lt;/span&gt;</translation>
    </message>
    <message>
        <source>Region checks patched: </source>
        <translation>パッチを当てたリージョンチェック：</translation>
    </message>
    <message>
        <source>Flashing cartridge,please wait ...</source>
        <translation>カードに書き込んでいます。お待ちください...</translation>
    </message>
    <message>
        <source>FILE: </source>
        <translation>ファイル：</translation>
    </message>
    <message>
        <source>SIZE: </source>
        <translation>サイズ：</translation>
    </message>
    <message>
        <source>Can not read the device key; nothing was written to the card.</source>
        <translation>デバイスキーを読み込めません。カードには何も書き込んでいません。</translation>
    </message>
    <message>
        <source>Can not send data to the device; the card is only partly written. Stopped at: </source>
        <translation>デバイスにデータを送れません。カードは一部だけ書き込まれた状態です。停止位置：</translation>
    </message>
    <message>
        <source>Flash time out at: </source>
        <translation>書き込みがタイムアウトしました。位置：</translation>
    </message>
    <message>
        <source>Flash finished. Time: </source>
        <translation>書き込み完了。所要時間：</translation>
    </message>
    <message>
        <source>Sectors changed, sectors of the image, erased, written, kept: </source>
        <translation>変更したセクタ、イメージのセクタ、消去、書き込み、変更なし：</translation>
    </message>
</context>
</TS>
