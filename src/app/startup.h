#pragma once

#include <QString>

class QApplication;
class QLocale;
class QTranslator;

// Program start-up: style, names, and the translation file found next to the
// executable (or in `dir` when given). Returns true when a file was found.
void setupApplication(QApplication& app);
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
