<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>RomTools</name>
    <message>
        <source>PC Engine form</source>
        <translation>PC エンジン形式</translation>
    </message>
    <message>
        <source>TurboGrafx-16 form</source>
        <translation>TurboGrafx-16 形式</translation>
    </message>
    <message>
        <source>unknown form</source>
        <translation>不明な形式</translation>
    </message>
    <message>
        <source>, 512-byte header stripped</source>
        <translation>、512 バイトのヘッダーを除去</translation>
    </message>
    <message>
        <source>, no header</source>
        <translation>、ヘッダーなし</translation>
    </message>
    <message>
        <source>, mirrored</source>
        <translation>、ミラー済み</translation>
    </message>
    <message>
        <source>, no region check found</source>
        <translation>、リージョンチェックなし</translation>
    </message>
    <message>
        <source>, region check patched at %1 place</source>
        <translation>、リージョンチェックを %1 か所修正</translation>
    </message>
    <message>
        <source>, region check patched at %1 places</source>
        <translation>、リージョンチェックを %1 か所修正</translation>
    </message>
    <message>
        <source>%1 (%2 bytes, %3) -&gt; %4 (%5 bytes, %6%7)</source>
        <translation>%1（%2 バイト、%3）-&gt; %4（%5 バイト、%6%7）</translation>
    </message>
    <message>
        <source>Nothing converted: the byte form of %1 is unknown (no reset vector in its first 8 KiB); no file was written.</source>
        <translation>変換していません：%1 のバイト形式が不明です（先頭 8 KiB にリセットベクタがありません）。ファイルは書き出していません。</translation>
    </message>
    <message>
        <source>is a symbolic link that leads to no file</source>
        <translation>はどのファイルも指さないシンボリックリンクです</translation>
    </message>
    <message>
        <source>is gone</source>
        <translation>はもうありません</translation>
    </message>
    <message>
        <source>is a folder, not a file</source>
        <translation>はフォルダーで、ファイルではありません</translation>
    </message>
    <message>
        <source>is a device, not a regular file</source>
        <translation>はデバイスで、通常のファイルではありません</translation>
    </message>
    <message>
        <source>is a FIFO, not a regular file</source>
        <translation>は FIFO で、通常のファイルではありません</translation>
    </message>
    <message>
        <source>is a socket, not a regular file</source>
        <translation>はソケットで、通常のファイルではありません</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>は通常のファイルではありません</translation>
    </message>
    <message>
        <source>is not a game image: its name does not end in .pce</source>
        <translation>はゲームのイメージではありません：名前が .pce で終わっていません</translation>
    </message>
    <message>
        <source>cannot be read or is empty</source>
        <translation>は読めないか、空です</translation>
    </message>
    <message>
        <source>holds only a 512-byte header</source>
        <translation>は 512 バイトのヘッダーだけです</translation>
    </message>
    <message>
        <source>is %1 bytes (%2 without its 512-byte header), less than the 8192 bytes of a card image&apos;s smallest part</source>
        <translation>は %1 バイト（512 バイトのヘッダーを除くと %2 バイト）で、カードイメージの最小単位 8192 バイトに足りません</translation>
    </message>
    <message>
        <source>is %1 bytes, less than the 8192 bytes of a card image&apos;s smallest part</source>
        <translation>は %1 バイトで、カードイメージの最小単位 8192 バイトに足りません</translation>
    </message>
    <message>
        <source>is not a card image: no reset vector in its first 8 KiB</source>
        <translation>はカードイメージではありません：先頭 8 KiB にリセットベクタがありません</translation>
    </message>
    <message>
        <source>is %1 bytes (%2 without its 512-byte header), more than the 2621440 bytes (2.5 MiB) a game of a multi-game image holds</source>
        <translation>は %1 バイト（512 バイトのヘッダーを除くと %2 バイト）で、マルチROM の 1 ゲームに収まる 2621440 バイト（2.5 MiB）を超えています</translation>
    </message>
    <message>
        <source>is %1 bytes, more than the 2621440 bytes (2.5 MiB) a game of a multi-game image holds</source>
        <translation>は %1 バイトで、マルチROM の 1 ゲームに収まる 2621440 バイト（2.5 MiB）を超えています</translation>
    </message>
    <message>
        <source>did not fit into 8 MiB</source>
        <translation>は 8 MiB に収まりませんでした</translation>
    </message>
    <message>
        <source>is %1 bytes, more than the 131072 bytes (128 KiB) the menu area holds; the built-in menu is used</source>
        <translation>は %1 バイトで、メニュー領域の 131072 バイト（128 KiB）を超えています。内蔵メニューを使います</translation>
    </message>
    <message>
        <source>%1 -&gt; %2 (%3 bytes, %4, menu: %5)</source>
        <translation>%1 -&gt; %2（%3 バイト、%4、メニュー：%5）</translation>
    </message>
    <message>
        <source>built-in</source>
        <translation>内蔵</translation>
    </message>
    <message>
        <source>no games: the image holds only the menu</source>
        <translation>ゲームなし：イメージにはメニューだけが入っています</translation>
    </message>
    <message>
        <source>%1. %2, %3 KiB</source>
        <translation>%1. %2、%3 KiB</translation>
    </message>
    <message>
        <source> (region check patched)</source>
        <translation>（リージョンチェック修正済み）</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>Games put in:</source>
        <translation>収録したゲーム：</translation>
    </message>
    <message>
        <source>Files left out:</source>
        <translation>収録しなかったファイル：</translation>
    </message>
    <message>
        <source>%1 exists. Replace it?</source>
        <translation>%1 はすでにあります。置き換えますか？</translation>
    </message>
    <message>
        <source>Replace file</source>
        <translation>ファイルの置き換え</translation>
    </message>
    <message>
        <source>Conversion OK.</source>
        <translation>変換しました。</translation>
    </message>
</context>
</TS>
