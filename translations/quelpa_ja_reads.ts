<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>DumpThread</name>
    <message>
        <source>Stable: the 1 MiB window holds every byte of the card at least twice and all copies agree, so one read is enough (copies of the card): </source>
        <translation>安定：1 MiB 領域にカードの全バイトが2回以上含まれ、すべてのコピーが一致しているため、1回の読み込みで十分です（カードのコピー数）：</translation>
    </message>
    <message>
        <source>Unstable: no value of these image bytes has a clear majority of their reads; clean the card&apos;s contacts and try again: </source>
        <translation>不安定：イメージの次のバイトは、どの値も読み込みの明確な多数になりません。カードの端子を清掃して、もう一度お試しください：</translation>
    </message>
    <message>
        <source>Recovered by re-reads: reads of these image bytes differed, and a clear majority of their reads and copies gave them: </source>
        <translation>再読み込みで復元：イメージの次のバイトは読み込みごとに値が異なりましたが、読み込みとコピーの明確な多数で値を決めました：</translation>
    </message>
</context>
</TS>
