#pragma once

#include <QIcon>
#include <QString>

class QApplication;
class QLocale;
class QTranslator;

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

// The translation as the program chooses it: a quelpa_chs.qm next to the
// executable in `exeDir` always wins; otherwise a locale of Simplified
// Chinese loads the one installed with the program (share/quelpa/translations
// beside bin/, as in the build tree). Returns true when a translator was
// installed.
bool installTranslationFor(QApplication& app, QTranslator& translator, const QString& exeDir,
                           const QLocale& locale);
bool isSimplifiedChinese(const QLocale& locale);

// Where the program's files lie, relative to the folder of its executable;
// the build tree has the same layout as an installed tree.
QString installedTranslationDir(const QString& exeDir);
QString documentationFile(const QString& exeDir);

// Answers --version and --help before any window exists (no display
// needed). Returns true when the program should end with status 0.
bool answeredCommandLine(int argc, char** argv);
