// The language of the window: chosen from --language, the file next to the
// program, the Language menu's setting and the system; the program's texts and
// Qt's own in that language, drawn with a font that has their glyphs.

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QTextLayout>

#include "console.h"
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include "dialogs.h"
#include "gui.h"
#include "language_menu.h"
#include "startup.h"

// QTest::addColumn and QFETCH carry the values of a data row as metatypes. Qt 5, which this code
// still supports, needs these declarations for types it does not know itself.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(Language)

namespace {

// Gives the Chinese file for anything but Japanese, English included, so callers pass only the two
// translated languages.
QString qmFile(Language language) {
    return QStringLiteral(QUELPA_QM_DIR "/") +
           (language == Language::Japanese ? "quelpa_ja.qm" : "quelpa_chs.qm");
}

// Records the message boxes instead of showing them.
struct Messages : dialogs::Provider {
    // Texts in the order the boxes were asked for; icon and title are dropped.
    QStringList texts;
    // Returns at once, so an action triggered by a test does not wait in a modal box for a click.
    void message(QMessageBox::Icon, const QString&, const QString& text) override { texts << text; }
};

} // namespace

// QtTest runs initTestCase first and then the slots in the order they stand, each once per row of
// its _data function. They share one process: the installed translators, the QSettings paths and
// FC_LANG outlive a slot, so a slot that changes the translators or FC_LANG puts them back.
// styleAndNames stands last because it moves the settings to a folder that is deleted when it
// ends.
class TestTranslation : public QObject {
    Q_OBJECT
    QTemporaryDir settingsDir;

