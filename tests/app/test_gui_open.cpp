// Image files given to the window: on its command line or dropped onto it,
// one image is identified in the console and becomes the file Flash's chooser
// and the Tools window start with; a file that is no image says why in one
// line; several files or a folder are offered to the multi-game image, which
// opens Tools with that folder.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "../catalog/forge_crc.h"
#include "catalog/card_database.h"
#include "catalog/user_dats.h"
#include "console.h"
#include "dialogs.h"
#include "flash_card.h"
#include "gui.h"
#include "installed_emulator.h"
#include "open_image.h"
#include "operations/clock.h"
#include "tools.h"

namespace {

// An erased flash card in an emulated reader (Flash gets as far as asking
// for its file), the data folder (DATs) a temporary one.
struct Reader {
    QTemporaryDir data;
    quelpa::SystemClock clock;
    quelpa::emu::InstalledEmulator emu{
        std::make_unique<quelpa::emu::FlashCard>(quelpa::emu::FlashCardConfig{}, clock), clock};
    Reader() { emu.platform().set_data_dir(data.path().toStdString()); }
};

struct Answers : dialogs::Provider {
    bool yes = false;
    QStringList questions;
    QString openDir; // where the last file chooser started
    QString getOpenFileName(QWidget*, const QString&, const QString& dir, const QString&) override {
        openDir = dir;
        return {};
    }
    bool question(QWidget*, const QString&, const QString& text) override {
        questions << text;
        return yes;
    }
};

// 256 KiB in the PC Engine form whose first 512 bytes name a card of the
// table with a known first block.
std::vector<std::uint8_t> namedImage(int& row) {
    row = -1;
    for (int r = 0; r < quelpa::kCardCount && row < 0; ++r)
        if (quelpa::card_head_crc_known(r))
            row = r;
    std::vector<std::uint8_t> image(0x40000);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    image[0] = 0x78; // SEI at the reset vector 0xE000
    image[0x1FFE] = 0x00;
    image[0x1FFF] = 0xE0;
    force_crc(image.data(), 512, quelpa::card_record(row).head_crc32);
    return image;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray bytesOf(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<int>(v.size()));
}

// The user's DAT vouching for `image`.
void datVouchesFor(const QString& dataDir, const std::vector<std::uint8_t>& image) {
    const quelpa::Digests d = quelpa::digests(image.data(), image.size());
    quelpa::DatRom rom;
    rom.game = "Named Game (Japan)";
    rom.rom = "Named Game (Japan).pce";
    rom.size = static_cast<std::int32_t>(image.size());
    rom.crc32 = d.crc32;
    rom.sha1 = d.sha1;
    rom.status = "verified";
    const std::string text = quelpa::format_dat_store({{"Test DAT", "1", "", {rom}}});
    writeFile(QDir(dataDir).filePath("dats.tsv"), QByteArray::fromStdString(text));
}

void drop(Gui& g, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&g, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&g, &event);
    QVERIFY(event.isAccepted());
}

// The console's lines after the first `before` characters, blank ones left out.
QStringList linesAfter(Console* console, int before) {
    QStringList lines;
    for (const QString& line : console->toPlainText().mid(before).split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line;
    return lines;
}

// The Tools window the next modal loop shows: its input path and whether
// Make MultiROM is chosen; closes it.
struct ToolsSeen {
    bool shown = false;
    QString inPath;
    bool multi = false;
    QTimer timer;
    ToolsSeen() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* tools = qobject_cast<Tools*>(QApplication::activeModalWidget());
            if (!tools)
                return;
            timer.stop();
            shown = true;
            inPath = tools->findChild<QLineEdit*>("lineEditInPath")->text();
            multi = tools->findChild<QCheckBox*>("radioButtonMultiROM")->isChecked();
            tools->reject();
        });
        timer.start();
    }
};

} // namespace

class TestGuiOpen : public QObject {
    Q_OBJECT
  private slots:
    void init() { dialogs::install(&answers); }
    void cleanup() {
        dialogs::install(nullptr);
        answers = Answers{};
    }

    void fileArgumentsLeaveOutTheLanguage() {
        const QString a = QFileInfo("a.pce").absoluteFilePath();
        QCOMPARE(fileArguments({"quelpa", "--language", "ja", "a.pce"}), QStringList{a});
        QCOMPARE(fileArguments({"quelpa", "--language=ja", "a.pce"}), QStringList{a});
        QCOMPARE(fileArguments({"quelpa"}), QStringList{});
    }

