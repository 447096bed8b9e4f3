/*
 * Sizes windows to their content and routes file choosers and message boxes through a replaceable
 * provider. In the default provider, the open, save and folder choosers pass their proposed path
 * through startPath and hand the result to rememberFolder, so one choice decides where the next
 * chooser opens. That folder lives in a variable for the run and, once keepFolders is on, in the
 * settings as well. The free functions look the provider up on each call, so install takes effect
 * from the next dialog on.
 */
#include "dialogs.h"

#include "startup.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopedPointer>
#include <QSettings>
#include <QLayout>
#include <QStandardPaths>

#include <algorithm>

void fitToContent(QWidget* window) {
    QLayout* layout = window->layout();
    if (!layout)
        return;
    // Brings the layout up to date first, so the sizes read below reflect the current texts.
    layout->activate();
    // A line of about forty characters reads well; a wider word or widget
    // widens it.
    constexpr int kReadableChars = 40;
    const QSize least = layout->totalMinimumSize();
    // With characters averaging 7 pixels the readable line is 280 wide; a layout that needs 350
    // gets 350.
    const int width =
        std::max(least.width(), window->fontMetrics().averageCharWidth() * kReadableChars);
    // Wrapped texts are tallest at the narrowest width.
    const int height = layout->hasHeightForWidth()
                           ? std::max(least.height(), layout->totalHeightForWidth(width))
                           : least.height();
    // A window on screen keeps its size unless its texts now need more.
    window->setMinimumSize(width, height);
    if (!window->isVisible())
        window->adjustSize();
}

namespace dialogs {

namespace {

const char* const kLastFolderKey = "dialogs/lastFolder";
bool keep = false;
// Written even while keep is on, but read only while it is off.
QString lastThisRun;

QString lastFolder() {
    if (!keep)
        return lastThisRun;
    QScopedPointer<QSettings> settings(newSettings());
    return settings->value(QLatin1String(kLastFolderKey)).toString();
}

QString startFolder() {
    const QString last = lastFolder();
    // A remembered folder may have been deleted or unmounted since, so it is checked before use.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

} // namespace

// With /home/u/roms as start folder, "./Game.pce" gives /home/u/roms/Game.pce, and "." or an empty
// string gives the folder itself.
QString startPath(const QString& proposed) {
    QString name = proposed;
    if (name == QLatin1String("."))
        name.clear();
    else if (name.startsWith(QLatin1String("./")))
        name = name.mid(2);
    if (!name.isEmpty() && QDir::isAbsolutePath(name))
        return name;
    const QString folder = startFolder();
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

void rememberFolder(const QString& path, bool isFolder) {
    if (path.isEmpty())
        return;
    // For a folder, absolutePath would give its parent, so the full path is kept and cleanPath
    // drops a trailing slash. For a file, /roms/a.pce gives /roms.
    const QString folder = isFolder ? QDir::cleanPath(QFileInfo(path).absoluteFilePath())
                                    : QFileInfo(path).absolutePath();
    lastThisRun = folder;
    if (keep) {
        QScopedPointer<QSettings> settings(newSettings());
        settings->setValue(QLatin1String(kLastFolderKey), folder);
    }
}

void keepFolders(bool on) {
    keep = on;
}

QString Provider::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter) {
    const QString path = QFileDialog::getOpenFileName(parent, caption, startPath(dir), filter);
    rememberFolder(path, false);
    return path;
}

QString Provider::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter) {
    const QString path = QFileDialog::getSaveFileName(parent, caption, startPath(dir), filter);
    rememberFolder(path, false);
    return path;
}

QString Provider::getNewFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) {
    // Unlike the other choosers, this passes `dir` on unchanged and does not remember the folder
    // chosen.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString Provider::getExistingDirectory(QWidget* parent, const QString& caption,
                                       const QString& dir) {
    const QString path = QFileDialog::getExistingDirectory(parent, caption, startPath(dir),
                                                           QFileDialog::ShowDirsOnly);
    rememberFolder(path, true);
    return path;
}

void Provider::message(QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    box.exec();
}

bool Provider::question(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

namespace {
Provider defaultProvider;
Provider* installed = nullptr;
} // namespace

Provider& current() { return installed ? *installed : defaultProvider; }

// The pointer is kept as given, so the provider must stay alive until another one or nullptr is
// installed.
void install(Provider* provider) { installed = provider; }

} // namespace dialogs
