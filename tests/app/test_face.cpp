// The program's face: its names, window icon and desktop file name, the
// settings an older version kept under its placeholder names, the folder the
// file choosers start in, and the libraries About lists.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "about.h"
#include "dialogs.h"
#include "gui.h"
#include "operations/libraries.h"
#include "startup.h"

namespace {

QString write(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) ? path : QString();
}

// Opens the real (Qt's own) open-file chooser, tells the folder it shows and
// answers with `answer` (empty: cancels).
QString folderShownAnswering(const QString& proposed, const QString& answer, QString* chosen) {
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        shown = d->directory().absolutePath();
        if (answer.isEmpty()) {
            d->reject();
            return;
        }
        d->selectFile(answer);
        static_cast<QDialog*>(d)->accept(); // QFileDialog::accept, as OK does
    });
    *chosen = dialogs::getOpenFileName(nullptr, QStringLiteral("Open"), proposed,
                                       QStringLiteral("All (*)"));
    return shown;
}

} // namespace

class TestFace : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString documents() const {
#ifdef Q_OS_WIN
        // Windows' own (under wine, the prefix's), else the home folder.
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileInfo(docs).isDir() ? docs : QDir::homePath();
#else
        return dir.filePath("home/My Documents");
#endif
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Settings, and on Linux the home and its documents folder (the XDG
        // user folders), inside the test's own folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
#ifndef Q_OS_WIN
        qputenv("HOME", QFile::encodeName(dir.filePath("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        QVERIFY(QDir().mkpath(documents()));
        QFile dirs(dir.filePath("config/user-dirs.dirs"));
        QVERIFY(QDir().mkpath(dir.filePath("config")) && dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/My Documents\"\n");
#endif
    }

    void namesAndIcon() {
        setupApplication(*qApp);
        QCOMPARE(QCoreApplication::organizationName(), QString("Quelpa"));
        QCOMPARE(QCoreApplication::applicationName(), QString("Quelpa"));
        QCOMPARE(QGuiApplication::desktopFileName(), QString("org.quelpa.Quelpa"));
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        for (int size : {16, 32, 48, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        QVERIFY(!icon.pixmap(256).isNull());
        Gui g;
        QVERIFY(!g.windowIcon().isNull());
        QCOMPARE(g.windowIcon().cacheKey(), icon.cacheKey());
    }

    // Settings under the old names move over once, never over newer ones.
    void oldSettingsMoveOnce_data() {
        QTest::addColumn<bool>("newHasKeys");
        QTest::newRow("nothing kept yet") << false;
        QTest::newRow("newer settings kept") << true;
    }
    void oldSettingsMoveOnce() {
        QFETCH(bool, newHasKeys);
        QTemporaryDir here;
        const QString oldFile = here.filePath("Dummy Project/Dummy name.conf");
        QDir().mkpath(here.filePath("Dummy Project"));
        {
            QSettings old(oldFile, QSettings::IniFormat);
            old.setValue("dialogs/lastFolder", "/old/folder");
            old.setValue("window/width", 640);
        }
        QSettings now(here.filePath("Quelpa/Quelpa.conf"), QSettings::IniFormat);
        if (newHasKeys)
            now.setValue("dialogs/lastFolder", "/new/folder");
        QSettings old(oldFile, QSettings::IniFormat);
        QCOMPARE(moveOldSettings(old, now), newHasKeys ? 0 : 2);
        QCOMPARE(now.value("dialogs/lastFolder").toString(),
                 QString(newHasKeys ? "/new/folder" : "/old/folder"));
        QCOMPARE(now.value("window/width").toInt(), newHasKeys ? 0 : 640);
        // Read once: the old file and its folder are gone, a second run
        // moves nothing.
        QVERIFY(!QFile::exists(oldFile));
        QVERIFY(!QFileInfo::exists(here.filePath("Dummy Project")));
        QSettings again(oldFile, QSettings::IniFormat);
        QCOMPARE(moveOldSettings(again, now), 0);
    }

    // The choosers start in the documents folder, then in the folder of the
    // last file chosen, kept in the settings across runs; a folder that has
    // gone falls back to the documents folder.
    void choosersStartInDocumentsThenTheLastFolder() {
        dialogs::keepFolders(true);
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Quelpa", "Quelpa").clear();
        const QString docs = QDir(documents()).absolutePath();
        QCOMPARE(dialogs::startPath("."), docs);
        QCOMPARE(dialogs::startPath("./Card (World).pce"), QDir(docs).filePath("Card (World).pce"));
        QCOMPARE(dialogs::startPath(QString()), docs);
        const QString absolute = QDir(dir.path()).filePath("elsewhere/x.pce");
        QCOMPARE(dialogs::startPath(absolute), absolute);

        const QString file = write(dir.filePath("roms/Card.pce"));
        QVERIFY(!file.isEmpty());
        QString chosen;
        QCOMPARE(folderShownAnswering(".", file, &chosen), docs);
        QCOMPARE(QFileInfo(chosen).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
        const QString roms = QFileInfo(file).absolutePath();
        QCOMPARE(folderShownAnswering(".", QString(), &chosen), roms);
        QVERIFY(chosen.isEmpty());
        // A cancelled choice changes nothing; the folder is in the settings.
        QCOMPARE(QSettings(QSettings::IniFormat, QSettings::UserScope, "Quelpa", "Quelpa")
                     .value("dialogs/lastFolder")
                     .toString(),
                 roms);
        QVERIFY(QDir(roms).removeRecursively());
        QCOMPARE(dialogs::startPath("."), docs);
        dialogs::keepFolders(false);
    }

    void aboutListsTheLibraries() {
        const std::vector<quelpa::LinkedLibrary> libs = quelpa::linked_libraries();
        QStringList names;
        for (const auto& lib : libs) {
            names << QString::fromStdString(lib.name);
            QVERIFY2(QRegularExpression("^\\d+\\.\\d+")
                         .match(QString::fromStdString(lib.version))
                         .hasMatch(),
                     lib.name.c_str());
            QVERIFY(!lib.licence.empty());
        }
        QCOMPARE(names, (QStringList{"expat", "libzip", "zlib", "libgcrypt", "libgpg-error"}));
        About about;
        auto* label = about.findChild<QLabel*>("librariesLabel");
        QVERIFY(label);
        QVERIFY(label->text().contains(QString("Qt %1 (LGPL-3.0-only)").arg(qVersion())));
        for (const auto& lib : libs)
            QVERIFY(label->text().contains(
                QString::fromStdString(lib.name + " " + lib.version + " (" + lib.licence + ")")));
    }
};

QTEST_MAIN(TestFace)
#include "test_face.moc"
