<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Gui</name>
    <message>
        <source>No reader/writer was chosen; nothing was sent to any of them.</source>
        <translation>リーダーが選択されていないため、どのリーダーにも何も送っていません。</translation>
    </message>
    <message>
        <source>Reader/writer chosen for this run: </source>
        <translation>今回使用するリーダー：</translation>
    </message>
</context>
<context>
    <name>Reader</name>
    <message>
        <source>Reader/writer: </source>
        <translation>リーダー：</translation>
    </message>
    <message>
        <source>Several reader/writers are attached; nothing was sent to any of them. Choose one of them:</source>
        <translation>複数のリーダーが接続されているため、どれにも何も送っていません。いずれかを選んでください：</translation>
    </message>
    <message>
        <source>On the command line, name it with --device MOUNTPOINT.</source>
        <translation>コマンドラインでは --device マウントポイント で指定してください。</translation>
    </message>
    <message>
        <source>A reader/writer is attached at </source>
        <translation>リーダーの接続先：</translation>
    </message>
    <message>
        <source>This user may not read or write it (permission denied); use the account that mounted it, or mount it for this user.</source>
        <translation>このユーザーには読み書きの権限がありません（アクセス拒否）。マウントしたアカウントを使うか、このユーザーでマウントしてください。</translation>
    </message>
    <message>
        <source>That process has ended; a program it started still holds the reader/writer.</source>
        <translation>そのプロセスは終了していますが、そこから起動されたプログラムがまだリーダーを使用しています。</translation>
    </message>
</context>
<context>
    <name>ReaderDialog</name>
    <message>
        <source>Choose the reader/writer</source>
        <translation>リーダーの選択</translation>
    </message>
    <message>
        <source>Several reader/writers are attached. Which one should this run use? The choice is kept until the program ends.</source>
        <translation>複数のリーダーが接続されています。今回はどれを使いますか？ 選択はプログラムを終了するまで保持されます。</translation>
    </message>
    <message>
        <source> - this user may not use it</source>
        <translation> - このユーザーは使用できません</translation>
    </message>
</context>
<context>
    <name>UpFWThread</name>
    <message>
        <source>A reader/writer in its boot loader is in use by another program; it is left alone: </source>
        <translation>ブートローダーモードのリーダーを別のプログラムが使用中のため、そのままにします：</translation>
    </message>
    <message>
        <source>A reader/writer in its boot loader is not the one being updated; it is left alone: </source>
        <translation>ブートローダーモードのリーダーはアップデート対象ではないため、そのままにします：</translation>
    </message>
    <message>
        <source>The reader/writer came back at </source>
        <translation>リーダーの再接続先：</translation>
    </message>
</context>
</TS>
