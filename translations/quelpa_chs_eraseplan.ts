<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FlashThread</name>
    <message>
        <source>The kept erase times could not be read; the datasheet&apos;s figures are used, and the file is replaced after this erase: </source>
        <translation>无法读取保存的擦除时间；现按数据手册的数值估算，本次擦除后将重写该文件：</translation>
    </message>
    <message>
        <source>by this chip&apos;s times</source>
        <translation>依据本芯片的实测时间</translation>
    </message>
    <message>
        <source>by this chip&apos;s times and datasheet figures</source>
        <translation>依据本芯片的实测时间和数据手册数值</translation>
    </message>
    <message>
        <source>by datasheet figures</source>
        <translation>依据数据手册数值</translation>
    </message>
    <message>
        <source>One chip erase, about %1 s, instead of %2 sector erases, about %3 s, %4. The card reads empty past the image: nothing there is lost.</source>
        <translation>整片擦除一次，约 %1 秒，而非逐个擦除 %2 个扇区，约 %3 秒，%4。卡带在映像之后读出为空：那里没有数据会丢失。</translation>
    </message>
    <message>
        <source>%1 sector erases, about %2 s, and not one chip erase, about %3 s, %4: a chip erase would also clear the data past the image.</source>
        <translation>逐个擦除 %1 个扇区，约 %2 秒，不做整片擦除（约 %3 秒，%4）：整片擦除还会清除映像之后的数据。</translation>
    </message>
    <message>
        <source>%1 sector erases, about %2 s, instead of one chip erase, about %3 s, %4.</source>
        <translation>逐个擦除 %1 个扇区，约 %2 秒，而非整片擦除一次，约 %3 秒，%4。</translation>
    </message>
</context>
</TS>
