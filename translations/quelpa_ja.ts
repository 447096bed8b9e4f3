<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>About</name>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>Varnok Series</source>
        <translation>Varnok シリーズ</translation>
    </message>
    <message>
        <source>Quelpa</source>
        <translation>Quelpa</translation>
    </message>
    <message>
        <source>Web site: </source>
        <translation>Webサイト：</translation>
    </message>
    <message>
        <source>This program and device, called set, enables to:
- make game backups from owned cartridges and play them on PC,
- test written by yourself games directly on console 
  (rewritable cartridge required).
</source>
        <translation>本ソフトウェアとデバイス（合わせてセット）で、次のことができます：
- 所有しているカードのゲームをバックアップし、PCで遊ぶ
- 自作のゲームを実機で直接テストする
  （書き換え可能なカードが必要です）
</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>Quelpa 2.0 build - </source>
        <translation>Quelpa 2.0 ビルド - </translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>Dump</source>
        <translation>吸い出し</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>書き込み</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>ツール</translation>
    </message>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>アップデート</translation>
    </message>
    <message>
        <source>Get ROM File.</source>
        <translation>ROMファイルを選択</translation>
    </message>
    <message>
        <source>PC-Engine HuCard Roms (*.pce)</source>
        <translation>PC-Engine HuCARD ROM (*.pce)</translation>
    </message>
    <message>
        <source>ROM File.</source>
        <translation>ROMファイル</translation>
    </message>
    <message>
        <source>Press &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;Info&lt;/strong&gt;&lt;/span&gt;  to show cartridge info !</source>
        <translation>&lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;情報&lt;/strong&gt;&lt;/span&gt; を押すと、カードの情報を表示します。</translation>
    </message>
    <message>
        <source>Press &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;Dump&lt;/strong&gt;&lt;/span&gt;  to dump cartridge rom !</source>
        <translation>&lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;吸い出し&lt;/strong&gt;&lt;/span&gt; を押すと、カードのROMを吸い出します。</translation>
    </message>
    <message>
        <source>Press &lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;Flash&lt;/strong&gt;&lt;/span&gt;  to flash cartridge !</source>
        <translation>&lt;span style=&quot;color:#FFE500;&quot;&gt;&lt;strong&gt;書き込み&lt;/strong&gt;&lt;/span&gt; を押すと、カードに書き込みます。</translation>
    </message>
    <message>
        <source>&gt;Failure!</source>
        <translation>&gt;失敗しました！</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功しました！</translation>
    </message>
    <message>
        <source>A reader/writer is in its boot loader: </source>
        <translation>リーダーがブートローダーモードです：</translation>
    </message>
    <message>
        <source>A firmware update did not finish; run Update to finish it, then the reader/writer works again.</source>
        <translation>ファームウェアの更新が完了していません。「アップデート」を実行して完了させると、リーダーは再び使えるようになります。</translation>
    </message>
    <message>
        <source>The flash chip is busy (an erase or write is still running); try Info again in a moment.</source>
        <translation>フラッシュチップが処理中です（消去または書き込みを実行中）。しばらくしてから「情報」をもう一度お試しください。</translation>
    </message>
    <message>
        <source>Can not read the card: the report above may be wrong.</source>
        <translation>カードを読み込めません。上の情報は正しくない可能性があります。</translation>
    </message>
    <message>
        <source>No card answers: the reader reads only erased bytes. Is a card inserted?</source>
        <translation>カードが応答しません。リーダーは消去済みのバイトしか読み取れません。カードは挿さっていますか？</translation>
    </message>
    <message>
        <source>Named by your DAT, a good dump: </source>
        <translation>ユーザーDATで判別、正常な吸い出しデータです：</translation>
    </message>
    <message>
        <source>Named by your DAT, which does not call it a good dump: </source>
        <translation>ユーザーDATで判別しましたが、そのDATでは正常な吸い出しデータとされていません：</translation>
    </message>
    <message>
        <source>The size and CRC32 of an entry of your DAT, but its other checksums differ: </source>
        <translation>ユーザーDATのエントリとサイズ・CRC32は一致しますが、他のチェックサムが異なります：</translation>
    </message>
    <message>
        <source>The built-in list and your DAT disagree about this card: </source>
        <translation>このカードについて、内蔵リストとユーザーDATの判定が一致しません：</translation>
    </message>
    <message>
        <source>The DATs file is damaged or not ours and is not used: </source>
        <translation>DATファイルが破損しているか本ソフトウェアのものではないため、使用しません：</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>Can not send commands to the device; the card was not read.</source>
        <translation>デバイスにコマンドを送れません。カードは読み込まれていません。</translation>
    </message>
    <message>
        <source>The flash chip stayed busy for 100 seconds; the card was not read. Take it out, put it back and try again.</source>
        <translation>フラッシュチップが100秒間処理中のままでした。カードは読み込まれていません。カードを抜き差ししてから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>No card answers: the reader reads only erased bytes (an empty slot or an erased flash card). No file was written.</source>
        <translation>カードが応答しません。リーダーは消去済みのバイトしか読み取れません（スロットが空か、消去済みのフラッシュカードです）。ファイルは書き込まれていません。</translation>
    </message>
    <message>
        <source>The first block names a card of the list, but the whole card does not match its known dump (a translation or a hack keeps the first block), so its size is not taken from the list: </source>
        <translation>先頭ブロックはリストのカードを示していますが、カード全体がその既知の吸い出しデータと一致しません（翻訳版や改造版は先頭ブロックが元のままです）。そのため、サイズはリストから取りません：</translation>
    </message>
    <message>
        <source>The card is not in the card table; it carries the 2.5 MiB banked mark, so it is saved whole with its banks (bytes): </source>
        <translation>カードはカードテーブルにありません。2.5 MiB のバンク構成の印があるため、バンクごと全体を保存します（バイト）：</translation>
    </message>
    <message>
        <source>Size: that of the good dump in your DAT that the data match.</source>
        <translation>サイズ：データが一致した、ユーザーDATの正常な吸い出しデータのサイズです。</translation>
    </message>
    <message>
        <source>Verified: a good dump in your DAT: </source>
        <translation>照合済み：ユーザーDATの正常な吸い出しデータです：</translation>
    </message>
    <message>
        <source>Named by your DAT, which does not call it a good dump: </source>
        <translation>ユーザーDATで判別しましたが、そのDATでは正常な吸い出しデータとされていません：</translation>
    </message>
    <message>
        <source>Not a good dump by your DAT: the size and CRC32 are those of its entry, but its other checksums differ: </source>
        <translation>ユーザーDATでは正常な吸い出しデータではありません。サイズとCRC32はそのエントリと一致しますが、他のチェックサムが異なります：</translation>
    </message>
    <message>
        <source>The built-in list and your DAT disagree about this card: </source>
        <translation>このカードについて、内蔵リストとユーザーDATの判定が一致しません：</translation>
    </message>
    <message>
        <source>The DATs file is damaged or not ours and is not used: </source>
        <translation>DATファイルが破損しているか本ソフトウェアのものではないため、使用しません：</translation>
    </message>
    <message>
        <source>The card is not in the card table; its data match a good dump in your DAT of this size, which is saved (bytes): </source>
        <translation>カードはカードテーブルにありません。データがユーザーDATにあるこのサイズの正常な吸い出しデータと一致したため、このサイズで保存します（バイト）：</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>The device went away (the card can no longer be read); the card is not completely erased.</source>
        <translation>デバイスが切断されました（カードを読み込めなくなりました）。カードは完全には消去されていません。</translation>
    </message>
    <message>
        <source>The flash chip is still busy (an erase that was stopped goes on); waiting for it...</source>
        <translation>フラッシュチップはまだ処理中です（停止した消去が続いています）。完了を待っています...</translation>
    </message>
    <message>
        <source>The image does not fit on the card; nothing was erased or written. The file </source>
        <translation>イメージがカードに収まりません。消去も書き込みも行っていません。ファイル </translation>
    </message>
    <message>
        <source>Verifying the card...</source>
        <translation>カードをベリファイしています...</translation>
    </message>
    <message>
        <source>Verify failed: the card could not be read back; it may not hold the image.</source>
        <translation>ベリファイ失敗：カードを読み戻せませんでした。イメージが書き込まれていない可能性があります。</translation>
    </message>
    <message>
        <source>Verify failed: the card differs from the image. First differing offset, bytes that differ: </source>
        <translation>ベリファイ失敗：カードの内容がイメージと異なります。最初に異なるオフセット、異なるバイト数：</translation>
    </message>
    <message>
        <source>Verified: the card matches the image.</source>
        <translation>ベリファイ成功：カードの内容はイメージと一致しています。</translation>
    </message>
    <message>
        <source>Not verified: the card was not read back.</source>
        <translation>未ベリファイ：カードを読み戻していません。</translation>
    </message>
    <message>
        <source>The card&apos;s chip holds less than the image: only the first part will be written, and the card cannot run the game. Bytes written, bytes in the image: </source>
        <translation>カードのチップ容量がイメージより小さいため、先頭部分だけを書き込みます。このカードではゲームを実行できません。書き込むバイト数、イメージのバイト数：</translation>
    </message>
    <message>
        <source>Verified: the card matches the part of the image that was written.</source>
        <translation>ベリファイ成功：カードの内容は、書き込んだイメージの部分と一致しています。</translation>
    </message>
    <message>
        <source>Not finished: only part of the image was written, as much as the card&apos;s chip holds. Bytes written, bytes in the image: </source>
        <translation>未完了：カードのチップに収まる分だけ、イメージの一部を書き込みました。書き込んだバイト数、イメージのバイト数：</translation>
    </message>
