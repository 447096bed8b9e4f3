#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <optional>

class QApplication;
class QLocale;

class QSettings;

// Program start-up: style, names (organisation and application "Quelpa", the
// desktop file org.quelpa.Quelpa), the window icon, the settings file (kept
// from here on: the file choosers' last folder) and the settings an older
// version kept under its placeholder names, moved once.
void setupApplication(QApplication& app);
// The window icon in every size of packaging/icons.
QIcon applicationIcon();
// The program's settings: an INI file, ~/.config/Quelpa/Quelpa.conf on Linux,
// %APPDATA%\Quelpa\Quelpa.ini on Windows beside the learned cards and DATs.
QSettings* newSettings();
// Moves the keys of `old` into `now` when `now` has none yet, and empties
// `old` (its file too). Returns the number of keys moved.
int moveOldSettings(QSettings& old, QSettings& now);

// The translation file found next to the executable (or in `dir` when given).
// Returns true when a file was found.
bool installTranslation(QApplication& app, QTranslator& translator, const QString& dir);

// The languages of the window. Their codes ("en", "ja", "zh_CN") are those of
// --language and of the setting.
enum class Language { English, Japanese, SimplifiedChinese };
QString languageCode(Language language);
std::optional<Language> languageFromCode(const QString& code);
bool isSimplifiedChinese(const QLocale& locale);

// The language the window speaks, in this order: --language (its code, or
// empty), a quelpa_chs.qm next to the program (Chinese), the user's choice in
// the window's Language menu (a code; empty or "system" to follow the
// system), then the first language of the system's list (as
// QLocale::system().uiLanguages() gives it: LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG on Linux, the display language on Windows) that the program has,
// else English.
Language chooseLanguage(const QString& commandLine, bool chineseFileNextToProgram,
                        const QString& setting, const QStringList& uiLanguages);

// The user's choice of language, kept in the program's settings; read at
// start.
QString languageSetting();
void setLanguageSetting(const QString& code);

// The program's translation and Qt's own (dialog buttons, the file dialog)
// for `language`: the program's from its installed folder (share/quelpa/
// translations beside bin/, translations/ in the Windows .zip), Qt's from
// there or from Qt's own folder. `exeDir` is the folder of the executable;
// a quelpa_chs.qm there is used for Chinese first. Returns true when the
// program's translation was installed (always false for English).
struct Translators {
    QTranslator program, qt;
};
bool installLanguage(QApplication& app, Translators& translators, const QString& exeDir,
                     Language language);
// The language of this run, from the command line, the files, the setting
// and the system; installs its translations.
Language installChosenLanguage(QApplication& app, Translators& translators);
// On Linux: Han characters take the glyph forms of `language` (Japanese or
// Chinese ones), through fontconfig's FC_LANG unless the user set it. Before
// the first text is laid out.
void useGlyphFormsOf(Language language);

// Where the program's files lie, relative to the folder of its executable;
// the build tree has the same layout as an installed tree.
QString installedTranslationDir(const QString& exeDir);
QString documentationFile(const QString& exeDir);

// Answers --version and --help before any window exists (no display
// needed), and refuses a --language it does not know. Returns the status the
// program should end with, or nothing when it should go on.
std::optional<int> answeredCommandLine(int argc, char** argv);
// What --help prints: the options and how the language is chosen.
const char* helpText();
// The code given with --language CODE or --language=CODE (empty when CODE is
// missing); nothing when there is no --language.
std::optional<QString> languageArgument(const QStringList& arguments);
