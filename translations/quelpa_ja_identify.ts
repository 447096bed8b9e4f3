<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Gui</name>
    <message>
        <source>The learned-cards file is damaged or not ours and is not used: </source>
        <translation>学習済みカードのファイルが破損しているか本ソフトウェアのものではないため、使用しません：</translation>
    </message>
    <message>
        <source>Named from the learned table: from the first 8 KiB of a card read whole before; not checked whole this time.</source>
        <translation>学習済みテーブルから判別：以前に全体を読み込んだカードの先頭 8 KiB によるものです。今回は全体を照合していません。</translation>
    </message>
    <message>
        <source>The flash card is empty (erased).</source>
        <translation>フラッシュカードは空です（消去済み）。</translation>
    </message>
    <message>
        <source>The card starts with the built-in menu program; its game list is shown for V3 cards only.</source>
        <translation>カードの先頭は内蔵メニュープログラムです。ゲーム一覧はV3カードでのみ表示されます。</translation>
    </message>
    <message>
        <source>Reading the whole card to identify it by its contents...</source>
        <translation>内容から判別するため、カード全体を読み込んでいます...</translation>
    </message>
    <message>
        <source>Stopped: the card was not identified.</source>
        <translation>停止しました：カードは判別されていません。</translation>
    </message>
    <message>
        <source>Reading the card failed (was the device unplugged?).</source>
        <translation>カードの読み込みに失敗しました（デバイスが抜かれましたか？）。</translation>
    </message>
    <message>
        <source>Not in the card list: </source>
        <translation>カードリストにありません：</translation>
    </message>
    <message>
        <source>Recognised by its whole contents; the SHA-1 agrees: </source>
        <translation>内容全体から判別しました。SHA-1も一致しています：</translation>
    </message>
    <message>
        <source>Recognised by its whole contents (CRC32), but the SHA-1 differs from the list&apos;s: </source>
        <translation>内容全体（CRC32）から判別しましたが、SHA-1がリストと異なります：</translation>
    </message>
    <message>
        <source>Learned: the next Info names this card without reading it whole.</source>
        <translation>学習しました：次回の「情報」では、全体を読み込まずにこのカードを判別します。</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>Learned: the next Info names this card without reading it whole.</source>
        <translation>学習しました：次回の「情報」では、全体を読み込まずにこのカードを判別します。</translation>
    </message>
</context>
</TS>
