<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>FlashThread</name>
    <message>
        <source>One chip erase, about %1 s, instead of %2 sector erases, about %3 s, %4. What an earlier image left past this one is cleared either way.</source>
        <translation>チップ一括消去を 1 回（約 %1 秒）行い、%2 セクタの個別消去（約 %3 秒）は行いません（%4）。以前のイメージがこのイメージより後ろに残したデータは、どちらの方法でも消去されます。</translation>
    </message>
    <message>
        <source>The image does not fit on the card: its chip holds %1 bytes, the image has %2 bytes. Nothing was erased or written.</source>
        <translation>イメージがカードに収まりません：カードのチップは %1 バイト、イメージは %2 バイトです。何も消去・書き込みしていません。</translation>
    </message>
    <message>
        <source>Sectors past the image that held what an earlier image left, erased: </source>
        <translation>以前のイメージのデータが残っていた、イメージより後ろのセクタを消去しました：</translation>
    </message>
    <message>
        <source>No image record is written: the card&apos;s last sector holds data that is kept. A dump then sizes the image by what the card holds.</source>
        <translation>イメージ記録は書き込みません：カードの最後のセクタに、残しておくデータがあります。吸い出しでは、カードの内容からイメージのサイズを求めます。</translation>
    </message>
    <message>
        <source>The image&apos;s size and CRC32 are recorded in the card&apos;s last 8 KiB, so a dump gives the image back whole.</source>
        <translation>イメージのサイズと CRC32 をカードの最後の 8 KiB に記録しました。吸い出しでイメージをそのまま取り出せます。</translation>
    </message>
    <message>
        <source>Verify failed: the image record at the card&apos;s end does not read back as it was written.</source>
        <translation>ベリファイ失敗：カード末尾のイメージ記録が、書き込んだとおりに読み戻せません。</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>Size: that of the image record the flash wrote at the card&apos;s end; the image&apos;s bytes have the CRC32 it names.</source>
        <translation>サイズ：書き込み時にカード末尾へ記録したイメージ記録のサイズです。イメージのデータは記録の CRC32 と一致します。</translation>
    </message>
    <message>
        <source>Size found on the flash card: where the last game of its multi-game table ends.</source>
        <translation>サイズはフラッシュカードから求めました：マルチゲームのテーブルで最後のゲームが終わる位置です。</translation>
    </message>
    <message>
        <source>The card&apos;s image record is damaged (its own CRC32 does not agree, or it names no size the chip holds); it is not used.</source>
        <translation>カードのイメージ記録が壊れています（記録自体の CRC32 が一致しないか、チップに収まらないサイズを示しています）。使用しません。</translation>
    </message>
    <message>
        <source>The card&apos;s image record names an image of %1 bytes, but the card&apos;s bytes do not have its CRC32 (the card changed after that flash); it is not used.</source>
        <translation>カードのイメージ記録は %1 バイトのイメージを示していますが、カードのデータはその CRC32 と一致しません（その書き込みの後にカードが変更されています）。使用しません。</translation>
    </message>
    <message>
        <source>The card cannot tell an image of %1 bytes from one of %2 bytes, nor from a larger one that ends in erased bytes (0xFF): they leave the same bytes on it. The rule %3 took %1 bytes.</source>
        <translation>このカードでは、%1 バイトのイメージと %2 バイトのイメージ、また消去済みのバイト（0xFF）で終わるより大きなイメージを区別できません：カード上ではどれも同じデータになります。規則「%3」により %1 バイトとしました。</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>flash-record</source>
        <translation>フラッシュカードのイメージ記録</translation>
    </message>
    <message>
        <source>flash-game-table</source>
        <translation>フラッシュカードのゲームテーブル</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>Capacity: %1 KiB, as the chip answers the CFI query.</source>
        <translation>容量：%1 KiB（チップの CFI 応答による）。</translation>
    </message>
    <message>
        <source>Capacity: %1 KiB, the chip family&apos;s (the chip gives no CFI answer).</source>
        <translation>容量：%1 KiB（チップの系列の値。チップは CFI に応答しません）。</translation>
    </message>
</context>
</TS>
