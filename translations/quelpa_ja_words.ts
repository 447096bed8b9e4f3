<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>DumpThread</name>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1（%2 バイト）</translation>
    </message>
    <message>
        <source>Dump report: %1, %2 pass(es), %3 bytes (%4, %5 plan), device %6</source>
        <translation>吸い出しレポート：%1、%2 回読み込み、%3 バイト（%4、読み込み方式：%5）、デバイス %6</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>confirmed</source>
        <translation>確認済み</translation>
    </message>
    <message>
        <source>stable</source>
        <translation>安定</translation>
    </message>
    <message>
        <source>unstable</source>
        <translation>不安定</translation>
    </message>
    <message>
        <source>none</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>list</source>
        <translation>カードリスト</translation>
    </message>
    <message>
        <source>list-contents</source>
        <translation>カードリスト（内容）</translation>
    </message>
    <message>
        <source>banked-mark</source>
        <translation>バンク構成の印</translation>
    </message>
    <message>
        <source>mirror</source>
        <translation>ミラー</translation>
    </message>
    <message>
        <source>split-384</source>
        <translation>384 KiB 分割</translation>
    </message>
    <message>
        <source>repeat-768</source>
        <translation>768 KiB 繰り返し</translation>
    </message>
    <message>
        <source>no-repeat</source>
        <translation>繰り返しなし</translation>
    </message>
    <message>
        <source>full-window</source>
        <translation>領域全体</translation>
    </message>
    <message>
        <source>dat-contents</source>
        <translation>DAT の内容</translation>
    </message>
    <message>
        <source>flash-erased-tail</source>
        <translation>フラッシュカードの消去済み末尾</translation>
    </message>
    <message>
        <source>flash-windows</source>
        <translation>フラッシュカードの領域</translation>
    </message>
    <message>
        <source>split</source>
        <translation>分割</translation>
    </message>
    <message>
        <source>banked</source>
        <translation>バンク</translation>
    </message>
    <message>
        <source>linear</source>
        <translation>リニア</translation>
    </message>
