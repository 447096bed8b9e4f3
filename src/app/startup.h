#pragma once

#include <QString>

class QApplication;
class QTranslator;

// Program start-up: style, names, and the translation file found next to the
// executable (or in `dir` when given). Returns true when a file was found.
void setupApplication(QApplication& app);
bool installTranslation(QApplication& app, QTranslator& translator, const QString& dir);
