<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Gui</name>
    <message>
        <source>Flash the next card</source>
        <translation>烧录下一张卡带</translation>
    </message>
    <message>
        <source>Flash the image of the last Flash onto the next card: take the flashed card out and put in the next one; the flash begins when the slot holds it.</source>
        <translation>将上次“烧录”的映像烧录到下一张卡带：取出已烧录的卡带并插入下一张；插槽中有卡带后即开始烧录。</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>Waiting for the card in the slot to be taken out and the next one put in (card %1)...</source>
        <translation>正在等待取出插槽中的卡带并插入下一张（卡带 %1）...</translation>
    </message>
</context>
<context>
    <name>CardTable</name>
    <message>
        <source>verified</source>
        <translation>校验通过</translation>
    </message>
    <message>
        <source>differs</source>
        <translation>不一致</translation>
    </message>
    <message>
        <source>not-verified</source>
        <translation>未校验</translation>
    </message>
    <message>
        <source>not-read</source>
        <translation>未能读回</translation>
    </message>
    <message>
        <source>not-reached</source>
        <translation>未进行</translation>
    </message>
    <message>
        <source>Card, chip, sectors erased, written, kept, verify, time, CRC-32 read back:</source>
        <translation>卡带，芯片，擦除、写入、保留的扇区，校验，时间，读回的 CRC-32：</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
</context>
</TS>