</context>
<context>
    <name>Reader</name>
    <message>
        <source>The reader/writer is in use by another program: </source>
        <translation>リーダーは別のプログラムが使用中です：</translation>
    </message>
    <message>
        <source>Nothing was sent to it; try again when that program has finished.</source>
        <translation>リーダーには何も送っていません。そのプログラムが終了してから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>Waiting for the reader/writer, in use by another program: </source>
        <translation>別のプログラムが使用中のリーダーを待っています：</translation>
    </message>
    <message>
        <source>The reader/writer could not be reserved for this run, so nothing was sent to it: </source>
        <translation>今回の操作のためにリーダーを確保できなかったため、何も送っていません：</translation>
    </message>
</context>
<context>
    <name>DatDialog</name>
    <message>
        <source>Your DATs</source>
        <translation>ユーザーDAT</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>バージョン</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>エントリ数</translation>
    </message>
    <message>
        <source>Import...</source>
        <translation>インポート...</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>There is no data folder to keep DATs in.</source>
        <translation>DATを保存するデータフォルダがありません。</translation>
    </message>
    <message>
        <source>Kept in %1. Cards are checked against these DATs after the built-in list.</source>
        <translation>%1 に保存されています。カードは内蔵リストの次に、これらのDATと照合されます。</translation>
    </message>
    <message>
        <source>The file is damaged (line %1) and is not used; importing is refused until it is removed.</source>
        <translation>ファイルが破損している（%1 行目）ため、使用しません。このファイルを削除するまでインポートできません。</translation>
    </message>
    <message>
        <source>The file is not a DATs file of Quelpa and is not used; importing is refused until it is removed.</source>
        <translation>このファイルはQuelpaのDATファイルではないため、使用しません。このファイルを削除するまでインポートできません。</translation>
    </message>
    <message>
        <source>No DAT imported yet.</source>
        <translation>DATはまだインポートされていません。</translation>
    </message>
    <message>
        <source>Import a DAT file</source>
        <translation>DATファイルをインポート</translation>
    </message>
    <message>
        <source>DAT files (*.dat *.xml *.zip);;All files (*)</source>
        <translation>DATファイル (*.dat *.xml *.zip);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Not imported: %1</source>
        <translation>インポートしませんでした：%1</translation>
    </message>
    <message>
        <source>&quot;%1&quot;</source>
        <translation>「%1」</translation>
    </message>
    <message>
        <source>&quot;%1&quot; version %2</source>
        <translation>「%1」バージョン %2</translation>
    </message>
    <message>
        <source>Replaced %1: %2 entries.</source>
        <translation>%1 を置き換えました：%2 エントリ。</translation>
    </message>
    <message>
        <source>Imported %1: %2 entries.</source>
        <translation>%1 をインポートしました：%2 エントリ。</translation>
    </message>
    <message>
        <source>%1 &quot;nodump&quot; entries left out: no dump of them exists to match.</source>
        <translation>「nodump」のエントリ %1 件を除外しました：照合できる吸い出しデータが存在しません。</translation>
    </message>
    <message>
        <source>%1 entries left out: no CRC32 or SHA-1, a checksum that is not hex, or no size up to 8 MiB.</source>
        <translation>%1 件のエントリを除外しました：CRC32もSHA-1もない、チェックサムが16進数でない、または 8 MiB 以下のサイズがありません。</translation>
    </message>
    <message>
        <source>Remove DAT</source>
        <translation>DATを削除</translation>
    </message>
    <message>
        <source>Remove &quot;%1&quot;? Cards are then no longer checked against it.</source>
        <translation>「%1」を削除しますか？ 以後、カードはこのDATと照合されなくなります。</translation>
    </message>
    <message>
        <source>Removed &quot;%1&quot;.</source>
        <translation>「%1」を削除しました。</translation>
    </message>
    <message>
        <source>Not removed: %1</source>
        <translation>削除しませんでした：%1</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Your DATs...</source>
        <translation>ユーザーDAT...</translation>
    </message>
    <message>
        <source>Import or remove the DAT files that cards are checked against.</source>
        <translation>カードの照合に使うDATファイルをインポート・削除します。</translation>
    </message>
</context>
</TS>
