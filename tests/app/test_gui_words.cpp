// What the user reads in Chinese and in Japanese: the main flows run in the
// window (Info of a card the list knows, Info of a card read whole that only
// the user's DAT names, a Dump with its report, a Flash and a Flash stopped
// halfway, a conversion and a multi-game image in the ROM tools and their
// refusals, among them a file that is not there and a folder where the image
// goes, the DAT dialog refusing each kind of file and a DATs file another
// program holds, and About), every line of the console, the message boxes,
// the DAT dialog and About collected, and no English word may be left in them
// once the values are taken out: numbers, hashes, paths and file names, card
// and DAT titles, the libraries' names and licences, and the names that stay
// English in every language (kEnglishNames).

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include "../catalog/forge_crc.h"
#include "about.h"
#include "card.h"
#include "catalog/card_database.h"
#include "catalog/user_dats.h"
#include "catalog/user_file_lock.h"
#include "console.h"
#include "dat_dialog.h"
#include "dialogs.h"
#include "flash_card.h"
#include "gui.h"
#include "installed_emulator.h"
#include "library_list.h"
#include "operations/clock.h"
#include "romtools/transforms.h"
#include "tools.h"
#include "version/version.h"
#include "workers/flashthread.h"

namespace {

// Product, series, format, licence and unit names every language writes in
// English ("Web" too: Japanese writes Webサイト), and the emulated reader's
// own identity (a device text, shown as it is).
const QStringList kEnglishNames{"Quelpa",     "HuCard",     "ROM",        "DAT",
                                "DATs",       "PC Engine",  "PC-Engine",  "TurboGrafx-16",
                                "SuperGrafx", "CRC32",      "MD5",        "SHA-1",
                                "SHA-256",    "KiB",        "MiB",        "KB",
                                "Logiqx",     "clrmamepro", "V1",         "V3",
                                "USB",        "FW",         "PCE",        "TGX",
                                "sf2",        "MultiROM",   "MultiGames", "XML",
                                "zip",        "Varnok",     "Web",        "MIT",
                                "CFI"};

// Records the message boxes and answers the file choosers from queues.
struct Dialogs : dialogs::Provider {
    QStringList shown; // titles and texts
    QStringList files, folders;
    static QString next(QStringList& answers) {
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return next(files);
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return next(files);
    }
    QString getNewFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return next(files);
    }
    QString getExistingDirectory(QWidget*, const QString&, const QString&) override {
        return next(folders);
    }
    void message(QMessageBox::Icon, const QString& title, const QString& text) override {
        shown << title << text.split('\n');
    }
    bool question(QWidget*, const QString& title, const QString& text) override {
        shown << title << text.split('\n');
        return true;
    }
};

std::vector<std::uint8_t> pattern(std::size_t n, std::uint32_t x) {
    std::vector<std::uint8_t> image(n);
    for (auto& b : image) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    image[0x1FFE] = 0x00;
    image[0x1FFF] = 0xE0;
    return image;
}

QByteArray bytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<int>(v.size()));
}

void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

bool idle(const Gui& g) {
    return g.infoButton->isEnabled() && !g.stopButton->isEnabled();
}

// `line` with the values and the English names taken out; what is left must
// have no English word.
QString stripped(QString line, const QStringList& values) {
    for (const QString& v : values)
        line.remove(v);
    for (const QString& name : kEnglishNames)
        line.remove(QRegularExpression("\\b" + QRegularExpression::escape(name) + "\\b"));
    line.remove(QRegularExpression("<[^>]*>"));  // HTML tags
    line.remove(QRegularExpression("&[a-z]+;")); // and entities
    // File names, and a program's (the lock's holder: test_gui_words.exe on Windows).
    line.remove(QRegularExpression("\\S+\\.(pce|sgx|dat|txt|bin|exe)\\b",
                                   QRegularExpression::CaseInsensitiveOption));
    line.remove(QRegularExpression("\\b(0x)?[0-9a-fA-F]{8,}\\b")); // hashes
    // Paths, and codes: a token with a digit or an underscore (the device's
    // identity, the reader's label).
    line.remove(QRegularExpression("(?<![\\w.])[/\\\\][^\\s，、：（）()]+"));
    line.remove(QRegularExpression("\\b\\w*[_0-9]\\w*\\b"));
    return line;
}

QStringList englishLines(const QStringList& lines, const QStringList& values) {
    static const QRegularExpression word("[A-Za-z]{3,}");
    QStringList found;
    for (const QString& line : lines)
        if (stripped(line, values).contains(word))
            found << line;
    return found;
}

} // namespace

