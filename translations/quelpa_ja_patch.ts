<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Patch</name>
    <message>
        <source>PATCH: %1</source>
        <translation>パッチ：%1</translation>
    </message>
    <message>
        <source>Image: not a card the catalog knows (CRC32 %1).</source>
        <translation>イメージ：カタログにないカードです（CRC32 %1）。</translation>
    </message>
    <message>
        <source>Image: this is %1 (%2), a known good dump (CRC32 %3).</source>
        <translation>イメージ：%1（%2）の既知の正常な吸い出しデータです（CRC32 %3）。</translation>
    </message>
    <message>
        <source>Image: this is %1, a known good dump (CRC32 %2).</source>
        <translation>イメージ：%1の既知の正常な吸い出しデータです（CRC32 %2）。</translation>
    </message>
    <message>
        <source>Image: this is %1 (%2), but not a known good dump (CRC32 %3).</source>
        <translation>イメージ：%1（%2）ですが、既知の正常な吸い出しデータではありません（CRC32 %3）。</translation>
    </message>
    <message>
        <source>Image: this is %1, but not a known good dump (CRC32 %2).</source>
        <translation>イメージ：%1ですが、既知の正常な吸い出しデータではありません（CRC32 %2）。</translation>
    </message>
    <message>
        <source>The result is not a known good dump.</source>
        <translation>結果は既知の正常な吸い出しデータではありません。</translation>
    </message>
    <message>
        <source>The result is a known good dump: %1 (%2).</source>
        <translation>結果は既知の正常な吸い出しデータです：%1（%2）。</translation>
    </message>
    <message>
        <source>The result is a known good dump: %1.</source>
        <translation>結果は既知の正常な吸い出しデータです：%1。</translation>
    </message>
    <message>
        <source>Patch: %1, IPS with 1 record.</source>
        <translation>パッチ：%1、レコード1件のIPSです。</translation>
    </message>
    <message>
        <source>Patch: %1, IPS with %2 records.</source>
        <translation>パッチ：%1、レコード%2件のIPSです。</translation>
    </message>
    <message>
        <source>Patch: %1, BPS for an image of %2 bytes (CRC32 %3) that makes %4 bytes (CRC32 %5).</source>
        <translation>パッチ：%1、%2バイトのイメージ（CRC32 %3）から%4バイト（CRC32 %5）を作るBPSです。</translation>
    </message>
    <message>
        <source>The patch was made for the file with its 512-byte header: it was applied to the whole file, and the result keeps the header.</source>
        <translation>このパッチは512バイトのヘッダーを含むファイル用です。ファイル全体に当て、結果にもヘッダーが残ります。</translation>
    </message>
    <message>
        <source>The image&apos;s 512-byte header was left out: the patch was applied to the image without it.</source>
        <translation>イメージの512バイトのヘッダーを除き、ヘッダーのないイメージにパッチを当てました。</translation>
    </message>
    <message>
        <source>The patch was made for the image in the other byte form (PC Engine or bit-reversed TurboGrafx-16): the image was turned into that form first, and the result is in that form.</source>
        <translation>このパッチはもう一方のバイト形式（PC Engine、またはビット反転したTurboGrafx-16）のイメージ用です。先にイメージをその形式に変換したため、結果もその形式です。</translation>
    </message>
    <message>
        <source>The patch&apos;s file name gives CRC32 %1, but the image has %2 (and no other form of it has %1).</source>
        <translation>パッチのファイル名にはCRC32 %1 とありますが、イメージは %2 です（ほかの形式でも %1 になりません）。</translation>
    </message>
    <message>
        <source>The result is %1 bytes, more than the largest card holds (%2 bytes).</source>
        <translation>結果は%1バイトで、最大のカードの容量（%2バイト）を超えています。</translation>
    </message>
    <message>
        <source>The patch changes nothing in this image: is the image patched already?</source>
        <translation>このパッチはこのイメージを何も変更しません。すでにパッチを当てたイメージではありませんか？</translation>
    </message>
    <message>
        <source>Cannot read %1 (%2).</source>
        <translation>%1 を読み込めません（%2）。</translation>
    </message>
    <message>
        <source>%1 is %2 bytes, more than the largest card and a header (%3 bytes).</source>
        <translation>%1 は%2バイトで、最大のカードとヘッダーの合計（%3バイト）を超えています。</translation>
    </message>
    <message>
        <source>%1 is %2 bytes, more than any patch of a card image (%3 bytes).</source>
        <translation>%1 は%2バイトで、カードのイメージのパッチとしては大きすぎます（最大%3バイト）。</translation>
    </message>
    <message>
        <source>%1 is empty.</source>
        <translation>%1 は空です。</translation>
    </message>
    <message>
        <source>%1 is neither an IPS nor a BPS patch: it begins with neither PATCH nor BPS1.</source>
        <translation>%1 はIPSでもBPSでもありません。先頭がPATCHでもBPS1でもありません。</translation>
    </message>
    <message>
        <source>The patch %1 is damaged: %2.</source>
        <translation>パッチ %1 は壊れています：%2。</translation>
    </message>
    <message>
        <source>The patch %1 is damaged: its checksum expected %2, got %3.</source>
        <translation>パッチ %1 は壊れています：チェックサムは %2 のはずですが、%3 でした。</translation>
    </message>
    <message>
        <source>The patch was made for another image: source checksum expected %1 (%2 bytes), got %3 (%4 bytes); tried also with the 512-byte header and in the other byte form.</source>
        <translation>このパッチは別のイメージ用です：元のチェックサムは %1（%2バイト）のはずですが、%3（%4バイト）でした。512バイトのヘッダーを含めた場合と、もう一方のバイト形式でも試しました。</translation>
    </message>
    <message>
        <source>The patch was made for another image: source checksum expected %1 (%2 bytes), got %3 (%4 bytes); tried also in the other byte form.</source>
        <translation>このパッチは別のイメージ用です：元のチェックサムは %1（%2バイト）のはずですが、%3（%4バイト）でした。もう一方のバイト形式でも試しました。</translation>
    </message>
    <message>
        <source>The result is not the one the patch promises: target checksum expected %1, got %2.</source>
        <translation>結果がパッチの示すものと違います：結果のチェックサムは %1 のはずですが、%2 でした。</translation>
    </message>
    <message>
        <source>The patch makes %1 bytes, more than any card image (at most %2 bytes).</source>
        <translation>パッチが作るのは%1バイトで、カードのイメージとしては大きすぎます（最大%2バイト）。</translation>
    </message>
    <message>
        <source>%1 holds only a 512-byte header.</source>
        <translation>%1 には512バイトのヘッダーしかありません。</translation>
    </message>
    <message>
        <source>The patch sets the result&apos;s length to %1 bytes.</source>
        <translation>パッチにより結果の長さを%1バイトにしました。</translation>
    </message>
    <message>
        <source>The CRC32 in the patch&apos;s file name, %1, is the image&apos;s.</source>
        <translation>パッチのファイル名のCRC32（%1）はイメージと一致します。</translation>
    </message>
    <message>
        <source>Checked: the patch&apos;s, the image&apos;s and the result&apos;s CRC32s are the ones the patch gives.</source>
        <translation>確認済み：パッチ、イメージ、結果のCRC32はすべてパッチに記録された値と一致します。</translation>
    </message>
    <message>
        <source>Let through as asked: %1</source>
        <translation>指示どおり続行しました：%1</translation>
    </message>
    <message>
        <source>Patched: %1 bytes changed; the result is %2 bytes (CRC32 %3).</source>
        <translation>パッチ適用：%1バイトを変更しました。結果は%2バイトです（CRC32 %3）。</translation>
    </message>
    <message>
        <source>it ends in the middle of a record</source>
        <translation>レコードの途中で終わっています</translation>
    </message>
    <message>
        <source>it ends without the EOF that closes its records</source>
        <translation>レコードを閉じるEOFがないまま終わっています</translation>
    </message>
    <message>
        <source>it is shorter than its header and checksums</source>
        <translation>ヘッダーとチェックサムより短いです</translation>
    </message>
    <message>
        <source>a number in it is too large</source>
        <translation>含まれる数値が大きすぎます</translation>
    </message>
    <message>
        <source>its metadata runs past its end</source>
        <translation>メタデータがファイルの終わりを超えています</translation>
    </message>
    <message>
        <source>an action runs past the end of its actions</source>
        <translation>命令が命令の範囲の終わりを超えています</translation>
    </message>
    <message>
        <source>an action writes past the target&apos;s size</source>
        <translation>命令が結果のサイズを超えて書き込みます</translation>
    </message>
    <message>
        <source>an action reads outside the source</source>
        <translation>命令が元のデータの範囲外を読み込みます</translation>
    </message>
    <message>
        <source>a copy reads target bytes not written yet</source>
        <translation>コピーがまだ書かれていない結果のバイトを読み込みます</translation>
    </message>
    <message>
        <source>bytes follow the action that completes the target</source>
        <translation>結果を完成させる命令のあとにバイトが残っています</translation>
    </message>
    <message>
        <source>The patch was refused; nothing was sent to the reader/writer.</source>
        <translation>パッチが拒否されたため、リーダーには何も送信していません。</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>Choose the image to patch.</source>
        <translation>パッチを当てるイメージを選んでください。</translation>
    </message>
    <message>
        <source>PC Engine images (*.pce *.sgx);;All files (*)</source>
        <translation>PC Engineのイメージ (*.pce *.sgx);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Choose the patch.</source>
        <translation>パッチを選んでください。</translation>
    </message>
    <message>
        <source>Patches (*.ips *.bps);;All files (*)</source>
        <translation>パッチ (*.ips *.bps);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Save the patched image anyway?</source>
        <translation>それでもパッチを当てたイメージを保存しますか？</translation>
    </message>
    <message>
        <source>Apply patch</source>
        <translation>パッチを当てる</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>何も書き込んでいません。</translation>
    </message>
    <message>
        <source>Patch applied.</source>
        <translation>パッチを当てました。</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Apply patch...</source>
        <translation>パッチを当てる...</translation>
    </message>
    <message>
        <source>Apply an IPS or BPS patch (a translation, a hack) to an image file and save the result as a new file; the image is checked first.</source>
        <translation>IPSまたはBPSのパッチ（翻訳や改造）をイメージファイルに当て、結果を新しいファイルに保存します。先にイメージを確認します。</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>With a patch</source>
        <translation>パッチを当てる</translation>
    </message>
    <message>
        <source>Flash asks for an IPS or BPS patch after the image and writes the patched image; the image file is not changed.</source>
        <translation>「書き込み」でイメージのあとにIPSまたはBPSのパッチを選び、パッチを当てたイメージを書き込みます。イメージファイルは変更しません。</translation>
    </message>
    <message>
        <source>Choose the patch to apply before flashing.</source>
        <translation>書き込みの前に当てるパッチを選んでください。</translation>
    </message>
    <message>
        <source>Patches (*.ips *.bps);;All files (*)</source>
        <translation>パッチ (*.ips *.bps);;すべてのファイル (*)</translation>
    </message>
</context>
</TS>
