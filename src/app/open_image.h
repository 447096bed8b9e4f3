#pragma once
// What the window does with files it is given, on its command line or
// dropped onto it: one image file is identified in the console (what
// quelpa-cli identify says of it), several files or a folder are offered to
// the Tools window's multi-game image.

#include <QString>
#include <QStringList>

class Console;
class QMimeData;
class QWidget;

// Prints into the console what the image file at `path` holds: its title,
// region, form, size and whether it is a known good dump (the card list and
// the user's DATs). A file that cannot be a card image gets one line saying
// why. Returns true when the file is an image.
bool showImageIdentity(Console& console, const QString& path);

// The folder a multi-game image of `paths` (several files, or a folder) is
// made from, after listing in the console the files that are no game image
// and asking the user; empty when the user declines or there is no game
// image. The folder is that of the first path when they are not all in one.
QString multiGameFolder(QWidget* parent, Console& console, const QStringList& paths);

// The local files and folders a drop carries; empty when it carries anything
// else (a web address, text), which the window then does not take.
QStringList droppedPaths(const QMimeData& data);

// The files named on the window's command line: every argument after the
// program's own but --language and its code (Qt has taken its options
// already), made absolute.
QStringList fileArguments(const QStringList& arguments);