class TestGuiWords : public QObject {
    Q_OBJECT
  private slots:
    // The check itself finds an English word and leaves the values alone.
    void theCheckFindsEnglishWords() {
        const QStringList values{"Homebrew Hero (World)"};
        QCOMPARE(englishLines({QString::fromUtf8("卡带：Homebrew Hero (World)，CRC32 0a1b2c3d"),
                               QString::fromUtf8("转储报告：confirmed，1 次"),
                               QString::fromUtf8("文件：/tmp/a/Game.pce，512 KiB"),
                               QString::fromUtf8("设备：PCE_PCB02_FW301 /emu (PCE_EMU)")},
                              values),
                 QStringList{QString::fromUtf8("转储报告：confirmed，1 次")});
    }

    void nothingEnglishIsLeft_data() {
        QTest::addColumn<QString>("qm");
        QTest::newRow("Chinese") << "quelpa_chs.qm";
        QTest::newRow("Japanese") << "quelpa_ja.qm";
    }
    void nothingEnglishIsLeft() {
        QFETCH(QString, qm);
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(QUELPA_QM_DIR "/") + qm));
        qApp->installTranslator(&translator);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString work = data.filePath("work");
        QVERIFY(QDir().mkpath(work + "/games"));

        // A card only the user's DAT knows, by its whole contents.
        const std::vector<std::uint8_t> homebrew = pattern(0x40000, 91);
        const quelpa::Digests d = quelpa::digests(homebrew.data(), homebrew.size());
        quelpa::DatRom rom;
        rom.game = "Homebrew Hero (World)";
        rom.rom = "Homebrew Hero (World).pce";
        rom.size = static_cast<std::int32_t>(homebrew.size());
        rom.crc32 = d.crc32;
        rom.sha1 = d.sha1;
        rom.status = "verified";
        const std::string store = quelpa::format_dat_store({{"Test DAT", "1", "", {rom}}});
        write(data.filePath("dats.tsv"), QByteArray::fromStdString(store));

        quelpa::SystemClock clock;
        quelpa::emu::DeviceConfig config;
        config.faults.write_delay_ms = 10; // time for Stop to land within a Flash
        quelpa::emu::InstalledEmulator emu(
            std::make_unique<quelpa::emu::HuCard>(homebrew, quelpa::emu::HuCardLayout::Linear),
            clock, config);
        emu.platform().set_data_dir(data.path().toStdString());
        Dialogs dialogs;
        dialogs::install(&dialogs);
        QStringList values{data.path(), QDir::toNativeSeparators(data.path()),
                           "Homebrew Hero (World)", "Test DAT"};
        QStringList lines;
        {
            Gui g;
            g.infoButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
            dialogs.files << data.filePath("saved.pce");
            g.dumpButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);

            // A card the list knows, by a row whose first block is not known.
            int row = -1;
            for (int r = 0; r < quelpa::kCardCount && row < 0; ++r)
                if (quelpa::card_record(r).size == 0x40000 && !quelpa::card_head_crc_known(r))
                    row = r;
            std::vector<std::uint8_t> known = pattern(0x40000, 57);
            force_crc(known.data(), known.size(), quelpa::card_record(row).image_crc32);
            values << QString::fromStdString(quelpa::card_record(row).title)
                   << QString::fromStdString(quelpa::card_record(row).title_local)
                   << QString::fromStdString(quelpa::card_record(row).company);
            emu.device().insert_card(
                std::make_unique<quelpa::emu::HuCard>(known, quelpa::emu::HuCardLayout::Linear));
            g.infoButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);

            // A Flash of an erased flash card.
            emu.device().insert_card(
                std::make_unique<quelpa::emu::FlashCard>(quelpa::emu::FlashCardConfig{}, clock));
            write(work + "/flash.pce", bytes(pattern(0x20000, 7)));
            dialogs.files << work + "/flash.pce";
            g.flashButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(idle(g), 30000);

            // A Flash stopped as soon as the writing has begun.
            write(work + "/long.pce", bytes(pattern(0x80000, 11)));
            dialogs.files << work + "/long.pce";
            auto once = connect(g.flashThread, &Worker::set_progress, &g, [&](int done, int max) {
                if (max == 0x80000 && done > 0)
                    g.stopButton->click();
            });
            g.flashButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(idle(g), 30000);
            disconnect(once);
            lines << g.console->toPlainText().split('\n');
        }
        // The stop was seen (its lines are in the user's language).
        QVERIFY2(lines.join('\n').contains("524288"), qPrintable(lines.join('\n')));
        QVERIFY2(lines.join('\n').contains("Homebrew Hero (World)"), qPrintable(lines.join('\n')));

        // The ROM tools: a conversion, a multi-game image and a refusal.
        write(work + "/games/a.pce", bytes(pattern(0x20000, 3)));
        write(work + "/games/b.pce", bytes(pattern(0x40000, 5)));
        write(work + "/empty.pce", QByteArray(512, '\0'));
        write(work + "/big.pce", QByteArray(0x300000 + 100, '\0'));
        QVERIFY(QDir().mkpath(work + "/folder.pce"));
        {
            Tools tools;
            dialogs.files << work + "/flash.pce" << work + "/converted.pce";
            tools.f_conversion();
            dialogs.files << work + "/empty.pce";
            tools.f_conversion();
            dialogs.files << work + "/big.pce";
            tools.f_conversion();
            dialogs.files << work + "/missing.pce";
            tools.f_conversion();
            dialogs.files << work + "/folder.pce";
            tools.f_conversion();
            dialogs.files << work + "/flash.pce" << work + "/folder.pce";
            tools.f_conversion();
            tools.findChild<QAbstractButton*>("radioButtonMultiROM")->click();
            dialogs.folders << work + "/games";
            tools.f_setInputPath();
            dialogs.files << work + "/multi.pce";
            tools.f_conversion();
        }
        // The DAT dialog refuses every kind of file: one that is not a DAT, a
        // damaged XML and clrmamepro text, entries with no checksum to match,
        // a .zip with nothing in it, a folder, and the DATs file held by
        // another program.
        const QStringList refused{
            "<notes><note>a list of games</note></notes>\n",
            "<datafile><game name=\"a\"></datafile>\n",
            "<datafile></datafile>\n<datafile/>\n",
            "<datafile><game name=\"a\">&nope;</game></datafile>\n",
            "<datafile>\n<game name=\"a\"><rom name=\"a.pce\" size=\"1\" crc=\"zz\"/>",
            "<datafile>\n<game name=\"a\"><rom name=\"a.pce\" size=\"1\" crc=\"zz\"/></game>\n"
            "</datafile>\n",
            "game ( name x ) )",
            "game ( name \"x )",
            "clrmamepro ( name x ) game ( name x rom ( name a.pce size 1 crc 12345678 )",
            QString("PK\x05\x06") + QString(18, QChar(0)),
        };
        for (int i = 0; i < refused.size(); ++i)
            write(work + QString("/refused%1.dat").arg(i), refused[i].toLatin1());
        QVERIFY(QDir().mkpath(work + "/folder.dat"));
        const auto datOutcome = [&](const QString& file) {
            DatDialog dats;
            dats.importFile(file);
            lines << dats.findChild<QLabel*>("datOutcomeLabel")->text();
        };
        for (int i = 0; i < refused.size(); ++i)
            datOutcome(work + QString("/refused%1.dat").arg(i));
        datOutcome(work + "/folder.dat");
        write(work + "/good.dat",
              QByteArray::fromStdString("<datafile><game name=\"g\"><rom name=\"g.pce\" "
                                        "size=\"8192\" crc=\"12345678\"/></game></datafile>\n"));
        {
            const auto wait = quelpa::user_file_lock_wait();
            quelpa::set_user_file_lock_wait(std::chrono::milliseconds(0));
            const quelpa::UserFileLock held =
                quelpa::UserFileLock::take(data.filePath("dats.tsv").toStdString());
            QVERIFY(held.held());
            datOutcome(work + "/good.dat");
            quelpa::set_user_file_lock_wait(wait);
        }
        {
            About about;
            lines << about.windowTitle();
            for (const QGroupBox* box : about.findChildren<QGroupBox*>())
                lines << box->title();
            for (const QLabel* label : about.findChildren<QLabel*>())
                lines << label->text().split('\n');
            for (const QAbstractButton* button : about.findChildren<QAbstractButton*>())
                lines << button->text();
            values << libraryList().split('\n') << QString::fromStdString(quelpa::version_text());
        }
        dialogs::install(nullptr);
        qApp->removeTranslator(&translator);
        lines << dialogs.shown;
        QVERIFY2(dialogs.shown.size() > 4, qPrintable(dialogs.shown.join('\n')));

        const QStringList english = englishLines(lines, values);
        QVERIFY2(english.isEmpty(), qPrintable("English words left:\n" + english.join('\n')));
    }
};

QTEST_MAIN(TestGuiWords)
#include "test_gui_words.moc"
