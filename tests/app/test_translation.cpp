// The translation file next to the program switches the captions to Chinese;
// without it every text stays in English.

#include <QApplication>
#include <QPushButton>
#include <QStyle>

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

    void styleAndNames() {
        setupApplication(*qApp);
        QCOMPARE(QCoreApplication::organizationName(), QString("Dummy Project"));
        QCOMPARE(QCoreApplication::applicationName(), QString("Dummy name"));
        QCOMPARE(qApp->style()->objectName().toLower(), QString("fusion"));
    }
};

QTEST_MAIN(TestTranslation)
#include "test_translation.moc"
