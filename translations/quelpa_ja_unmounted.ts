<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Gui</name>
    <message>
        <source>A reader/writer is attached but not mounted: </source>
        <translation>リーダーは接続されていますが、マウントされていません：</translation>
    </message>
    <message>
        <source>Mount it, then try again: </source>
        <translation>マウントしてから、もう一度お試しください：</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>A reader/writer is attached but not mounted: </source>
        <translation>リーダーは接続されていますが、マウントされていません：</translation>
    </message>
    <message>
        <source>Mount it, then try again: </source>
        <translation>マウントしてから、もう一度お試しください：</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>A reader/writer is attached but not mounted: </source>
        <translation>リーダーは接続されていますが、マウントされていません：</translation>
    </message>
    <message>
        <source>Mount it, then try again: </source>
        <translation>マウントしてから、もう一度お試しください：</translation>
    </message>
</context>
</TS>
