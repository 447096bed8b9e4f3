<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>About</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Varnok Series</source>
        <translation>Varnok 系列</translation>
    </message>
    <message>
        <source>Quelpa</source>
        <translation>Quelpa</translation>
    </message>
    <message>
        <source>Web site: </source>
        <translation>网站：</translation>
    </message>
    <message>
        <source>This program and device, called set, enables to:
- make game backups from owned cartridges and play them on PC,
- test written by yourself games directly on console 
  (rewritable cartridge required).
</source>
        <translation>本程序与设备（合称套件）可以：
- 备份您拥有的卡带游戏并在电脑上游玩，
- 直接在主机上测试您自己编写的游戏
  （需要可重写卡带）。
</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>Quelpa 2.0 build - </source>
        <translation>Quelpa 2.0 构建 - </translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Dump</source>
        <translation>读卡</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>烧录</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Get ROM File.</source>
        <translation>选择 ROM 文件。</translation>
    </message>
    <message>
        <source>PC-Engine HuCard Roms (*.pce)</source>
        <translation>PC-Engine HuCard ROM (*.pce)</translation>
    </message>
    <message>
        <source>ROM File.</source>
        <translation>ROM 文件。</translation>
    </message>
    <message>
        <source>Press &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;Info&lt;/strong&gt;&lt;/span&gt;  to show cartridge info !</source>
        <translation>按 &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;信息&lt;/strong&gt;&lt;/span&gt; 显示卡带信息！</translation>
    </message>
    <message>
        <source>Press &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;Dump&lt;/strong&gt;&lt;/span&gt;  to dump cartridge rom !</source>
        <translation>按 &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;读卡&lt;/strong&gt;&lt;/span&gt; 读取卡带 ROM！</translation>
    </message>
    <message>
        <source>Press &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;Flash&lt;/strong&gt;&lt;/span&gt;  to flash cartridge !</source>
        <translation>按 &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;烧录&lt;/strong&gt;&lt;/span&gt; 烧录卡带！</translation>
    </message>
    <message>
        <source>&gt;Failure!</source>
        <translation>&gt;失败！</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功！</translation>
    </message>
    <message>
        <source>A reader/writer is in its boot loader: </source>
        <translation>读写器处于引导程序模式：</translation>
    </message>
    <message>
        <source>A firmware update did not finish; run Update to finish it, then the reader/writer works again.</source>
        <translation>固件更新没有完成；请运行“升级”完成它，之后读写器即可恢复工作。</translation>
    </message>
    <message>
        <source>The flash chip is busy (an erase or write is still running); try Info again in a moment.</source>
        <translation>闪存芯片正忙（擦除或写入仍在进行）；请稍后再试“信息”。</translation>
    </message>
    <message>
        <source>Can not read the card: the report above may be wrong.</source>
        <translation>无法读取卡带：以上报告可能有误。</translation>
    </message>
    <message>
        <source>No card answers: the reader reads only erased bytes. Is a card inserted?</source>
        <translation>没有卡带应答：读写器只读到已擦除的字节。卡带插好了吗？</translation>
    </message>
    <message>
        <source>Named by your DAT, a good dump: </source>
        <translation>由您的 DAT 识别，为良好转储：</translation>
    </message>
    <message>
        <source>Named by your DAT, which does not call it a good dump: </source>
        <translation>由您的 DAT 识别，但该 DAT 未将其列为良好转储：</translation>
    </message>
    <message>
        <source>The size and CRC32 of an entry of your DAT, but its other checksums differ: </source>
        <translation>大小与 CRC32 与您的 DAT 中的一个条目相同，但其他校验值不同：</translation>
    </message>
    <message>
        <source>The built-in list and your DAT disagree about this card: </source>
        <translation>内置列表与您的 DAT 对此卡的判定不一致：</translation>
    </message>
    <message>
        <source>The DATs file is damaged or not ours and is not used: </source>
        <translation>DAT 文件已损坏或不属于本程序，未使用：</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>Can not send commands to the device; the card was not read.</source>
        <translation>无法向设备发送命令；卡带未被读取。</translation>
    </message>
    <message>
        <source>The flash chip stayed busy for 100 seconds; the card was not read. Take it out, put it back and try again.</source>
        <translation>闪存芯片持续忙碌 100 秒；未读取卡带。请取出卡带后重新插入再试。</translation>
    </message>
    <message>
        <source>No card answers: the reader reads only erased bytes (an empty slot or an erased flash card). No file was written.</source>
        <translation>没有卡带应答：读写器只读到已擦除的字节（卡槽为空，或是已擦除的闪存卡）。未写入任何文件。</translation>
    </message>
    <message>
        <source>The first block names a card of the list, but the whole card does not match its known dump (a translation or a hack keeps the first block), so its size is not taken from the list: </source>
        <translation>首块对应列表中的一张卡带，但整张卡带与其已知转储不符（汉化版或修改版会保留首块），因此不采用列表中的容量：</translation>
    </message>
    <message>
        <source>The card is not in the card table; it carries the 2.5 MiB banked mark, so it is saved whole with its banks (bytes): </source>
        <translation>卡带不在卡带表中；它带有 2.5 MiB 分页（bank）标记，因此连同各分页完整保存（字节）：</translation>
    </message>
    <message>
        <source>Size: that of the good dump in your DAT that the data match.</source>
        <translation>大小：取自您的 DAT 中与数据相符的良好转储。</translation>
    </message>
    <message>
        <source>Verified: a good dump in your DAT: </source>
        <translation>已验证：为您的 DAT 中的良好转储：</translation>
    </message>
    <message>
        <source>Named by your DAT, which does not call it a good dump: </source>
        <translation>由您的 DAT 识别，但该 DAT 未将其列为良好转储：</translation>
    </message>
    <message>
        <source>Not a good dump by your DAT: the size and CRC32 are those of its entry, but its other checksums differ: </source>
        <translation>按您的 DAT 不是良好转储：大小与 CRC32 与其条目相同，但其他校验值不同：</translation>
    </message>
    <message>
        <source>The built-in list and your DAT disagree about this card: </source>
        <translation>内置列表与您的 DAT 对此卡的判定不一致：</translation>
    </message>
    <message>
        <source>The DATs file is damaged or not ours and is not used: </source>
        <translation>DAT 文件已损坏或不属于本程序，未使用：</translation>
    </message>
    <message>
        <source>The card is not in the card table; its data match a good dump in your DAT of this size, which is saved (bytes): </source>
        <translation>卡带不在卡带表中；其数据与您的 DAT 中此大小的良好转储相符，已按此大小保存（字节）：</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>The device went away (the card can no longer be read); the card is not completely erased.</source>
        <translation>设备已断开（卡带无法再读取）；卡带没有完全擦除。</translation>
    </message>
    <message>
        <source>The flash chip is still busy (an erase that was stopped goes on); waiting for it...</source>
        <translation>闪存芯片仍在忙（已停止的擦除仍在继续）；正在等待……</translation>
    </message>
    <message>
        <source>The image does not fit on the card; nothing was erased or written. The file </source>
        <translation>映像放不进卡带；没有擦除或写入任何内容。文件 </translation>
    </message>
    <message>
        <source>Verifying the card...</source>
        <translation>正在校验卡带……</translation>
    </message>
    <message>
        <source>Verify failed: the card could not be read back; it may not hold the image.</source>
        <translation>校验失败：无法读回卡带；卡带可能不含该映像。</translation>
    </message>
    <message>
        <source>Verify failed: the card differs from the image. First differing offset, bytes that differ: </source>
        <translation>校验失败：卡带与映像不同。首个不同的偏移、不同的字节数：</translation>
    </message>
    <message>
        <source>Verified: the card matches the image.</source>
        <translation>校验通过：卡带与映像一致。</translation>
    </message>
    <message>
        <source>Not verified: the card was not read back.</source>
        <translation>未校验：卡带没有被读回。</translation>
    </message>
    <message>
        <source>The card&apos;s chip holds less than the image: only the first part will be written, and the card cannot run the game. Bytes written, bytes in the image: </source>
        <translation>卡带芯片的容量小于映像：只会写入前面一部分，卡带无法运行该游戏。写入字节数、映像字节数：</translation>
    </message>
    <message>
        <source>Verified: the card matches the part of the image that was written.</source>
        <translation>已校验：卡带与已写入的映像部分一致。</translation>
    </message>
    <message>
        <source>Not finished: only part of the image was written, as much as the card&apos;s chip holds. Bytes written, bytes in the image: </source>
        <translation>未完成：只写入了映像的一部分，即卡带芯片所能容纳的部分。写入字节数、映像字节数：</translation>
    </message>
