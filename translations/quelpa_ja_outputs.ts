<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>DumpThread</name>
    <message>
        <source>Can not write the dump report: </source>
        <translation>吸い出しレポートを書き込めません：</translation>
    </message>
    <message>
        <source>The dump report would replace the image; choose another report file than: </source>
        <translation>吸い出しレポートがイメージを上書きしてしまいます。次以外のレポートファイルを選んでください：</translation>
    </message>
    <message>
        <source>The dump report would replace the image; no file was written. Choose another report file than: </source>
        <translation>吸い出しレポートがイメージを上書きしてしまうため、ファイルは書き込まれていません。次以外のレポートファイルを選んでください：</translation>
    </message>
    <message>
        <source>The image was saved as: </source>
        <translation>イメージの保存先：</translation>
    </message>
    <message>
        <source>The dump report could not be written: </source>
        <translation>吸い出しレポートを書き込めませんでした：</translation>
    </message>
</context>
<context>
    <name>FlashThread</name>
    <message>
        <source>The whole chip was erased: every sector of the card, not only those of the image.</source>
        <translation>チップ全体を消去しました：イメージの分だけでなく、カードの全セクタを消去しています。</translation>
    </message>
</context>
</TS>