    // "quelpa FILE": what identify says, then Flash's chooser and the Tools
    // window start with the file.
    void startedWithAnImageIdentifiesItForFlashAndTools() {
        Reader reader;
        int row = -1;
        const std::vector<std::uint8_t> image = namedImage(row);
        const QString path = reader.data.filePath("game.pce");
        writeFile(path, bytesOf(image));
        datVouchesFor(reader.data.path(), image);
        Gui g;
        g.openPaths(fileArguments({"quelpa", "--language", "en", path}));
        const QString got = g.console->toPlainText();
        const quelpa::CardRecord card = quelpa::card_record(row);
        for (const QString& part :
             {"Image file: " + QDir::toNativeSeparators(path),
              QString("Size: 262144 bytes (256 KiB), no header"), QString("Form: PC Engine form"),
              "Card: " + QString::fromStdString(card.title),
              QString("DAT: good dump in Test DAT (1): Named Game (Japan)")})
            QVERIFY2(got.contains(part), qPrintable(part + "\n" + got));
        QCOMPARE(g.openedImage, path);

        g.flashButton->click();
        QCOMPARE(answers.openDir, path);

        ToolsSeen tools;
        g.toolsButton->click();
        QVERIFY(tools.shown);
        QCOMPARE(tools.inPath, QDir::toNativeSeparators(reader.data.path()));
        QVERIFY(!tools.multi);
    }

    void aFileThatIsNoImageSaysSoInOneLine_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("empty") << QByteArray() << "cannot be read or is empty";
        QTest::newRow("header only") << QByteArray(512, '\0') << "holds only a 512-byte header";
        QTest::newRow("too small")
            << QByteArray(100, '\x55') << "is 100 bytes, less than the 8192 bytes";
        QTest::newRow("no reset vector")
            << QByteArray(0x4000, '\0') << "is not a card image: no reset vector";
    }
    void aFileThatIsNoImageSaysSoInOneLine() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        Reader reader;
        const QString path = reader.data.filePath("notes.pce");
        writeFile(path, bytes);
        Gui g;
        const int before = g.console->toPlainText().size();
        g.openPaths({path});
        const QStringList block = linesAfter(g.console, before);
        QCOMPARE(block.size(), 1);
        QVERIFY2(block[0].startsWith(QDir::toNativeSeparators(path) + " " + why),
                 qPrintable(block[0]));
        QVERIFY(g.openedImage.isEmpty());
        g.flashButton->click();
        QCOMPARE(answers.openDir, QString("."));
    }

    void droppedImageIsIdentifiedAndFlashStartsAtIt() {
        Reader reader;
        int row = -1;
        const QString path = reader.data.filePath("dropped.pce");
        writeFile(path, bytesOf(namedImage(row)));
        Gui g;
        drop(g, {path});
        const QString title = QString::fromStdString(quelpa::card_record(row).title);
        QTRY_VERIFY(g.console->toPlainText().contains("Card: " + title));
        QCOMPARE(g.openedImage, path);
        g.flashButton->click();
        QCOMPARE(answers.openDir, path);
    }

    // Several files or a folder: the files that are no game image listed
    // with why, the question, and Tools with the folder on Yes.
    void droppedFilesOfferAMultiGameImage_data() {
        QTest::addColumn<QString>("dropped"); // "files", "folder", "two folders"
        QTest::addColumn<bool>("yes");
        QTest::newRow("files, yes") << "files" << true;
        QTest::newRow("files, no") << "files" << false;
        QTest::newRow("folder, yes") << "folder" << true;
        QTest::newRow("two folders, yes") << "two folders" << true;
    }
    void droppedFilesOfferAMultiGameImage() {
        QFETCH(QString, dropped);
        QFETCH(bool, yes);
        Reader reader;
        QDir data(reader.data.path());
        QVERIFY(data.mkpath("games") && data.mkpath("other"));
        const QString games = data.filePath("games");
        int row = -1;
        const QByteArray image = bytesOf(namedImage(row));
        writeFile(games + "/a.pce", image);
        writeFile(games + "/b.pce", image);
        writeFile(games + "/readme.txt", "text");
        writeFile(games + "/tiny.pce", QByteArray(100, '\x55'));
        writeFile(data.filePath("other/c.pce"), image);
        QStringList paths;
        if (dropped == "folder")
            paths = QStringList{games};
        else
            paths = QStringList{games + "/a.pce", games + "/b.pce", games + "/readme.txt",
                                games + "/tiny.pce"};
        if (dropped == "two folders")
            paths << data.filePath("other/c.pce");
        answers.yes = yes;
        Gui g;
        ToolsSeen tools;
        drop(g, paths);
        QTRY_COMPARE(answers.questions.size(), 1);
        QVERIFY(answers.questions[0].contains(QDir::toNativeSeparators(games)));
        QTRY_COMPARE(tools.shown, yes);
        if (yes) {
            QCOMPARE(tools.inPath, QDir::toNativeSeparators(games));
            QVERIFY(tools.multi);
        }
        const QString got = g.console->toPlainText();
        QVERIFY2(got.contains("readme.txt is not a game image: its name does not end in .pce"),
                 qPrintable(got));
        QVERIFY(got.contains("tiny.pce is 100 bytes, less than the 8192 bytes"));
        QCOMPARE(got.contains("the files are not all in one"), dropped == "two folders");
        QVERIFY(g.openedImage.isEmpty());
    }

  private:
    Answers answers;
};

QTEST_MAIN(TestGuiOpen)
#include "test_gui_open.moc"