  private slots:
    // The settings of these tests go to a folder of their own, never to the
    // user's (on Windows an INI file, not the registry).
    void initTestCase() {
        QVERIFY(settingsDir.isValid());
        // A QSettings made without arguments then uses the INI format, the one whose path is
        // redirected next. Both calls must come before the first QSettings object, since setPath
        // does not affect existing ones.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }
    void englishWithoutTheFile() {
        QTemporaryDir dir;
        QTranslator translator;
        // The folder is empty, so the result is false and no translator has to be removed at the
        // end.
        QVERIFY(!installTranslation(*qApp, translator, dir.path()));
        Gui g;
        QCOMPARE(g.infoButton->text(), QString("Info"));
        QCOMPARE(g.stopButton->text(), QString("Stop"));
        QVERIFY(g.windowTitle().startsWith("Quelpa 2.0 build - "));
    }

    void chineseWithTheFile() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QUELPA_QM_FILE, dir.filePath("quelpa_chs.qm")));
        QTranslator translator;
        QVERIFY(installTranslation(*qApp, translator, dir.path()));
        {
            // The translator is installed before the window is built, and the block destroys the
            // window before the translator is removed, so the LanguageChange event of the removal
            // does not reach it.
            Gui g;
            QCOMPARE(g.infoButton->text(), QString::fromUtf8("信息"));
            QCOMPARE(g.flashButton->text(), QString::fromUtf8("烧录"));
            QVERIFY(g.windowTitle().startsWith(QString::fromUtf8("Quelpa 2.0 构建 - ")));
            QVERIFY(g.console->toPlainText().contains(QString::fromUtf8("显示卡带信息")));
        }
        qApp->removeTranslator(&translator);
    }

    void aFileThatDoesNotLoadLeavesEnglish() {
        QTemporaryDir dir;
        QFile bad(dir.filePath("quelpa_chs.qm"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a translation file");
        // Closing writes the buffered bytes to disk before the file is looked at.
        bad.close();
        QTranslator translator;
        // True means here that the file was found, not that it could be loaded. A text without a
        // translation falls back to its English source.
        QVERIFY(installTranslation(*qApp, translator, dir.path()));
        Gui g;
        QCOMPARE(g.infoButton->text(), QString("Info"));
        qApp->removeTranslator(&translator);
    }

    void simplifiedChineseLocales_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh_CN") << "zh_CN" << true;
        QTest::newRow("zh_SG") << "zh_SG" << true;
        // The script outweighs the territory: with Hans, Hong Kong counts as simplified, while
        // plain zh_HK two rows below does not.
        QTest::newRow("zh_Hans_HK") << "zh_Hans_HK" << true;
        QTest::newRow("zh_TW") << "zh_TW" << false;
        QTest::newRow("zh_HK") << "zh_HK" << false;
        QTest::newRow("en_US") << "en_US" << false;
        QTest::newRow("C") << "C" << false;
    }
    void simplifiedChineseLocales() {
        QFETCH(QString, locale);
        QFETCH(bool, chinese);
        QCOMPARE(isSimplifiedChinese(QLocale(locale)), chinese);
    }

    // The first four columns stand in order of precedence: the command line beats the file, the
    // file beats the setting, and the setting beats the system's list. An empty string means that
    // the source says nothing.
    void chooseLanguage_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("fileNextToProgram");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("chosen");
        // Preferred languages, best first. One language may appear in several spellings, from the
        // most exact to the plain code.
        const QStringList ja{"ja-JP", "ja"}, zh{"zh-Hans-CN", "zh-CN", "zh"}, en{"en-US", "en"};
        QTest::newRow("Japanese system") << "" << false << "" << ja << "ja";
        QTest::newRow("Chinese system") << "" << false << "" << zh << "zh_CN";
        QTest::newRow("zh_SG system") << "" << false << "" << QStringList{"zh-SG"} << "zh_CN";
        QTest::newRow("English system") << "" << false << "" << en << "en";
        QTest::newRow("C locale") << "" << false << "" << QStringList{"C"} << "en";
        QTest::newRow("no system list") << "" << false << "" << QStringList{} << "en";
        // Traditional Chinese is not served with the simplified texts: zh-TW is passed over and
        // the search goes on to ja. In the next row nothing follows zh-HK, so English remains.
        QTest::newRow("traditional Chinese, then Japanese")
            << "" << false << "" << QStringList{"zh-TW", "ja"} << "ja";
        QTest::newRow("traditional Chinese alone")
            << "" << false << "" << QStringList{"zh-HK"} << "en";
        QTest::newRow("French, then Japanese (LANGUAGE=fr:ja)")
            << "" << false << "" << QStringList{"fr-FR", "ja-JP"} << "ja";
        // English counts as a match and ends the search, so the ja behind it is not reached.
        // French, in the row before, has no translation and is skipped.
        QTest::newRow("English before Japanese")
            << "" << false << "" << QStringList{"en-GB", "ja"} << "en";
        QTest::newRow("setting over system") << "" << false << "ja" << zh << "ja";
        QTest::newRow("setting English over system") << "" << false << "en" << ja << "en";
        QTest::newRow("setting System follows it") << "" << false << "system" << ja << "ja";
        // An unknown code in the setting is treated like "system", not as an error; an unknown
        // code after --language ends the program with status 2 instead.
        QTest::newRow("unknown setting follows it") << "" << false << "de" << zh << "zh_CN";
        QTest::newRow("file next to program over setting") << "" << true << "ja" << en << "zh_CN";
        QTest::newRow("--language over setting") << "zh_CN" << false << "ja" << en << "zh_CN";
        QTest::newRow("--language over file") << "en" << true << "ja" << zh << "en";
        QTest::newRow("--language ja over system") << "ja" << false << "" << zh << "ja";
    }
    void chooseLanguage() {
        QFETCH(QString, commandLine);
        QFETCH(bool, fileNextToProgram);
        QFETCH(QString, setting);
        QFETCH(QStringList, system);
        QFETCH(QString, chosen);
        // The leading :: is needed because this slot hides the function of the same name.
        QCOMPARE(languageCode(::chooseLanguage(commandLine, fileNextToProgram, setting, system)),
                 chosen);
    }

    void languageArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<QString>>("code");
        // Empty when the program should go on and open its window, otherwise the exit status with
        // which the command line is already answered.
        QTest::addColumn<std::optional<int>>("status");
        QTest::newRow("none") << QStringList{"quelpa", "-style", "fusion"}
                              << std::optional<QString>() << std::optional<int>();
        QTest::newRow("separate") << QStringList{"quelpa", "--language", "ja"}
                                  << std::optional<QString>("ja") << std::optional<int>();
        QTest::newRow("joined") << QStringList{"quelpa", "--language=zh_CN"}
                                << std::optional<QString>("zh_CN") << std::optional<int>();
        // languageArgument hands back the code as typed, even an unknown one; the refusal comes
        // from answeredCommandLine.
        QTest::newRow("unknown") << QStringList{"quelpa", "--language", "de"}
                                 << std::optional<QString>("de") << std::optional<int>(2);
        // An option without its code gives an empty string, which differs from the empty optional
        // of the first row, where the option is absent.
        QTest::newRow("missing code") << QStringList{"quelpa", "--language"}
                                      << std::optional<QString>("") << std::optional<int>(2);
    }
    void languageArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<QString>, code);
        QFETCH(std::optional<int>, status);
        QCOMPARE(::languageArgument(arguments), code);
        // Owns the characters that argv points to, so it is filled completely before the pointers
        // are taken and lives until the call is over.
        std::vector<QByteArray> bytes;
        std::vector<char*> argv;
        for (const QString& a : arguments)
            bytes.push_back(a.toLocal8Bit());
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        QCOMPARE(answeredCommandLine(int(argv.size()), argv.data()), status);
    }

    // Han characters in the glyph forms of the window's language: fontconfig
    // is told the language unless the user told it one.
    void glyphFormsFollowTheLanguage_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QByteArray>("userSet");
        QTest::addColumn<QByteArray>("fcLang");
        QTest::newRow("ja") << Language::Japanese << QByteArray() << QByteArray("ja");
        // fontconfig wants its own spelling, zh-cn, not the program's zh_CN.
        QTest::newRow("zh_CN") << Language::SimplifiedChinese << QByteArray()
                               << QByteArray("zh-cn");
        // English leaves the variable unset, which qgetenv reports as an empty array.
        QTest::newRow("en") << Language::English << QByteArray() << QByteArray();
        QTest::newRow("the user's") << Language::Japanese << QByteArray("ko") << QByteArray("ko");
    }
    void glyphFormsFollowTheLanguage() {
        QFETCH(Language, language);
        QFETCH(QByteArray, userSet);
        QFETCH(QByteArray, fcLang);
        // Tells an unset variable from one set to nothing; qgetenv returns an empty array for
        // both.
        const bool had = qEnvironmentVariableIsSet("FC_LANG");
        const QByteArray before = qgetenv("FC_LANG");
        if (userSet.isEmpty())
            qunsetenv("FC_LANG");
        else
            qputenv("FC_LANG", userSet);
        useGlyphFormsOf(language);
        const QByteArray after = qgetenv("FC_LANG");
        // Restored before the comparison, because a failing QCOMPARE leaves the slot at once and
        // later tests would inherit the changed value.
        if (had)
            qputenv("FC_LANG", before);
        else
            qunsetenv("FC_LANG");
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        QCOMPARE(after, fcLang);
#else
        // On Windows and macOS the call must leave the variable as the user had it.
        QCOMPARE(after, userSet);
#endif
    }

    // The program's folder, bin/, and the installed translations beside it:
    // the program's texts and Qt's (a button box's Cancel, a message box's Yes)
    // in the chosen language.
    void theChosenLanguageTranslatesTheProgramAndQt_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("yes");
        QTest::newRow("en") << Language::English << "Info"
                            << "Cancel"
                            << "&Yes";
        QTest::newRow("ja") << Language::Japanese << QString::fromUtf8("情報")
                            << QString::fromUtf8("キャンセル") << QString::fromUtf8("はい(&Y)");
        QTest::newRow("zh_CN") << Language::SimplifiedChinese << QString::fromUtf8("信息")
                               << QString::fromUtf8("取消") << QString::fromUtf8("是(&Y)");
    }
    void theChosenLanguageTranslatesTheProgramAndQt() {
        QFETCH(Language, language);
        QFETCH(QString, info);
        QFETCH(QString, cancel);
        QFETCH(QString, yes);
        QTemporaryDir tree;
        const QString bin = tree.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(installedTranslationDir(bin)));
        // The folder must lie inside the temporary tree, so that the copies below go away with it.
        QVERIFY(installedTranslationDir(bin).startsWith(tree.path()));
        // Both files are put in place for each row, so the language asked for decides the result,
        // not which file happens to exist.
        for (Language l : {Language::Japanese, Language::SimplifiedChinese})
            QVERIFY(QFile::copy(qmFile(l), installedTranslationDir(bin) + "/" +
                                               QFileInfo(qmFile(l)).fileName()));

        Translators translators;
        // English needs no translation file, so false is the right answer for it.
        QCOMPARE(installLanguage(*qApp, translators, bin, language), language != Language::English);
        QCOMPARE(Gui().infoButton->text(), info);
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), cancel);
        QMessageBox question(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.button(QMessageBox::Yes)->text(), yes);
        // Removing a translator that was not installed, as in the English row, does nothing.
        qApp->removeTranslator(&translators.program);
        qApp->removeTranslator(&translators.qt);
    }

    // A quelpa_chs.qm next to the program is Chinese's first place.
    void theChineseFileNextToTheProgramIsUsedFirst() {
        QTemporaryDir bin;
        // Only this copy is made and no installed translation is set up, so the Chinese caption
        // has to come from the program's own folder.
        QVERIFY(QFile::copy(QUELPA_QM_FILE, bin.filePath("quelpa_chs.qm")));
        Translators translators;
        QVERIFY(installLanguage(*qApp, translators, bin.path(), Language::SimplifiedChinese));
        QCOMPARE(Gui().infoButton->text(), QString::fromUtf8("信息"));
        qApp->removeTranslator(&translators.program);
        qApp->removeTranslator(&translators.qt);
        // The file beside the program serves Chinese alone: asking for Japanese must not pick it
        // up.
        QVERIFY(!installLanguage(*qApp, translators, bin.path(), Language::Japanese));
        qApp->removeTranslator(&translators.qt);
    }

    // The Language menu keeps the choice, says when it applies, and shows
    // the kept choice checked.
    void theLanguageMenuWritesTheSetting() {
        Messages messages;
        // The provider is a local object, so it is taken out again with nullptr before the slot
        // ends.
        dialogs::install(&messages);
        // Clears any earlier choice, so the menu starts with System checked.
        setLanguageSetting(QString());
        {
            Gui g;
            QVERIFY(g.languageMenu->systemAction->isChecked());
            g.languageMenu->japaneseAction->trigger();
            QCOMPARE(languageSetting(), QString("ja"));
            QCOMPARE(messages.texts.size(), 1);
            QVERIFY(messages.texts[0].contains("next time"));
            g.languageMenu->chineseAction->trigger();
        }
        // Read through a fresh QSettings once the window is gone, which shows that the choice was
        // stored and not just remembered by the menu.
        QCOMPARE(QSettings().value("language").toString(), QString("zh_CN"));
        QVERIFY(Gui().languageMenu->chineseAction->isChecked());
        Gui().languageMenu->systemAction->trigger();
        // Going back to System stores the word "system" instead of deleting the key;
        // chooseLanguage then follows the system's list.
        QCOMPARE(languageSetting(), QString("system"));
        dialogs::install(nullptr);
    }

    void helpSaysHowTheLanguageIsChosen() {
        const QString help = QString::fromUtf8(helpText());
        for (const char* part : {"--language CODE", "Language menu", "Windows display language",
                                 "LANGUAGE, LC_ALL, LC_MESSAGES, LANG"})
            QVERIFY2(help.contains(part), part);
        // The variables may be named, but the help must not tell the user to set LANG to Chinese.
        QVERIFY(!help.contains("LANG=zh_CN"));
    }

    // Without a font that has Chinese or Japanese glyphs every caption is a
    // row of empty boxes: the font database must offer one, and laying out
    // each caption of the translated window must find a glyph for every
    // character.
    void captionsHaveGlyphs_data() {
        QTest::addColumn<Language>("language");
        // The writing system travels as an int, which needs no metatype declaration, and is cast
        // back in the test.
        QTest::addColumn<int>("system");
        QTest::newRow("zh_CN") << Language::SimplifiedChinese
                               << int(QFontDatabase::SimplifiedChinese);
        QTest::newRow("ja") << Language::Japanese << int(QFontDatabase::Japanese);
    }
    void captionsHaveGlyphs() {
        QFETCH(Language, language);
        QFETCH(int, system);
        const auto writingSystem = QFontDatabase::WritingSystem(system);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        const QStringList families = QFontDatabase::families(writingSystem);
#else
        const QStringList families = QFontDatabase().families(writingSystem);
#endif
        // Checked first, so a machine without a suitable font fails with this hint and not with a
        // missing glyph later.
        QVERIFY2(!families.isEmpty(), "no font for the language (Debian: fonts-wqy-microhei)");
        QTranslator translator;
        QVERIFY(translator.load(qmFile(language)));
        qApp->installTranslator(&translator);
        {
            Gui g;
            const auto buttons = g.findChildren<QPushButton*>();
            // Keeps the loop from passing on an empty or nearly empty list of buttons.
            QVERIFY(buttons.size() >= 7);
            for (QPushButton* b : buttons) {
                const QString caption = b->text();
                // At least one kana or Han character proves that the caption was translated; an
                // English one would find its glyphs in nearly any font and make the check below
                // worthless.
                QVERIFY2(caption.contains(
                             QRegularExpression("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]")),
                         qPrintable(caption));
                // Uses the button's own font, so Qt's font fallback takes part as it does on
                // screen.
                QTextLayout layout(caption, b->font());
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                int glyphs = 0;
                // A run holds glyphs of a single font, so a caption that mixes fonts through
                // fallback gives several runs.
                for (const QGlyphRun& run : layout.glyphRuns()) {
                    for (quint32 index : run.glyphIndexes()) {
                        // Glyph 0 is the font's placeholder for a character it lacks, the empty
                        // box.
                        QVERIFY2(index != 0, qPrintable(caption + " has a missing glyph in " +
                                                        run.rawFont().familyName()));
                        ++glyphs;
                    }
                }
                // One glyph for each UTF-16 unit: a two-character caption must give 2. A character
                // that was dropped without a placeholder would show up here as a lower count.
                QCOMPARE(glyphs, caption.size());
            }
        }
        qApp->removeTranslator(&translator);
    }

    void styleAndNames() {
        // The settings files in a folder of the test's own.
        QTemporaryDir settings;
        // Both formats are redirected before setupApplication runs, so whichever of them it uses,
        // the user's own files stay untouched.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        setupApplication(*qApp);
        QCOMPARE(QCoreApplication::organizationName(), QString("Quelpa"));
        QCOMPARE(QCoreApplication::applicationName(), QString("Quelpa"));
        // Lower case on both sides, as the spelling of a style's name is not the same in each Qt
        // version.
        QCOMPARE(qApp->style()->objectName().toLower(), QString("fusion"));
    }
};

// Creates the QApplication before the slots run, which is why they can use qApp and build windows.
// The .moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTranslation)
#include "test_translation.moc"