</context>
<context>
    <name>Dats</name>
    <message>
        <source>good</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>verified</source>
        <translation>照合済み</translation>
    </message>
    <message>
        <source>baddump</source>
        <translation>不良な吸い出しデータ</translation>
    </message>
    <message>
        <source>nodump</source>
        <translation>吸い出しデータなし</translation>
    </message>
    <message>
        <source>the list has a good dump of %1</source>
        <translation>内蔵リストには %1 の正常な吸い出しデータがあります</translation>
    </message>
    <message>
        <source>the list names %1 but its SHA-1 differs</source>
        <translation>内蔵リストは %1 と判定しますが、SHA-1 が異なります</translation>
    </message>
    <message>
        <source>a good dump of %1</source>
        <translation>%1 の正常な吸い出しデータ</translation>
    </message>
    <message>
        <source>%1 but its other checksums differ</source>
        <translation>%1（ただしほかのチェックサムが異なります）</translation>
    </message>
    <message>
        <source>a %1 of %2</source>
        <translation>%2（%1）</translation>
    </message>
    <message>
        <source>%1; &quot;%2&quot; has %3</source>
        <translation>%1。「%2」では %3 です</translation>
    </message>
    <message>
        <source>%1, %2, bit-reversed</source>
        <translation>%1、%2、ビット反転</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>is larger than the %1 bytes a DAT is read up to</source>
        <translation>DAT を読み込める上限の %1 バイトを超えています</translation>
    </message>
    <message>
        <source> (XML: %1 at line %2)</source>
        <translation>（XML：%1、%2 行目）</translation>
    </message>
    <message>
        <source>not a DAT: its first element is &lt;%1&gt;, not &lt;datafile&gt;</source>
        <translation>DAT ではありません：最初の要素が &lt;datafile&gt; ではなく &lt;%1&gt; です</translation>
    </message>
    <message>
        <source>declares XML entities, which a DAT has no use for</source>
        <translation>DAT には不要な XML エンティティを宣言しています</translation>
    </message>
    <message>
        <source>is damaged</source>
        <translation>壊れています</translation>
    </message>
    <message>
        <source>is not a DAT; only Logiqx XML and clrmamepro DATs are read</source>
        <translation>DAT ではありません。読み込めるのは Logiqx XML と clrmamepro の DAT のみです</translation>
    </message>
    <message>
        <source>is damaged (clrmamepro: %1)</source>
        <translation>壊れています（clrmamepro：%1）</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>no data folder to keep DATs in</source>
        <translation>DAT を保存するデータフォルダーがありません</translation>
    </message>
    <message>
        <source>%1: no such file</source>
        <translation>%1：ファイルがありません</translation>
    </message>
    <message>
        <source>%1: the DAT has no entry with a size up to 8 MiB and a CRC32 or SHA-1, so no card could match it</source>
        <translation>%1：この DAT には 8 MiB 以下のサイズで CRC32 または SHA-1 を持つエントリがないため、どのカードとも一致しません</translation>
    </message>
    <message>
        <source>%1: the DATs file is damaged or not ours; remove it first</source>
        <translation>%1：DAT の保存ファイルが壊れているか、このプログラムのものではありません。先に削除してください</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>%1, %2 bytes</source>
        <translation>%1、%2 バイト</translation>
    </message>
    <message>
        <source>USA</source>
        <translation>アメリカ</translation>
    </message>
    <message>
        <source>Japan, SuperGrafx</source>
        <translation>日本、SuperGrafx</translation>
    </message>
    <message>
        <source>Japan</source>
        <translation>日本</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>%1KB</source>
        <translation>%1KB</translation>
    </message>
    <message>
        <source>%1s</source>
        <translation>%1 秒</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>Information</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>Please set input path.</source>
        <translation>入力パスを設定してください。</translation>
    </message>
    <message>
        <source>Not enough memory to build the MultiROM image.</source>
        <translation>メモリが足りないため、マルチROMのイメージを作成できません。</translation>
    </message>
    <message>
        <source>Not yet.</source>
        <translation>まだ対応していません。</translation>
    </message>
    <message>
        <source>Please set input/ouput path.</source>
        <translation>入力パスと出力パスを設定してください。</translation>
    </message>
    <message>
        <source>The ROM file is %1 bytes (%2 without its 512-byte header), more than the %3 bytes (%4) Mirror ROM lays out; nothing was converted.</source>
        <translation>ROM ファイルは %1 バイト（512 バイトのヘッダーを除くと %2）で、ROMをミラーで配置できる %3 バイト（%4）を超えています。何も変換しませんでした。</translation>
    </message>
    <message>
        <source>The ROM file is %1 bytes, more than the %3 bytes (%4) Mirror ROM lays out; nothing was converted.</source>
        <translation>ROM ファイルは %1 バイトで、ROMをミラーで配置できる %3 バイト（%4）を超えています。何も変換しませんでした。</translation>
    </message>
    <message>
        <source>The ROM file is %1 bytes (%2 without its 512-byte header), more than the %3 bytes (%4) a conversion takes; nothing was converted.</source>
        <translation>ROM ファイルは %1 バイト（512 バイトのヘッダーを除くと %2）で、変換できる %3 バイト（%4）を超えています。何も変換しませんでした。</translation>
    </message>
    <message>
        <source>The ROM file is %1 bytes, more than the %3 bytes (%4) a conversion takes; nothing was converted.</source>
        <translation>ROM ファイルは %1 バイトで、変換できる %3 バイト（%4）を超えています。何も変換しませんでした。</translation>
    </message>
    <message>
        <source>Open ROM error.</source>
        <translation>ROM を開けませんでした。</translation>
    </message>
    <message>
        <source>Read ROM error.</source>
        <translation>ROM を読み込めませんでした。</translation>
    </message>
    <message>
        <source>The ROM is empty after its 512-byte header.</source>
        <translation>この ROM は 512 バイトのヘッダーの後が空です。</translation>
    </message>
    <message>
        <source>Open File error.. %1 %2; nothing was written.</source>
        <translation>ファイルを開けませんでした：%1 %2。何も書き込みませんでした。</translation>
    </message>
    <message>
        <source>The output file %1 is one of the input files; nothing was written.</source>
        <translation>出力ファイル %1 は入力ファイルの一つです。何も書き込みませんでした。</translation>
    </message>
    <message>
        <source>Write ROM error; the output file was not changed.</source>
        <translation>ROM を書き込めませんでした。出力ファイルは変更されていません。</translation>
    </message>
    <message>
        <source>Open File error..</source>
        <translation>ファイルを開けませんでした。</translation>
    </message>
</context>
<context>
    <name>About</name>
    <message>
        <source>Version %1. Quelpa is free software, released under the MIT licence.</source>
        <translation>バージョン %1。Quelpa は MIT ライセンスで公開されているフリーソフトウェアです。</translation>
    </message>
</context>
</TS>
