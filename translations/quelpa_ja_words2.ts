<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>UserFiles</name>
    <message>
        <source>another program</source>
        <translation>別のプログラム</translation>
    </message>
    <message>
        <source>another program (%1)</source>
        <translation>別のプログラム（%1）</translation>
    </message>
    <message>
        <source>another program (%1, process %2)</source>
        <translation>別のプログラム（%1、プロセス %2）</translation>
    </message>
    <message>
        <source>%1: cannot be locked for the change (%2); nothing was changed</source>
        <translation>%1：変更のためにロックできません（%2）。何も変更されていません</translation>
    </message>
    <message>
        <source>%1: %2 is changing it; nothing was changed, try again</source>
        <translation>%1：%2 が変更中です。何も変更されていません。もう一度お試しください</translation>
    </message>
</context>
<context>
    <name>Dats</name>
    <message>
        <source>holds more than %1 entries</source>
        <translation>%1 を超えるエントリを含んでいます</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>ファイルがありません</translation>
    </message>
    <message>
        <source>is a folder, not a file</source>
        <translation>ファイルではなくフォルダーです</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>読み込めません</translation>
    </message>
    <message>
        <source>changed while it was read</source>
        <translation>読み込み中に変更されました</translation>
    </message>
    <message>
        <source>is larger than the %1 bytes the DATs file is read up to</source>
        <translation>DAT の保存ファイルの読み込み上限 %1 バイトを超えています</translation>
    </message>
    <message>
        <source>cannot be read: out of memory</source>
        <translation>読み込めません：メモリが不足しています</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>メモリ不足</translation>
    </message>
    <message>
        <source>syntax error</source>
        <translation>構文エラー</translation>
    </message>
    <message>
        <source>no element found</source>
        <translation>要素がありません</translation>
    </message>
    <message>
        <source>not well-formed (invalid token)</source>
        <translation>整形式ではありません（無効なトークン）</translation>
    </message>
    <message>
        <source>unclosed token</source>
        <translation>閉じられていないトークン</translation>
    </message>
    <message>
        <source>partial character</source>
        <translation>不完全な文字</translation>
    </message>
    <message>
        <source>mismatched tag</source>
        <translation>タグが対応していません</translation>
    </message>
    <message>
        <source>duplicate attribute</source>
        <translation>属性が重複しています</translation>
    </message>
    <message>
        <source>junk after document element</source>
        <translation>文書要素の後に余分な内容があります</translation>
    </message>
    <message>
        <source>undefined entity</source>
        <translation>未定義の実体</translation>
    </message>
    <message>
        <source>reference to invalid character number</source>
        <translation>無効な文字番号への参照</translation>
    </message>
    <message>
        <source>XML or text declaration not at start of entity</source>
        <translation>XML 宣言またはテキスト宣言が実体の先頭にありません</translation>
    </message>
    <message>
        <source>unknown encoding</source>
        <translation>不明なエンコーディング</translation>
    </message>
    <message>
        <source>encoding specified in XML declaration is incorrect</source>
        <translation>XML 宣言で指定されたエンコーディングが正しくありません</translation>
    </message>
    <message>
        <source>unclosed CDATA section</source>
        <translation>閉じられていない CDATA セクション</translation>
    </message>
    <message>
        <source>XML declaration not well-formed</source>
        <translation>XML 宣言が整形式ではありません</translation>
    </message>
    <message>
        <source>the XML is not well-formed</source>
        <translation>XML が整形式ではありません</translation>
    </message>
    <message>
        <source>a quoted text is not closed at line %1</source>
        <translation>%1 行目の引用符で囲まれたテキストが閉じられていません</translation>
    </message>
    <message>
        <source>a "(" outside any block at line %1</source>
        <translation>%1 行目のブロックの外に「(」があります</translation>
    </message>
    <message>
        <source>a ")" outside any block at line %1</source>
        <translation>%1 行目のブロックの外に「)」があります</translation>
    </message>
    <message>
        <source>a word where a block should start at line %1</source>
        <translation>%1 行目のブロックが始まるべき位置に単語があります</translation>
    </message>
    <message>
        <source>blocks nested deeper than %1 at line %2</source>
        <translation>%2 行目でブロックが %1 段より深く入れ子になっています</translation>
    </message>
    <message>
        <source>the block opened at line %1 is not closed</source>
        <translation>%1 行目で始まったブロックが閉じられていません</translation>
    </message>
    <message>
        <source>holds more than %1 games</source>
        <translation>%1 を超えるゲームを含んでいます</translation>
    </message>
    <message>
        <source>binary data at line %1</source>
        <translation>%1 行目にバイナリデータがあります</translation>
    </message>
    <message>
        <source>bytes that are not UTF-8 at line %1</source>
        <translation>%1 行目に UTF-8 ではないバイトがあります</translation>
    </message>
    <message>
        <source>cannot be read as a .zip</source>
        <translation>.zip として読み込めません</translation>
    </message>
    <message>
        <source>is not a usable .zip</source>
        <translation>使用できる .zip ではありません</translation>
    </message>
    <message>
        <source>is a .zip with no file in it</source>
        <translation>ファイルが入っていない .zip です</translation>
    </message>
    <message>
        <source>is a .zip with %1 DATs in it; unpack the one to import</source>
        <translation>%1 個の DAT が入った .zip です。インポートするものを展開してください</translation>
    </message>
    <message>
        <source>is a .zip whose DAT cannot be read</source>
        <translation>中の DAT を読み込めない .zip です</translation>
    </message>
    <message>
        <source>holds a DAT of %1 bytes, more than the %2 a DAT is read up to</source>
        <translation>%1 バイトの DAT を含んでおり、DAT の読み込み上限 %2 を超えています</translation>
    </message>
    <message>
        <source>is a .zip whose DAT cannot be unpacked</source>
        <translation>中の DAT を展開できない .zip です</translation>
    </message>
    <message>
        <source>is a .zip whose DAT is damaged</source>
        <translation>中の DAT が壊れている .zip です</translation>
    </message>
    <message>
        <source>is a .zip whose DAT is larger than it says</source>
        <translation>中の DAT が記載されたサイズより大きい .zip です</translation>
    </message>
    <message>
        <source>%1: the DATs would take %2 bytes, more than the %3 bytes the DATs file is read up to; nothing was changed (remove DATs you no longer need first)</source>
        <translation>%1：DAT が %2 バイトになり、DAT の保存ファイルの読み込み上限 %3 バイトを超えます。何も変更されていません（不要になった DAT を先に削除してください）</translation>
    </message>
    <message>
        <source>%1: cannot be written; nothing was changed</source>
        <translation>%1：書き込めません。何も変更されていません</translation>
    </message>
    <message>
        <source>no imported DAT is called "%1"</source>
        <translation>「%1」という名前のインポート済み DAT はありません</translation>
    </message>
    <message>
        <source>%1: the DATs file is damaged or not ours; remove the file itself</source>
        <translation>%1：DAT の保存ファイルが壊れているか、このプログラムのものではありません。ファイルそのものを削除してください</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>is a directory</source>
        <translation>はフォルダーです</translation>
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
        <source>is a symbolic link that leads to no file</source>
        <translation>はどのファイルも指していないシンボリックリンクです</translation>
    </message>
    <message>
        <source>cannot be written</source>
        <translation>には書き込めません</translation>
    </message>
</context>
</TS>
