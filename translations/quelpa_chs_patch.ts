<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Patch</name>
    <message>
        <source>PATCH: %1</source>
        <translation>补丁：%1</translation>
    </message>
    <message>
        <source>Image: not a card the catalog knows (CRC32 %1).</source>
        <translation>镜像文件：不是目录中已知的卡带（CRC32 %1）。</translation>
    </message>
    <message>
        <source>Image: this is %1 (%2), a known good dump (CRC32 %3).</source>
        <translation>镜像文件：这是 %1（%2），已知的良好转储（CRC32 %3）。</translation>
    </message>
    <message>
        <source>Image: this is %1, a known good dump (CRC32 %2).</source>
        <translation>镜像文件：这是 %1，已知的良好转储（CRC32 %2）。</translation>
    </message>
    <message>
        <source>Image: this is %1 (%2), but not a known good dump (CRC32 %3).</source>
        <translation>镜像文件：这是 %1（%2），但不是已知的良好转储（CRC32 %3）。</translation>
    </message>
    <message>
        <source>Image: this is %1, but not a known good dump (CRC32 %2).</source>
        <translation>镜像文件：这是 %1，但不是已知的良好转储（CRC32 %2）。</translation>
    </message>
    <message>
        <source>The result is not a known good dump.</source>
        <translation>结果不是已知的良好转储。</translation>
    </message>
    <message>
        <source>The result is a known good dump: %1 (%2).</source>
        <translation>结果是已知的良好转储：%1（%2）。</translation>
    </message>
    <message>
        <source>The result is a known good dump: %1.</source>
        <translation>结果是已知的良好转储：%1。</translation>
    </message>
    <message>
        <source>Patch: %1, IPS with 1 record.</source>
        <translation>补丁：%1，含 1 条记录的 IPS。</translation>
    </message>
    <message>
        <source>Patch: %1, IPS with %2 records.</source>
        <translation>补丁：%1，含 %2 条记录的 IPS。</translation>
    </message>
    <message>
        <source>Patch: %1, BPS for an image of %2 bytes (CRC32 %3) that makes %4 bytes (CRC32 %5).</source>
        <translation>补丁：%1，用于 %2 字节的镜像文件（CRC32 %3），生成 %4 字节（CRC32 %5）的 BPS。</translation>
    </message>
    <message>
        <source>The patch was made for the file with its 512-byte header: it was applied to the whole file, and the result keeps the header.</source>
        <translation>该补丁是为带 512 字节文件头的文件制作的：已应用于整个文件，结果保留文件头。</translation>
    </message>
    <message>
        <source>The image&apos;s 512-byte header was left out: the patch was applied to the image without it.</source>
        <translation>已去掉镜像文件的 512 字节文件头：补丁应用于不含文件头的镜像文件。</translation>
    </message>
    <message>
        <source>The patch was made for the image in the other byte form (PC Engine or bit-reversed TurboGrafx-16): the image was turned into that form first, and the result is in that form.</source>
        <translation>该补丁是为另一种字节格式（PC Engine 或位反转的 TurboGrafx-16）的镜像文件制作的：已先将镜像文件转换为该格式，结果也是该格式。</translation>
    </message>
    <message>
        <source>The patch&apos;s file name gives CRC32 %1, but the image has %2 (and no other form of it has %1).</source>
        <translation>补丁文件名中的 CRC32 为 %1，但镜像文件为 %2（其他格式也都不是 %1）。</translation>
    </message>
    <message>
        <source>The result is %1 bytes, more than the largest card holds (%2 bytes).</source>
        <translation>结果为 %1 字节，超过最大卡带的容量（%2 字节）。</translation>
    </message>
    <message>
        <source>The patch changes nothing in this image: is the image patched already?</source>
        <translation>该补丁不会改变此镜像文件的任何内容：镜像文件是否已经打过补丁？</translation>
    </message>
    <message>
        <source>Cannot read %1 (%2).</source>
        <translation>无法读取 %1（%2）。</translation>
    </message>
    <message>
        <source>%1 is %2 bytes, more than the largest card and a header (%3 bytes).</source>
        <translation>%1 为 %2 字节，超过最大卡带加文件头的大小（%3 字节）。</translation>
    </message>
    <message>
        <source>%1 is %2 bytes, more than any patch of a card image (%3 bytes).</source>
        <translation>%1 为 %2 字节，超过卡带镜像文件补丁的大小上限（%3 字节）。</translation>
    </message>
    <message>
        <source>%1 is empty.</source>
        <translation>%1 是空文件。</translation>
    </message>
    <message>
        <source>%1 is neither an IPS nor a BPS patch: it begins with neither PATCH nor BPS1.</source>
        <translation>%1 既不是 IPS 补丁也不是 BPS 补丁：它不以 PATCH 或 BPS1 开头。</translation>
    </message>
    <message>
        <source>The patch %1 is damaged: %2.</source>
        <translation>补丁 %1 已损坏：%2。</translation>
    </message>
    <message>
        <source>The patch %1 is damaged: its checksum expected %2, got %3.</source>
        <translation>补丁 %1 已损坏：其校验值应为 %2，实际为 %3。</translation>
    </message>
    <message>
        <source>The patch was made for another image: source checksum expected %1 (%2 bytes), got %3 (%4 bytes); tried also with the 512-byte header and in the other byte form.</source>
        <translation>该补丁是为另一个镜像文件制作的：源校验值应为 %1（%2 字节），实际为 %3（%4 字节）；也已尝试带 512 字节文件头的情况和另一种字节格式。</translation>
    </message>
    <message>
        <source>The patch was made for another image: source checksum expected %1 (%2 bytes), got %3 (%4 bytes); tried also in the other byte form.</source>
        <translation>该补丁是为另一个镜像文件制作的：源校验值应为 %1（%2 字节），实际为 %3（%4 字节）；也已尝试另一种字节格式。</translation>
    </message>
    <message>
        <source>The result is not the one the patch promises: target checksum expected %1, got %2.</source>
        <translation>结果与补丁预期的不符：目标校验值应为 %1，实际为 %2。</translation>
    </message>
    <message>
        <source>The patch makes %1 bytes, more than any card image (at most %2 bytes).</source>
        <translation>补丁生成 %1 字节，超过任何卡带镜像文件的大小（最多 %2 字节）。</translation>
    </message>
    <message>
        <source>%1 holds only a 512-byte header.</source>
        <translation>%1 只有 512 字节的文件头。</translation>
    </message>
    <message>
        <source>The patch sets the result&apos;s length to %1 bytes.</source>
        <translation>补丁将结果的长度设为 %1 字节。</translation>
    </message>
    <message>
        <source>The CRC32 in the patch&apos;s file name, %1, is the image&apos;s.</source>
        <translation>补丁文件名中的 CRC32（%1）与镜像文件一致。</translation>
    </message>
    <message>
        <source>Checked: the patch&apos;s, the image&apos;s and the result&apos;s CRC32s are the ones the patch gives.</source>
        <translation>已核对：补丁、镜像文件和结果的 CRC32 均与补丁中记录的一致。</translation>
    </message>
    <message>
        <source>Let through as asked: %1</source>
        <translation>已按要求继续：%1</translation>
    </message>
    <message>
        <source>Patched: %1 bytes changed; the result is %2 bytes (CRC32 %3).</source>
        <translation>已打补丁：更改了 %1 字节；结果为 %2 字节（CRC32 %3）。</translation>
    </message>
    <message>
        <source>it ends in the middle of a record</source>
        <translation>在记录中途结束</translation>
    </message>
    <message>
        <source>it ends without the EOF that closes its records</source>
        <translation>在结束记录的 EOF 之前就结束了</translation>
    </message>
    <message>
        <source>it is shorter than its header and checksums</source>
        <translation>比其文件头和校验值还短</translation>
    </message>
    <message>
        <source>a number in it is too large</source>
        <translation>其中的数值过大</translation>
    </message>
    <message>
        <source>its metadata runs past its end</source>
        <translation>其元数据超出了文件末尾</translation>
    </message>
    <message>
        <source>an action runs past the end of its actions</source>
        <translation>某个操作超出了操作区的末尾</translation>
    </message>
    <message>
        <source>an action writes past the target&apos;s size</source>
        <translation>某个操作写入超出了目标的大小</translation>
    </message>
    <message>
        <source>an action reads outside the source</source>
        <translation>某个操作读取了源数据范围之外的内容</translation>
    </message>
    <message>
        <source>a copy reads target bytes not written yet</source>
        <translation>某个复制读取了尚未写入的目标字节</translation>
    </message>
    <message>
        <source>bytes follow the action that completes the target</source>
        <translation>完成目标的操作之后还有多余的字节</translation>
    </message>
    <message>
        <source>The patch was refused; nothing was sent to the reader/writer.</source>
        <translation>补丁被拒绝；未向读写器发送任何内容。</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>Choose the image to patch.</source>
        <translation>选择要打补丁的镜像文件。</translation>
    </message>
    <message>
        <source>PC Engine images (*.pce *.sgx);;All files (*)</source>
        <translation>PC Engine 镜像文件 (*.pce *.sgx);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Choose the patch.</source>
        <translation>选择补丁。</translation>
    </message>
    <message>
        <source>Patches (*.ips *.bps);;All files (*)</source>
        <translation>补丁 (*.ips *.bps);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Save the patched image anyway?</source>
        <translation>仍然保存打过补丁的镜像文件吗？</translation>
    </message>
    <message>
        <source>Apply patch</source>
        <translation>打补丁</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>未写入任何内容。</translation>
    </message>
    <message>
        <source>Patch applied.</source>
        <translation>补丁已应用。</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Apply patch...</source>
        <translation>打补丁...</translation>
    </message>
    <message>
        <source>Apply an IPS or BPS patch (a translation, a hack) to an image file and save the result as a new file; the image is checked first.</source>
        <translation>将 IPS 或 BPS 补丁（汉化、修改版）应用到镜像文件，并将结果另存为新文件；会先检查镜像文件。</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>With a patch</source>
        <translation>附带补丁</translation>
    </message>
    <message>
        <source>Flash asks for an IPS or BPS patch after the image and writes the patched image; the image file is not changed.</source>
        <translation>“烧录”在选择镜像文件后再选择 IPS 或 BPS 补丁，并写入打过补丁的镜像文件；镜像文件本身不会改变。</translation>
    </message>
    <message>
        <source>Choose the patch to apply before flashing.</source>
        <translation>选择烧录前要应用的补丁。</translation>
    </message>
    <message>
        <source>Patches (*.ips *.bps);;All files (*)</source>
        <translation>补丁 (*.ips *.bps);;所有文件 (*)</translation>
    </message>
</context>
</TS>
