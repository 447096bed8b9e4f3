<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>FlashThread</name>
    <message>
        <source>The kept erase times could not be read; the datasheet&apos;s figures are used, and the file is replaced after this erase: </source>
        <translation>保存された消去時間を読めませんでした。データシートの値を使い、この消去の後でファイルを作り直します：</translation>
    </message>
    <message>
        <source>by this chip&apos;s times</source>
        <translation>このチップの実測時間による</translation>
    </message>
    <message>
        <source>by this chip&apos;s times and datasheet figures</source>
        <translation>このチップの実測時間とデータシートの値による</translation>
    </message>
    <message>
        <source>by datasheet figures</source>
        <translation>データシートの値による</translation>
    </message>
    <message>
        <source>One chip erase, about %1 s, instead of %2 sector erases, about %3 s, %4. The card reads empty past the image: nothing there is lost.</source>
        <translation>チップ一括消去を 1 回（約 %1 秒）行い、%2 セクタの個別消去（約 %3 秒）は行いません（%4）。カードはイメージより後ろが空なので、失われるデータはありません。</translation>
    </message>
    <message>
        <source>%1 sector erases, about %2 s, and not one chip erase, about %3 s, %4: a chip erase would also clear the data past the image.</source>
        <translation>%1 セクタを個別に消去します（約 %2 秒）。チップ一括消去（約 %3 秒、%4）はイメージより後ろのデータも消してしまうため行いません。</translation>
    </message>
    <message>
        <source>%1 sector erases, about %2 s, instead of one chip erase, about %3 s, %4.</source>
        <translation>%1 セクタを個別に消去します（約 %2 秒）。チップ一括消去 1 回（約 %3 秒）より短くなります（%4）。</translation>
    </message>
</context>
</TS>
