<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CardRun</name>
    <message>
        <source>Card %1 of %2</source>
        <translation>第 %1 张卡带（共 %2 张）</translation>
    </message>
    <message>
        <source>Card %1</source>
        <translation>第 %1 张卡带</translation>
    </message>
    <message>
        <source>: flashing.</source>
        <translation>：正在烧录。</translation>
    </message>
    <message>
        <source>: verified.</source>
        <translation>：校验通过。</translation>
    </message>
    <message>
        <source>: failed.</source>
        <translation>：失败。</translation>
    </message>
    <message>
        <source>: failed. The run stops here.</source>
        <translation>：失败。烧录到此结束。</translation>
    </message>
    <message>
        <source>: verified. Stopped on request.</source>
        <translation>：校验通过。已按要求停止。</translation>
    </message>
    <message>
        <source>: failed. Stopped on request.</source>
        <translation>：失败。已按要求停止。</translation>
    </message>
    <message>
        <source>: verified. Take it out and put in the next card.</source>
        <translation>：校验通过。请取出它并插入下一张卡带。</translation>
    </message>
    <message>
        <source>: failed. Take it out and put in the next card.</source>
        <translation>：失败。请取出它并插入下一张卡带。</translation>
    </message>
    <message>
        <source>Waiting for a card in the slot...</source>
        <translation>正在等待卡槽中插入卡带...</translation>
    </message>
    <message>
        <source>Stopped on request while waiting for the next card.</source>
        <translation>等待下一张卡带时已按要求停止。</translation>
    </message>
</context>
</TS>
