#include "startup.h"

#include "version/version.h"

#include "dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopedPointer>
#include <QSettings>
#include <QTranslator>

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

// On Windows the window program has no console: --version and --help write to
// the one of the command prompt that started it, unless their output was
// redirected (then it has a handle already).
void useTheCallersConsole() {
#ifdef _WIN32
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
        (void)std::freopen("CONOUT$", "w", stdout);
#endif
}

} // namespace

QIcon applicationIcon() {
    // The resource lives in the GUI library, which a program links statically.
    Q_INIT_RESOURCE(quelpa_icons);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/quelpa-%1.png").arg(size), QSize(size, size));
    return icon;
}

QSettings* newSettings() {
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quelpa"),
                         QStringLiteral("Quelpa"));
}

int moveOldSettings(QSettings& old, QSettings& now) {
    const QStringList keys = old.allKeys();
    if (keys.isEmpty())
        return 0;
    int moved = 0;
    if (now.allKeys().isEmpty()) {
        for (const QString& key : keys)
            now.setValue(key, old.value(key));
        now.sync();
        moved = keys.size();
    }
    // Read once: the old place is emptied, and where it is a file (not the
    // registry) the file and its folder, when left empty, are removed.
    old.clear();
    old.sync();
    const QFileInfo file(old.fileName());
    if (file.isFile() && QFile::remove(file.filePath()))
        (void)QDir().rmdir(file.absolutePath());
    return moved;
}

void setupApplication(QApplication& app) {
    app.setStyle(QStringLiteral("fusion"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quelpa"));
    QCoreApplication::setApplicationName(QStringLiteral("Quelpa"));
    // The desktop entry packaging/org.quelpa.Quelpa.desktop (window class and
    // Wayland application id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quelpa.Quelpa"));
    app.setWindowIcon(applicationIcon());
    // Earlier versions named themselves with placeholders; settings kept
    // under those names move over once.
    QSettings old(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Dummy Project"),
                  QStringLiteral("Dummy name"));
    QScopedPointer<QSettings> now(newSettings());
    (void)moveOldSettings(old, *now);
    dialogs::keepFolders(true);
}

bool installTranslation(QApplication& app, QTranslator& translator, const QString& dir) {
    const QString path = dir + QStringLiteral("/quelpa_chs.qm");
    if (!QFile::exists(path))
        return false;
    // A file that does not load leaves every text in English.
    (void)translator.load(path, QString(), QString(), QString());
    app.installTranslator(&translator);
    return true;
}

bool isSimplifiedChinese(const QLocale& locale) {
    if (locale.language() != QLocale::Chinese)
        return false;
    if (locale.script() == QLocale::SimplifiedHanScript)
        return true;
    if (locale.script() == QLocale::TraditionalHanScript)
        return false;
    // zh_TW, zh_HK and zh_MO write traditional characters.
    const auto country = locale.country();
    return country != QLocale::Taiwan && country != QLocale::HongKong && country != QLocale::Macau;
}

QString installedTranslationDir(const QString& exeDir) {
    return QDir::cleanPath(exeDir + QStringLiteral("/" QUELPA_TRANSLATIONS_FROM_BIN));
}

QString documentationFile(const QString& exeDir) {
    return QDir::cleanPath(exeDir + QStringLiteral("/" QUELPA_DOCS_FROM_BIN "/README.md"));
}

bool installTranslationFor(QApplication& app, QTranslator& translator, const QString& exeDir,
                           const QLocale& locale) {
    if (installTranslation(app, translator, exeDir))
        return true;
    return isSimplifiedChinese(locale) &&
           installTranslation(app, translator, installedTranslationDir(exeDir));
}

bool answeredCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            useTheCallersConsole();
            std::printf("quelpa %s\n", quelpa::version_text().c_str());
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            useTheCallersConsole();
            std::printf("Usage: quelpa [Qt options]\n"
                        "\n"
                        "The window of the PC Engine HuCard reader/writer: Info, Dump, Flash,\n"
                        "firmware Update and the ROM tools. The user interface is in Simplified\n"
                        "Chinese when the locale is (LANG=zh_CN.UTF-8), else in English; a\n"
                        "quelpa_chs.qm next to the program always switches it to Chinese.\n"
                        "\n"
                        "  --version  print the version\n"
                        "  -h, --help print this text\n");
            return true;
        }
    }
    return false;
}
