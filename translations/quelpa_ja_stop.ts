<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>DumpThread</name>
    <message>
        <source>Stopped: the card was not saved; the file was left as it was.</source>
        <translation>停止しました：カードは保存されていません。ファイルは元のままです。</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>its current firmware is not known (no reader/writer was found).</source>
        <translation>現在のファームウェアは不明です（リーダーが見つかりません）。</translation>
    </message>
    <message>
        <source>it has firmware version %1 now (%2).</source>
        <translation>現在のファームウェアはバージョン %1 です（%2）。</translation>
    </message>
    <message>
        <source>its firmware version is not known (%1).</source>
        <translation>ファームウェアのバージョンは不明です（%1）。</translation>
    </message>
    <message>
        <source>This writes firmware version %1, the one this program carries, into the reader/writer; %2

Keep the reader/writer plugged in and the program open until the update has ended: it cannot be stopped. Update the firmware now?</source>
        <translation>本ソフトウェアに同梱のファームウェア（バージョン %1）をリーダーに書き込みます。%2

アップデートが終わるまで、リーダーを接続したまま本ソフトウェアを閉じないでください。途中で停止することはできません。今すぐファームウェアをアップデートしますか？</translation>
    </message>
    <message>
        <source>Update firmware</source>
        <translation>ファームウェアのアップデート</translation>
    </message>
    <message>
        <source>Stop is off during the firmware update: a reader/writer stopped halfway would be left without a working firmware.</source>
        <translation>ファームウェアのアップデート中は「停止」を使えません。途中で止めると、リーダーのファームウェアが動作しない状態になります。</translation>
    </message>
</context>
</TS>