</context>
<context>
    <name>Reader</name>
    <message>
        <source>The reader/writer is in use by another program: </source>
        <translation>读写器正被其他程序使用：</translation>
    </message>
    <message>
        <source>Nothing was sent to it; try again when that program has finished.</source>
        <translation>没有向它发送任何内容；请在该程序结束后重试。</translation>
    </message>
    <message>
        <source>Waiting for the reader/writer, in use by another program: </source>
        <translation>正在等待读写器，它正被其他程序使用：</translation>
    </message>
    <message>
        <source>The reader/writer could not be reserved for this run, so nothing was sent to it: </source>
        <translation>无法为本次操作独占读写器，因此未向其发送任何内容：</translation>
    </message>
</context>
<context>
    <name>DatDialog</name>
    <message>
        <source>Your DATs</source>
        <translation>我的 DAT</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>条目数</translation>
    </message>
    <message>
        <source>Import...</source>
        <translation>导入...</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>There is no data folder to keep DATs in.</source>
        <translation>没有可保存 DAT 的数据文件夹。</translation>
    </message>
    <message>
        <source>Kept in %1. Cards are checked against these DATs after the built-in list.</source>
        <translation>保存在 %1。卡带先按内置列表核对，再按这些 DAT 核对。</translation>
    </message>
    <message>
        <source>The file is damaged (line %1) and is not used; importing is refused until it is removed.</source>
        <translation>该文件已损坏（第 %1 行），不会被使用；在删除它之前无法导入。</translation>
    </message>
    <message>
        <source>The file is not a DATs file of Quelpa and is not used; importing is refused until it is removed.</source>
        <translation>该文件不是 Quelpa 的 DAT 文件，不会被使用；在删除它之前无法导入。</translation>
    </message>
    <message>
        <source>No DAT imported yet.</source>
        <translation>尚未导入任何 DAT。</translation>
    </message>
    <message>
        <source>Import a DAT file</source>
        <translation>导入 DAT 文件</translation>
    </message>
    <message>
        <source>DAT files (*.dat *.xml *.zip);;All files (*)</source>
        <translation>DAT 文件 (*.dat *.xml *.zip);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Not imported: %1</source>
        <translation>未导入：%1</translation>
    </message>
    <message>
        <source>&quot;%1&quot;</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>&quot;%1&quot; version %2</source>
        <translation>“%1” 版本 %2</translation>
    </message>
    <message>
        <source>Replaced %1: %2 entries.</source>
        <translation>已替换 %1：%2 个条目。</translation>
    </message>
    <message>
        <source>Imported %1: %2 entries.</source>
        <translation>已导入 %1：%2 个条目。</translation>
    </message>
    <message>
        <source>%1 &quot;nodump&quot; entries left out: no dump of them exists to match.</source>
        <translation>已略过 %1 个“nodump”条目：它们没有可供比对的转储。</translation>
    </message>
    <message>
        <source>%1 entries left out: no CRC32 or SHA-1, a checksum that is not hex, or no size up to 8 MiB.</source>
        <translation>已略过 %1 个条目：没有 CRC32 或 SHA-1、校验值不是十六进制，或没有不超过 8 MiB 的容量。</translation>
    </message>
    <message>
        <source>Remove DAT</source>
        <translation>移除 DAT</translation>
    </message>
    <message>
        <source>Remove &quot;%1&quot;? Cards are then no longer checked against it.</source>
        <translation>移除“%1”？之后卡带将不再按它核对。</translation>
    </message>
    <message>
        <source>Removed &quot;%1&quot;.</source>
        <translation>已移除“%1”。</translation>
    </message>
    <message>
        <source>Not removed: %1</source>
        <translation>未移除：%1</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Your DATs...</source>
        <translation>我的 DAT...</translation>
    </message>
    <message>
        <source>Import or remove the DAT files that cards are checked against.</source>
        <translation>导入或移除用来核对卡带的 DAT 文件。</translation>
    </message>
</context>
</TS>
