#include "startup.h"

#include "version/version.h"

#include "dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QScopedPointer>
#include <QSettings>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

// On Windows the window program has no console: --version and --help write to
// the one of the command prompt that started it, unless their output was
// redirected (then it has a handle already). False when there is neither (a
// start from Explorer or a shortcut).
bool useTheCallersConsole() {
#ifdef _WIN32
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE)
        return true;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    (void)std::freopen("CONOUT$", "w", stdout);
    (void)std::freopen("CONOUT$", "w", stderr);
#endif
    return true;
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

QString languageCode(Language language) {
    switch (language) {
    case Language::English:
        return QStringLiteral("en");
    case Language::Japanese:
        return QStringLiteral("ja");
    case Language::SimplifiedChinese:
        return QStringLiteral("zh_CN");
    }
    return QString();
}

std::optional<Language> languageFromCode(const QString& code) {
    for (Language l : {Language::English, Language::Japanese, Language::SimplifiedChinese})
        if (code == languageCode(l))
            return l;
    return std::nullopt;
}

namespace {

// One entry of the system's list ("ja-JP", "zh-Hans-CN", "en"), when the
// program speaks it.
std::optional<Language> languageOfSystemEntry(const QString& entry) {
    const QLocale locale(entry);
    switch (locale.language()) {
    case QLocale::English:
        return Language::English;
    case QLocale::Japanese:
        return Language::Japanese;
    case QLocale::Chinese:
        if (isSimplifiedChinese(locale))
            return Language::SimplifiedChinese;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The file names of the translations of a language: the program's and Qt's.
QString programFile(Language language) {
    return language == Language::Japanese ? QStringLiteral("quelpa_ja.qm")
                                          : QStringLiteral("quelpa_chs.qm");
}
QString qtFile(Language language) {
    return QStringLiteral("qtbase_") + languageCode(language) + QStringLiteral(".qm");
}

QString qtTranslationsPath() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

// Loads `name` from the first of `dirs` that has it and installs it.
bool installFrom(QApplication& app, QTranslator& translator, const QStringList& dirs,
                 const QString& name) {
    for (const QString& dir : dirs) {
        if (dir.isEmpty() || !QFile::exists(dir + QLatin1Char('/') + name))
            continue;
        // A file that does not load leaves the texts in English.
        (void)translator.load(dir + QLatin1Char('/') + name, QString(), QString(), QString());
        app.installTranslator(&translator);
        return true;
    }
    return false;
}

const char* const languageKey = "language";

} // namespace

Language chooseLanguage(const QString& commandLine, bool chineseFileNextToProgram,
                        const QString& setting, const QStringList& uiLanguages) {
    if (const auto chosen = languageFromCode(commandLine))
        return *chosen;
    if (chineseFileNextToProgram)
        return Language::SimplifiedChinese;
    if (const auto chosen = languageFromCode(setting))
        return *chosen;
    for (const QString& entry : uiLanguages)
        if (const auto spoken = languageOfSystemEntry(entry))
            return *spoken;
    return Language::English;
}

// The program's settings, through the one QSettings of the organisation and
// application names setupApplication gives.
QString languageSetting() {
    return QSettings().value(QLatin1String(languageKey)).toString();
}

void setLanguageSetting(const QString& code) {
    QSettings settings;
    settings.setValue(QLatin1String(languageKey), code);
    settings.sync();
}

QString installedTranslationDir(const QString& exeDir) {
    return QDir::cleanPath(exeDir + QStringLiteral("/" QUELPA_TRANSLATIONS_FROM_BIN));
}

QString documentationFile(const QString& exeDir) {
    return QDir::cleanPath(exeDir + QStringLiteral("/" QUELPA_DOCS_FROM_BIN "/README.md"));
}

bool installLanguage(QApplication& app, Translators& translators, const QString& exeDir,
                     Language language) {
    if (language == Language::English)
        return false;
    const QString installed = installedTranslationDir(exeDir);
    (void)installFrom(app, translators.qt, {installed, qtTranslationsPath()}, qtFile(language));
    QStringList dirs{installed};
    if (language == Language::SimplifiedChinese)
        dirs.prepend(exeDir);
    return installFrom(app, translators.program, dirs, programFile(language));
}

Language installChosenLanguage(QApplication& app, Translators& translators) {
    const QString exeDir = QCoreApplication::applicationDirPath();
    const Language language =
        chooseLanguage(languageArgument(QCoreApplication::arguments()).value_or(QString()),
                       QFile::exists(exeDir + QStringLiteral("/quelpa_chs.qm")), languageSetting(),
                       QLocale::system().uiLanguages());
    useGlyphFormsOf(language);
    installLanguage(app, translators, exeDir, language);
    return language;
}

void useGlyphFormsOf(Language language) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Han characters are drawn in Japanese or in Chinese forms, by whichever
    // font fontconfig falls back to for FC_LANG (else for the system's
    // locale): the window's language decides, unless the user set FC_LANG.
    // Read when the first text is laid out, after this.
    const char* code = language == Language::Japanese            ? "ja"
                       : language == Language::SimplifiedChinese ? "zh-cn"
                                                                 : nullptr;
    if (code && !qEnvironmentVariableIsSet("FC_LANG"))
        qputenv("FC_LANG", code);
#else
    (void)language;
#endif
}

std::optional<QString> languageArgument(const QStringList& arguments) {
    const QString option = QStringLiteral("--language");
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == option)
            return i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (arguments[i].startsWith(option + QLatin1Char('=')))
            return arguments[i].mid(option.size() + 1);
    }
    return std::nullopt;
}

