/*
 * Identifies one image file in the console, or settles on the folder a multi-game image is made
 * from. For a single file, showImageIdentity gets one ImageIdentity and hands it to the helpers,
 * which each turn a part of it into a line. For several, multiGameFolder picks the folder, sorts
 * the files into games and skipped ones through notAGame, and then asks the user. droppedPaths and
 * fileArguments make the path lists from a drop or a command line. The console takes markup, so
 * names and titles are escaped on their way to it.
 */
#include "open_image.h"

#include "catalog/image_identity.h"
#include "console.h"
#include "dialogs.h"
#include "romtools/multirom.h"
#include "workers/host_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <optional>

namespace {

// The context of the texts below.
class OpenImage {
    Q_DECLARE_TR_FUNCTIONS(OpenImage)
};

// A path as the user's system writes it, escaped for the console.
QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path).toHtmlEscaped();
}

// For text that is not a path: a < or & in a title shows as itself instead of being read as
// markup.
QString said(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// The ROM tools' words (romtools/tool_text.h) in the user's language.
std::string translated(const char* source) {
    return QCoreApplication::translate("RomTools", source).toStdString();
}

// KiB are added only when they come out whole: 393216 gives "393216 bytes (384 KiB)", 1000 gives
// just "1000 bytes".
QString sizeText(std::int64_t bytes) {
    return bytes % 1024 == 0 ? OpenImage::tr("%1 bytes (%2 KiB)").arg(bytes).arg(bytes / 1024)
                             : OpenImage::tr("%1 bytes").arg(bytes);
}

// An image has a form: a file without one is no image and said so earlier.
QString formText(quelpa::RomForm form) {
    switch (form) {
    case quelpa::RomForm::Pce:
        return OpenImage::tr("PC Engine form");
    case quelpa::RomForm::Tgx:
        return OpenImage::tr("TurboGrafx-16 form (bit-reversed)");
    case quelpa::RomForm::Unknown:
        break;
    }
    return {};
}

QString regionText(quelpa::CardRegion region) {
    switch (region) {
    case quelpa::CardRegion::Japan:
        return OpenImage::tr("Japan");
    case quelpa::CardRegion::Usa:
        return OpenImage::tr("USA");
    case quelpa::CardRegion::JapanSuperGrafx:
        return OpenImage::tr("Japan, SuperGrafx");
    }
    return {};
}

QString cardLine(const quelpa::ImageIdentity& id) {
    if (!id.identified)
        return OpenImage::tr("Card: not in the card table");
    const quelpa::CardInfo& c = id.card;
    // Put together raw as "TITLE (YEAR, COMPANY)", plus the local title if there is one, and
    // escaped once as a whole below. Passing the parts through said() as well would escape them
    // twice.
    QString title = QString::fromStdString(c.title) + QStringLiteral(" (") +
                    QString::fromStdString(c.year) + QStringLiteral(", ") +
                    QString::fromStdString(c.company) + QLatin1Char(')');
    if (!c.title_local.empty())
        title += QLatin1Char(' ') + QString::fromStdString(c.title_local);
    return OpenImage::tr("Card: %1, %2, %3")
        .arg(title.toHtmlEscaped(), sizeText(c.size), regionText(c.region));
}

QString dumpLine(const quelpa::ImageIdentity& id) {
    // A negative row means no match and has to be ruled out before the row is handed to
    // card_record.
    if (id.dump_row < 0)
        return OpenImage::tr("Dump: not a known good dump");
    const QString title = said(quelpa::card_record(id.dump_row).title);
    // A matching CRC32 alone does not make a known good dump: the title is still named, but the
    // SHA-1 has the last word.
    if (!id.dump_sha1_matches)
        return OpenImage::tr("Dump: the CRC32 of %1, but the SHA-1 differs: not a known good dump")
            .arg(title);
    return id.dump_reversed ? OpenImage::tr("Dump: known good dump of %1 (bit-reversed)").arg(title)
                            : OpenImage::tr("Dump: known good dump of %1").arg(title);
}

// Nothing when the user has no DATs.
QString datLine(const quelpa::ImageIdentity& id) {
    // Tested first: with the DATs file unused there is no match either, and the next test could
    // not tell the user why.
    if (id.dats_not_used)
        return OpenImage::tr("DAT: your DATs file is damaged or not ours and is not used");
    if (!id.dat)
        return id.have_dats ? OpenImage::tr("DAT: not in your DATs") : QString();
    const QString name = said(quelpa::dat_match_text(*id.dat));
    if (id.dat->good())
        return OpenImage::tr("DAT: good dump in %1").arg(name);
    // Here the file agrees with its DAT entry in every checksum compared, yet good() was false, so
    // it is named without being called good. The last case below is an entry met by size and CRC32
    // only.
    if (id.dat->hashes_agree)
        return OpenImage::tr("DAT: named by %1: not a good dump").arg(name);
    return OpenImage::tr(
               "DAT: the size and CRC32 of %1, but its other checksums differ: not a good dump")
        .arg(name);
}

// The console line of a file that is no game image: its name and why.
QString skipLine(const quelpa::MultiRomSkip& skip) {
    return shownPath(QString::fromStdString(skip.fileName)) + QLatin1Char(' ') +
           said(quelpa::skipReason(skip, translated));
}

std::string nameOf(const QString& path) {
    return QFileInfo(path).fileName().toStdString();
}

// Why `path` does not go into a multi-game image, as the builder would say.
std::optional<quelpa::MultiRomSkip> notAGame(const QString& path) {
    const std::string name = nameOf(path);
    if (!quelpa::isGameFileName(name))
        return quelpa::MultiRomSkip{hostPath(path), name,   quelpa::MultiRomSkipKind::NotAGame, 0,
                                    false,          nullptr};
    if (!QFileInfo(path).isFile())
        return quelpa::MultiRomSkip{hostPath(path), name,   quelpa::MultiRomSkipKind::NotAFile, 0,
                                    false,          nullptr};
    return quelpa::not_an_image(hostPath(path), name);
}

// A folder stands for itself and a file for the folder it lies in: with a folder /a/b, both /a/b
// and /a/b/x.pce give /a/b.
QString folderOf(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace

bool showImageIdentity(Console& console, const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    console.output(QStringLiteral("<hr><br>"));
    if (QFileInfo(absolute).isDir()) {
        console.output(
            OpenImage::tr("%1 is a folder, not an image file.").arg(shownPath(absolute)));
        return false;
    }
    const quelpa::ImageIdentity id = quelpa::identify_image(hostPath(absolute));
    // Works from the identity just obtained, and must come before the lines below: formText, for
    // one, has no words for an unknown form.
    if (const auto skip = quelpa::not_an_image(id, hostPath(absolute), nameOf(absolute))) {
        console.output(shownPath(absolute) + QLatin1Char(' ') +
                       said(quelpa::skipReason(*skip, translated)));
        return false;
    }
    console.output(OpenImage::tr("Image file: %1").arg(shownPath(absolute)));
    console.output(id.header
                       ? OpenImage::tr("Size: %1, after a 512-byte header").arg(sizeText(id.size))
                       : OpenImage::tr("Size: %1, no header").arg(sizeText(id.size)));
    if (id.truncated)
        console.output(OpenImage::tr("Only its first 8 MiB are looked at."));
    console.output(OpenImage::tr("Form: %1").arg(formText(id.form)));
    console.output(cardLine(id));
    console.output(dumpLine(id));
    // Empty when the user has no DATs; the test keeps a blank line out of the console.
    const QString dat = datLine(id);
    if (!dat.isEmpty())
        console.output(dat);
    if (!id.disagreement.empty())
        console.output(OpenImage::tr("Note: the built-in list and your DAT disagree: %1")
                           .arg(said(id.disagreement)));
    console.output(OpenImage::tr("Flash and Tools start with this file."));
    return true;
}

QString multiGameFolder(QWidget* parent, Console& console, const QStringList& paths) {
    if (paths.isEmpty())
        return {};
    console.output(QStringLiteral("<hr><br>"));
    const QString folder = folderOf(paths.first());
    bool oneFolder = true;
    // Folders are compared as absolute path text, with no symbolic links resolved, so one folder
    // reached by two routes counts as two.
    for (const QString& p : paths)
        oneFolder = oneFolder && folderOf(p) == folder;
    if (!oneFolder)
        console.output(
            OpenImage::tr("A multi-game image is made from the images of one folder: the "
                          "files are not all in one, so the folder of the first is taken."));

    // The files looked at: those dropped, or those of the dropped folder.
    QStringList files;
    // Only a folder given on its own is listed. Its entries come as bare names, so the folder is
    // put in front again before they are examined.
    if (paths.size() == 1 && QFileInfo(paths.first()).isDir()) {
        const quelpa::MultiRomFiles system = quelpa::systemFiles();
        for (const std::string& name : system.list(hostPath(folder)))
            files << QDir(folder).filePath(QString::fromStdString(name));
        files.sort(Qt::CaseInsensitive);
    } else {
        // Keeps the given files of the chosen folder: of /a/1.pce, /a/2.pce and /b/3.pce the first
        // two stay. The third gets no line of its own, only the notice above.
        for (const QString& p : paths)
            if (folderOf(p) == folder)
                files << QFileInfo(p).absoluteFilePath();
    }
    int games = 0;
    QStringList skipped;
    for (const QString& file : files) {
        if (const auto skip = notAGame(file))
            skipped << skipLine(*skip);
        else
            ++games;
    }
    if (!skipped.isEmpty()) {
        // This text belongs to the translation context "Tools", not OpenImage, so it is looked up
        // there by name.
        console.output(QCoreApplication::translate("Tools", "Files left out:"));
        for (const QString& line : skipped)
            console.output(line);
    }
    // Without a single game the user is not asked at all; the skipped files have already been
    // listed with their reasons.
    if (games == 0) {
        console.output(OpenImage::tr("No game image in %1: no multi-game image to make.")
                           .arg(shownPath(folder)));
        return {};
    }
    const QString question =
        OpenImage::tr(
            "Make a multi-game image of the game images in %1?\n\nThe Tools window opens with "
            "that folder as its input; its Conversion button builds the image from every game "
            "image in the folder.")
            .arg(QDir::toNativeSeparators(folder));
    if (!dialogs::question(parent, OpenImage::tr("Multi-game image"), question))
        return {};
    // Only the folder is returned, not the files counted above. Dropping two images of a folder
    // that holds ten therefore leads to an image of all ten, as the question says.
    return folder;
}

QStringList droppedPaths(const QMimeData& data) {
    if (!data.hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        // One address that is not local empties the whole result, even after local files were
        // collected, so a drop is never taken in part.
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

// Has to skip the same forms of --language that languageArgument in startup.cpp reads, or a
// language code would be opened as a file. Counting starts at 1 to pass over the program's name.
QStringList fileArguments(const QStringList& arguments) {
    QStringList files;
    const QString option = QStringLiteral("--language");
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == option) {
            // Steps over the code as well: "--language ja a.pce" leaves only a.pce. As the last
            // argument, the option simply ends the loop.
            ++i;
            continue;
        }
        // In this form the code is part of the same argument, so nothing more is skipped.
        if (arguments[i].startsWith(option + QLatin1Char('=')))
            continue;
        files << QFileInfo(arguments[i]).absoluteFilePath();
    }
    return files;
}
