<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>OpenImage</name>
    <message>
        <source>%1 bytes (%2 KiB)</source>
        <translation>%1 バイト（%2 KiB）</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 バイト</translation>
    </message>
    <message>
        <source>PC Engine form</source>
        <translation>PC Engine形式</translation>
    </message>
    <message>
        <source>TurboGrafx-16 form (bit-reversed)</source>
        <translation>TurboGrafx-16形式（ビット反転）</translation>
    </message>
    <message>
        <source>Japan</source>
        <translation>日本</translation>
    </message>
    <message>
        <source>USA</source>
        <translation>アメリカ</translation>
    </message>
    <message>
        <source>Japan, SuperGrafx</source>
        <translation>日本、SuperGrafx</translation>
    </message>
    <message>
        <source>Card: not in the card table</source>
        <translation>カード：カードテーブルにありません</translation>
    </message>
    <message>
        <source>Card: %1, %2, %3</source>
        <translation>カード：%1、%2、%3</translation>
    </message>
    <message>
        <source>Dump: not a known good dump</source>
        <translation>吸い出しデータ：既知の正常な吸い出しデータではありません</translation>
    </message>
    <message>
        <source>Dump: the CRC32 of %1, but the SHA-1 differs: not a known good dump</source>
        <translation>吸い出しデータ：CRC32は%1と一致しますが、SHA-1が異なります。既知の正常な吸い出しデータではありません</translation>
    </message>
    <message>
        <source>Dump: known good dump of %1 (bit-reversed)</source>
        <translation>吸い出しデータ：%1の既知の正常な吸い出しデータです（ビット反転）</translation>
    </message>
    <message>
        <source>Dump: known good dump of %1</source>
        <translation>吸い出しデータ：%1の既知の正常な吸い出しデータです</translation>
    </message>
    <message>
        <source>DAT: your DATs file is damaged or not ours and is not used</source>
        <translation>DAT：ユーザーDATのファイルが壊れているか、このプログラムのものではないため、使用しません</translation>
    </message>
    <message>
        <source>DAT: not in your DATs</source>
        <translation>DAT：ユーザーDATにありません</translation>
    </message>
    <message>
        <source>DAT: good dump in %1</source>
        <translation>DAT：%1の正常な吸い出しデータです</translation>
    </message>
    <message>
        <source>DAT: named by %1: not a good dump</source>
        <translation>DAT：%1にエントリがありますが、正常な吸い出しデータではありません</translation>
    </message>
    <message>
        <source>DAT: the size and CRC32 of %1, but its other checksums differ: not a good dump</source>
        <translation>DAT：サイズとCRC32は%1と一致しますが、ほかのチェックサムが異なります。正常な吸い出しデータではありません</translation>
    </message>
    <message>
        <source>%1 is a folder, not an image file.</source>
        <translation>%1 はフォルダーで、イメージファイルではありません。</translation>
    </message>
    <message>
        <source>Image file: %1</source>
        <translation>イメージファイル：%1</translation>
    </message>
    <message>
        <source>Size: %1, after a 512-byte header</source>
        <translation>サイズ：%1（512バイトのヘッダーの後）</translation>
    </message>
    <message>
        <source>Size: %1, no header</source>
        <translation>サイズ：%1（ヘッダーなし）</translation>
    </message>
    <message>
        <source>Only its first 8 MiB are looked at.</source>
        <translation>先頭の8 MiBだけを調べます。</translation>
    </message>
    <message>
        <source>Form: %1</source>
        <translation>形式：%1</translation>
    </message>
    <message>
        <source>Note: the built-in list and your DAT disagree: %1</source>
        <translation>注意：内蔵リストとユーザーDATの内容が一致しません：%1</translation>
    </message>
    <message>
        <source>Flash and Tools start with this file.</source>
        <translation>「書き込み」と「ツール」はこのファイルから始めます。</translation>
    </message>
    <message>
        <source>A multi-game image is made from the images of one folder: the files are not all in one, so the folder of the first is taken.</source>
        <translation>マルチROMは1つのフォルダーのイメージから作ります。ファイルが同じフォルダーにないため、最初のファイルのフォルダーを使います。</translation>
    </message>
    <message>
        <source>No game image in %1: no multi-game image to make.</source>
        <translation>%1 にゲームのイメージがありません。マルチROMは作れません。</translation>
    </message>
    <message>
        <source>Make a multi-game image of the game images in %1?

The Tools window opens with that folder as its input; its Conversion button builds the image from every game image in the folder.</source>
        <translation>%1 のゲームのイメージからマルチROMを作りますか？

「ツール」ウィンドウがこのフォルダーを入力として開きます。「変換」ボタンで、フォルダー内のすべてのゲームのイメージからイメージを作ります。</translation>
    </message>
    <message>
        <source>Multi-game image</source>
        <translation>マルチROM</translation>
    </message>
</context>
</TS>
