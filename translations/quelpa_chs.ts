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
        <translation>固件更新没有完成；请运行“更新”完成它，之后读写器即可恢复工作。</translation>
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
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>Can not send commands to the device; the card was not read.</source>
        <translation>无法向设备发送命令；卡带未被读取。</translation>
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
</context>
<context>
    <name>Reader</name>
    <message>
        <source>Warning: the reader/writer could not be reserved for this run; another program could use it at the same time.</source>
        <translation>警告：本次运行无法独占读写器；其他程序可能同时使用它。</translation>
    </message>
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
</context>
</TS>
