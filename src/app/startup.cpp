#include "startup.h"

#include "version/version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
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

void setupApplication(QApplication& app) {
    app.setStyle(QStringLiteral("fusion"));
    QCoreApplication::setOrganizationName(QStringLiteral("Dummy Project"));
    QCoreApplication::setApplicationName(QStringLiteral("Dummy name"));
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
