<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>DumpThread</name>
    <message>
        <source>Data line %1 (card edge pin %2) reads %3 in every byte of the image: a dead contact. Clean the contacts at pin %2, reseat the card and dump it again.</source>
        <translation>データ線 %1（カード端子の %2 番ピン）はイメージの全バイトで %3 のままです：接触不良です。%2 番ピンの端子を清掃し、カードを挿し直してからもう一度吸い出してください。</translation>
    </message>
    <message>
        <source>Address line %1 (card edge pin %2) looks stuck: the first block names a card of %3 bytes, but the card repeats every %4 bytes. Clean the contacts at pin %2, reseat the card and dump it again.</source>
        <translation>アドレス線 %1（カード端子の %2 番ピン）が固着しているようです：先頭ブロックは %3 バイトのカードを示していますが、カードは %4 バイトごとに繰り返しています。%2 番ピンの端子を清掃し、カードを挿し直してからもう一度吸い出してください。</translation>
    </message>
    <message>
        <source>Address line %1 (card edge pin %2) looks stuck: wherever it is set, the image repeats exactly what it holds where it is clear (%3 byte pairs). Clean the contacts at pin %2, reseat the card and dump it again.</source>
        <translation>アドレス線 %1（カード端子の %2 番ピン）が固着しているようです：この線が 1 の箇所はすべて、0 の箇所の内容をそのまま繰り返しています（%3 組のバイト）。%2 番ピンの端子を清掃し、カードを挿し直してからもう一度吸い出してください。</translation>
    </message>
    <message>
        <source>Floating bus: whole 8 KiB banks read only the value %1, as a bus that no chip drives: %2. Reseat the card, clean all its contacts and dump it again.</source>
        <translation>フローティングバス：8 KiB のバンク全体が値 %1 だけを読み出しています。どのチップも駆動していないバスと同じです：%2。カードを挿し直し、すべての端子を清掃してからもう一度吸い出してください。</translation>
    </message>
    <message>
        <source>Floating bus: whole 8 KiB banks read back their own address bytes, as a bus that no chip drives: %1. Reseat the card, clean all its contacts and dump it again.</source>
        <translation>フローティングバス：8 KiB のバンク全体が自身のアドレスのバイトを読み返しています。どのチップも駆動していないバスと同じです：%1。カードを挿し直し、すべての端子を清掃してからもう一度吸い出してください。</translation>
    </message>
    <message>
        <source>The card repeats every %1 bytes, a size no card of the list has; address line %2 (card edge pin %3) stuck at the card&apos;s edge reads the same way. If the card should be larger, clean the contacts at pin %3 and dump it again.</source>
        <translation>カードは %1 バイトごとに繰り返しています。これはカードリストのどのカードにもないサイズです。カード端子でアドレス線 %2（%3 番ピン）が固着していても同じように読み出されます。カードがもっと大きいはずなら、%3 番ピンの端子を清掃してもう一度吸い出してください。</translation>
    </message>
    <message>
        <source>Suspect: the reads agree, but the image shows the mark of a faulty line at the card&apos;s edge, which reads alike every time; it is not a trustworthy copy of the card.</source>
        <translation>疑わしい：読み込み結果は一致していますが、イメージにはカード端子の線の不良の痕跡があります。この不良は毎回同じように読み出されるため、カードの信頼できる複製ではありません。</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>suspect</source>
        <translation>疑わしい</translation>
    </message>
</context>
</TS>
