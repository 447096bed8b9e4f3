<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>DumpThread</name>
    <message>
        <source>Size found on the flash card: the smallest card size that holds every byte that is not erased (0xFF); the erased space after the image is not part of it.</source>
        <translation>サイズはフラッシュカードから求めました：消去済み（0xFF）でないバイトをすべて収める最小のカードサイズです。イメージの後ろの消去済み領域はイメージに含めません。</translation>
    </message>
    <message>
        <source>The flash card is blank: every byte reads erased (0xFF), so there is no image on it to save. No file was written.</source>
        <translation>フラッシュカードは空です：すべてのバイトが消去済み（0xFF）で、保存するイメージがありません。ファイルは書き出していません。</translation>
    </message>
    <message>
        <source>No file was chosen: the card was read but not saved.</source>
        <translation>ファイルが選ばれませんでした：カードは読み取りましたが、保存していません。</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>PC-Engine HuCard Roms (*.pce *.sgx)</source>
        <translation>PC-Engine HuCARD ROM (*.pce *.sgx)</translation>
    </message>
</context>
</TS>
