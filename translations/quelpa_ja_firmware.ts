<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>UpFWThread</name>
    <message>
        <source>Start Update firmware.</source>
        <translation>ファームウェアのアップデートを開始します。</translation>
    </message>
    <message>
        <source>Can not found device Driver.</source>
        <translation>デバイスのドライブが見つかりません。</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>デバイス：</translation>
    </message>
    <message>
        <source>Device not need update firmware.</source>
        <translation>このデバイスはファームウェアのアップデートが不要です。</translation>
    </message>
    <message>
        <source>Device not support.</source>
        <translation>このデバイスには対応していません。</translation>
    </message>
    <message>
        <source>The device key could not be read; the firmware was not changed.</source>
        <translation>デバイスキーを読み込めませんでした。ファームウェアは変更されていません。</translation>
    </message>
    <message>
        <source>Bootloader not support</source>
        <translation>このブートローダーには対応していません</translation>
    </message>
    <message>
        <source>Try reboot to bootloader please wait....</source>
        <translation>ブートローダーへの再起動を試みています。お待ちください....</translation>
    </message>
    <message>
        <source>System reboot, please wait 5 s....</source>
        <translation>再起動しています。5秒お待ちください....</translation>
    </message>
    <message>
        <source>System reboot....</source>
        <translation>再起動しています....</translation>
    </message>
    <message>
        <source>Start update firmware.</source>
        <translation>ファームウェアの更新を開始します。</translation>
    </message>
    <message>
        <source>Waiting for the device to come back (up to 30 s)...</source>
        <translation>デバイスの再接続を待っています（最大30秒）...</translation>
    </message>
    <message>
        <source>Update init error.</source>
        <translation>アップデートの初期化エラーです。</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>アップデート中...</translation>
    </message>
    <message>
        <source>Error Write Firmware: </source>
        <translation>ファームウェア書き込みエラー：</translation>
    </message>
    <message>
        <source>Upgrade firmware failed!</source>
        <translation>ファームウェアのアップデートに失敗しました！</translation>
    </message>
    <message>
        <source>Update success for bank: </source>
        <translation>バンクの更新に成功しました：</translation>
    </message>
    <message>
        <source>Update firmware successful.</source>
        <translation>ファームウェアのアップデートが完了しました。</translation>
    </message>
</context>
</TS>