const char* helpText() {
    return "Usage: quelpa [--language en|ja|zh_CN] [Qt options] [FILE...]\n"
           "\n"
           "The window of the PC Engine HuCard reader/writer: Info, Dump, Flash,\n"
           "firmware Update and the ROM tools. It speaks English, Japanese (ja) and\n"
           "Simplified Chinese (zh_CN). The language is, first of these: --language;\n"
           "the one chosen in the window's Language menu (it applies at the next\n"
           "start); the system's: the Windows display language, or on Linux the\n"
           "locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, e.g. LANG=ja_JP.UTF-8);\n"
           "else English. A quelpa_chs.qm next to the program switches it to Chinese\n"
           "whatever the menu says; only --language overrides that.\n"
           "\n"
           "An image FILE is identified in the window's console (as quelpa-cli identify\n"
           "does) and is the one Flash and Tools start with; several files, or a\n"
           "folder, are offered to the Tools window's multi-game image. Dropping files\n"
           "onto the window does the same.\n"
           "\n"
           "  --language CODE  the language of this run: en, ja or zh_CN\n"
           "  --version        print the version\n"
           "  -h, --help       print this text\n";
}

namespace {

// On Windows a program started from Explorer has no console to print to:
// its --help shows in a message box instead.
void showText(const char* text) {
    if (useTheCallersConsole()) {
        std::fputs(text, stdout);
        std::fflush(stdout);
        return;
    }
#ifdef _WIN32
    MessageBoxA(nullptr, text, "Quelpa", MB_OK | MB_ICONINFORMATION);
#endif
}

} // namespace

std::optional<int> answeredCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            const std::string line = "quelpa " + quelpa::version_text() + "\n";
            showText(line.c_str());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            showText(helpText());
            return 0;
        }
    }
    const auto language = languageArgument(arguments);
    if (language && !languageFromCode(*language)) {
        const std::string error =
            "quelpa: --language takes en, ja or zh_CN, not \"" + language->toStdString() + "\"\n";
        useTheCallersConsole();
        std::fputs(error.c_str(), stderr);
#ifdef _WIN32
        MessageBoxA(nullptr, error.c_str(), "Quelpa", MB_OK | MB_ICONERROR);
#endif
        return 2;
    }
    return std::nullopt;
}
