#pragma once
// The file choosers and message boxes the program shows, behind one seam so
// tests can answer them without real modal dialogs.

#include <QMessageBox>
#include <QString>

class QWidget;

// Sizes a dialog (or any window with a layout) to its content once its
// widgets and texts are in place: it opens at its size hint, and it cannot
// be made narrower than its widest word or widget and a readable line, nor
// lower than its wrapped texts need at that width, so no text is ever cut
// off, in any language or at any scale. Called again after its texts
// change, it only raises the least size of a window already shown.
void fitToContent(QWidget* window);

namespace dialogs {

struct Provider {
    virtual ~Provider() = default;
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter);
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter);
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption,
                                         const QString& dir);
    // A name to save to, without the chooser's own question about an existing
    // file: the caller asks (question) before it replaces one.
    virtual QString getNewFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    // A message box with no parent, one OK button and no default button.
    virtual void message(QMessageBox::Icon icon, const QString& title, const QString& text);
    // A Yes/No question, No by default; true when the answer is Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text);
};

// Where the toolkit's file choosers start: `proposed` is what the window
// passes them, "." or "./NAME" for a name in the start folder, empty for the
// start folder itself, an absolute path as it is. The start folder is the one
// a chooser last returned (files: the file's folder), else the user's
// documents folder, else the home folder.
QString startPath(const QString& proposed);
// Remembers the folder of a path a chooser returned (`isFolder`: the path is
// the folder). Empty paths (a cancelled choice) are ignored.
void rememberFolder(const QString& path, bool isFolder);
// Keeps the last folder in the settings file across runs (setupApplication
// turns it on); otherwise for this run only.
void keepFolders(bool on);

// The provider in use; the default one shows the toolkit's dialogs.
Provider& current();
// Replaces the provider (nullptr restores the default). Not owned.
void install(Provider* provider);

inline QString getOpenFileName(QWidget* p, const QString& c, const QString& d, const QString& f) {
    return current().getOpenFileName(p, c, d, f);
}
inline QString getSaveFileName(QWidget* p, const QString& c, const QString& d, const QString& f) {
    return current().getSaveFileName(p, c, d, f);
}
inline QString getNewFileName(QWidget* p, const QString& c, const QString& d, const QString& f) {
    return current().getNewFileName(p, c, d, f);
}
inline QString getExistingDirectory(QWidget* p, const QString& c, const QString& d) {
    return current().getExistingDirectory(p, c, d);
}
inline void message(QMessageBox::Icon icon, const QString& title, const QString& text) {
    current().message(icon, title, text);
}
inline bool question(QWidget* p, const QString& title, const QString& text) {
    return current().question(p, title, text);
}

} // namespace dialogs
