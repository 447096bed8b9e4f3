#pragma once
// A file name from the GUI as the Qt-free layers take it: UTF-8 on Windows,
// where they open files with the wide-character API (QFile::encodeName would
// give the ANSI code page, which cannot name every file); the file system's
// own bytes elsewhere. On Windows the name gets the native backslashes, so
// the lines the layers print show it as Windows users write it. shownPath is
// the way back, for showing a name the Qt-free layers give.

#include <QDir>
#include <QFile>
#include <QString>

#include <string>

inline std::string hostPath(const QString& fileName) {
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(fileName).toStdString();
#else
    return QFile::encodeName(fileName).toStdString();
#endif
}

inline QString shownPath(const std::string& path) {
#ifdef Q_OS_WIN
    return QString::fromStdString(path);
#else
    return QFile::decodeName(QByteArray::fromStdString(path));
#endif
}
