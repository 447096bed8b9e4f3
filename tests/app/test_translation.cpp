// The translation file next to the program switches the captions to Chinese;
// without it the system locale chooses, and the Chinese captions are drawn
// with a font that has their glyphs.

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLocale>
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

#include "gui.h"
#include "startup.h"

class TestTranslation : public QObject {
    Q_OBJECT
private slots:
    void englishWithoutTheFile() {
        QTemporaryDir dir;
        QTranslator translator;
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
        bad.close();
        QTranslator translator;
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

    // The program's folder, bin/, and the installed translation beside it.
    void theLocaleChoosesTheInstalledFileAndTheOneNextToTheProgramWins() {
        QTemporaryDir tree;
        const QString bin = tree.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(installedTranslationDir(bin)));
        QVERIFY(QFile::copy(QUELPA_QM_FILE, installedTranslationDir(bin) + "/quelpa_chs.qm"));
        QVERIFY(installedTranslationDir(bin).startsWith(tree.path()));

        const auto infoCaption = [&](const QLocale& locale) {
            QTranslator translator;
            installTranslationFor(*qApp, translator, bin, locale);
            const QString caption = Gui().infoButton->text();
            qApp->removeTranslator(&translator);
            return caption;
        };
        QCOMPARE(infoCaption(QLocale("zh_CN")), QString::fromUtf8("信息"));
        QCOMPARE(infoCaption(QLocale("en_US")), QString("Info"));
        QCOMPARE(infoCaption(QLocale("zh_TW")), QString("Info"));
        QVERIFY(QFile::copy(QUELPA_QM_FILE, bin + "/quelpa_chs.qm"));
        QCOMPARE(infoCaption(QLocale("en_US")), QString::fromUtf8("信息"));
    }

    // Without a font that has Chinese glyphs every caption is a row of empty
    // boxes: the font database must offer one, and laying out each caption
    // of the translated window must find a glyph for every character.
    void chineseCaptionsHaveGlyphs() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
#else
        const QStringList families = QFontDatabase().families(QFontDatabase::SimplifiedChinese);
#endif
        QVERIFY2(!families.isEmpty(),
                 "no font for Simplified Chinese (Debian: fonts-wqy-microhei)");
        QTranslator translator;
        QVERIFY(translator.load(QUELPA_QM_FILE));
        qApp->installTranslator(&translator);
        {
            Gui g;
            const auto buttons = g.findChildren<QPushButton*>();
            QVERIFY(buttons.size() >= 7);
            for (QPushButton* b : buttons) {
                const QString caption = b->text();
                QVERIFY2(caption.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")),
                         qPrintable(caption));
                QTextLayout layout(caption, b->font());
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                int glyphs = 0;
                for (const QGlyphRun& run : layout.glyphRuns()) {
                    for (quint32 index : run.glyphIndexes()) {
                        QVERIFY2(index != 0, qPrintable(caption + " has a missing glyph in " +
                                                        run.rawFont().familyName()));
                        ++glyphs;
                    }
                }
                QCOMPARE(glyphs, caption.size());
            }
        }
        qApp->removeTranslator(&translator);
    }

    void styleAndNames() {
        // The settings files in a folder of the test's own.
        QTemporaryDir settings;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        setupApplication(*qApp);
        QCOMPARE(QCoreApplication::organizationName(), QString("Quelpa"));
        QCOMPARE(QCoreApplication::applicationName(), QString("Quelpa"));
        QCOMPARE(qApp->style()->objectName().toLower(), QString("fusion"));
    }
};

QTEST_MAIN(TestTranslation)
#include "test_translation.moc"
