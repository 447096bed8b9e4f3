// The ROM tools dialog: its widgets and states, and its flows with the file
// choosers and message boxes answered through the dialogs seam.
#ifndef _WIN32
#include "../cli/file_size_limit.h"
#endif
#include "dat_dialog.h"
#include "dialogs.h"
#include "romtools/multirom.h"
#include "romtools/transforms.h"
#include "tools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

struct Asked {
    QString kind, caption, dir, filter;
    QWidget* parent;
};
struct Shown {
    QMessageBox::Icon icon;
    QString title, text;
};

// Answers the dialogs from queues and records every question and message.
struct FakeDialogs : dialogs::Provider {
    QStringList openAnswers, saveAnswers, folderAnswers;
    QList<Asked> asked;
    QList<Shown> shown;

    QString next(QStringList& answers) {
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString getOpenFileName(QWidget* p, const QString& c, const QString& d,
                            const QString& f) override {
        asked.append({"open", c, d, f, p});
        return next(openAnswers);
    }
    QString getSaveFileName(QWidget* p, const QString& c, const QString& d,
                            const QString& f) override {
        asked.append({"save", c, d, f, p});
        return next(saveAnswers);
    }
    QString getNewFileName(QWidget* p, const QString& c, const QString& d,
                           const QString& f) override {
        return getSaveFileName(p, c, d, f);
    }
    QString getExistingDirectory(QWidget* p, const QString& c, const QString& d) override {
        asked.append({"folder", c, d, QString(), p});
        return next(folderAnswers);
    }
    // Questions are recorded apart from the choosers and answered Yes unless
    // `replies` says otherwise.
    QStringList questions;
    QList<bool> replies;
    bool question(QWidget*, const QString&, const QString& text) override {
        questions << text;
        return replies.isEmpty() ? true : replies.takeFirst();
    }
    void message(QMessageBox::Icon icon, const QString& title, const QString& text) override {
        shown.append({icon, title, text});
    }
};

QByteArray plainImage(int n) {
    QByteArray v(n, '\0');
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<char>(i * 7 + (i >> 17));
    v[0] = 0x78;
    v[0x1FFE] = 0x00;
    v[0x1FFF] = static_cast<char>(0xE0);
    return v;
}

QByteArray reversed(QByteArray v) {
    for (char& c : v)
        c = static_cast<char>(quelpa::reverseBits(static_cast<std::uint8_t>(c)));
    return v;
}

// "PATCH", "Eng" at 0x100, a run of 16 0x20 at 0x2000, "EOF".
const QByteArray kIps("PATCH\x00\x01\x00\x00\x03"
                      "Eng\x00\x20\x00\x00\x00\x00\x10\x20"
                      "EOF",
                      24);

QByteArray patchedImage(QByteArray v) {
    v.replace(0x100, 3, "Eng");
    v.replace(0x2000, 16, QByteArray(16, ' '));
    return v;
}

QByteArray mirrored(const QByteArray& in) {
    QByteArray out(quelpa::kMirrorMaxLength, '\0');
    const int n = quelpa::mirrorRom(reinterpret_cast<const std::uint8_t*>(in.constData()),
                                    in.size(), reinterpret_cast<std::uint8_t*>(out.data()));
    return out.left(n);
}

} // namespace

class TestToolsDialog : public QObject {
    Q_OBJECT

  private:
    FakeDialogs fake;
    // A fresh folder for each test function and data row.
    std::unique_ptr<QTemporaryDir> dir;

    template <typename T> static T* child(Tools& d, const char* name) {
        T* w = d.findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QString path(const QString& name) const { return dir->filePath(name); }
    void write(const QString& name, const QByteArray& data) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // A path as the window shows it.
    QString shownPath(const QString& name) const { return QDir::toNativeSeparators(path(name)); }
    QStringList texts() const {
        QStringList t;
        for (const Shown& s : fake.shown)
            t << s.text;
        return t;
    }

  private slots:
    void init() {
        fake = FakeDialogs();
        dialogs::install(&fake);
        dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { dialogs::install(nullptr); }

    void initialState() {
        Tools d;
        QCOMPARE(d.objectName(), QString("Dialog"));
        QCOMPARE(d.windowTitle(), QString("ROM TOOLS"));
        QCOMPARE(d.size(), QSize(491, 230));

        struct Row {
            const char *name, *className, *layout;
            int row, column;
            QString text, toolTip;
            bool enabled, checked;
        };
        const QString none;
        const QString empty = "<html><head/><body><p><br/></p></body></html>";
        const Row rows[] = {
            {"checkBoxMirrorROM", "QCheckBox", "gridLayout", 0, 0, "Mirror ROM", none, true, false},
            {"radioButtonBatch", "QRadioButton", "gridLayout", 1, 0, "Batch Conversion",
             "<html><head/><body><p>Batch conversion.</p></body></html>", false, false},
            {"radioButtonMultiROM", "QCheckBox", "gridLayout", 1, 1, "Make MultiROM", none, true,
             false},
            {"checkBoxRegionFree", "QCheckBox", "gridLayout", 2, 0, "Region free",
             "<html><head/><body><p>Patch the region check of American (TurboGrafx-16) cards so "
             "the output also runs on a PC Engine.</p></body></html>",
             true, false},
            {"radioButtonToPCE", "QRadioButton", "gridLayout_2", 0, 0, "Format to PCE",
             "<html><head/><body><p>Output ROM can play on PCE.</p></body></html>", true, true},
            {"radioButtonToTGX", "QRadioButton", "gridLayout_2", 0, 1, "Format to TGX",
             "<html><head/><body><p>Output ROM can play on TGX.</p></body></html>", true, false},
            {"commandLinkButtonInPath", "QCommandLinkButton", "gridLayout_3", 0, 0,
             "Set Input Path", none, false, false},
            {"lineEditInPath", "QLineEdit", "gridLayout_3", 0, 1, "", empty, true, false},
            {"commandLinkButtonOutPath", "QCommandLinkButton", "gridLayout_3", 1, 0,
             "Set Output Path", none, false, false},
            {"lineEditOutPath", "QLineEdit", "gridLayout_3", 1, 1, "", empty, true, false},
            {"pushButtonConversion", "QPushButton", "gridLayout_4", 3, 0, "Conversion", none, true,
             false},
        };
        for (const Row& r : rows) {
            QWidget* w = child<QWidget>(d, r.name);
            QCOMPARE(w->metaObject()->className(), r.className);
            QCOMPARE(w->parentWidget(), &d);
            QCOMPARE(w->toolTip(), r.toolTip);
            QCOMPARE(w->isEnabled(), r.enabled);
            auto* layout = d.findChild<QGridLayout*>(r.layout);
            QVERIFY2(layout, r.layout);
            QCOMPARE(layout->itemAtPosition(r.row, r.column)->widget(), w);
            if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                QCOMPARE(b->text(), r.text);
                QCOMPARE(b->isChecked(), r.checked);
            } else {
                auto* e = qobject_cast<QLineEdit*>(w);
                QVERIFY(e->text().isEmpty());
                QVERIFY(e->isReadOnly());
                QVERIFY(e->dragEnabled());
            }
        }
        QVERIFY(child<QLineEdit>(d, "lineEditOutPath")->acceptDrops());
        auto* grid4 = d.findChild<QGridLayout*>("gridLayout_4");
        QCOMPARE(d.layout(), grid4);
        QCOMPARE(grid4->itemAtPosition(0, 0)->layout(), d.findChild<QGridLayout*>("gridLayout"));
        QCOMPARE(grid4->itemAtPosition(1, 0)->layout(), d.findChild<QGridLayout*>("gridLayout_2"));
        QCOMPARE(grid4->itemAtPosition(2, 0)->layout(), d.findChild<QGridLayout*>("gridLayout_3"));

        for (const char* name : {"commandLinkButtonInPath", "commandLinkButtonOutPath"}) {
            const QFont f = child<QWidget>(d, name)->font();
            QCOMPARE(f.pointSize(), 12);
            QCOMPARE(int(f.weight()), int(QFont::Normal)); // 50 in Qt 5, 400 in Qt 6
            QVERIFY(!f.bold());
        }
        auto* in = child<QCommandLinkButton>(d, "commandLinkButtonInPath");
        QCOMPARE(in->iconSize(), QSize(20, 20));
        QVERIFY(!in->autoFillBackground());

        auto* pce = child<QRadioButton>(d, "radioButtonToPCE");
        auto* tgx = child<QRadioButton>(d, "radioButtonToTGX");
        QButtonGroup* group = pce->group();
        QVERIFY(group && group->exclusive() && group == tgx->group());
        QCOMPARE(group->id(pce), 0);
        QCOMPARE(group->id(tgx), 1);
        QCOMPARE(group->parent(), nullptr);
        tgx->click();
        QVERIFY(!pce->isChecked());
    }

    // Widget texts translate in the context "Dialog", the file choosers'
    // captions and filters in "Tools"; message texts stay as they are.
    void chineseTexts() {
        QTranslator translator;
        QVERIFY(translator.load(QUELPA_QM_FILE));
        qApp->installTranslator(&translator);
        {
            write("in.pce", plainImage(0x20000));
            Tools d;
            QCOMPARE(d.windowTitle(), QString::fromUtf8("ROM 工具"));
            QCOMPARE(child<QPushButton>(d, "pushButtonConversion")->text(),
                     QString::fromUtf8("转换"));
            QCOMPARE(child<QCheckBox>(d, "checkBoxRegionFree")->text(),
                     QString::fromUtf8("去除区域限制"));
            QVERIFY(child<QCheckBox>(d, "checkBoxRegionFree")
                        ->toolTip()
                        .contains(QString::fromUtf8("区域检查")));
            fake.openAnswers = QStringList{path("in.pce")};
            d.f_conversion();
            QCOMPARE(fake.asked[0].caption, QString::fromUtf8("选择 ROM 文件。"));
            QCOMPARE(fake.asked[1].caption, QString::fromUtf8("将 ROM 保存到..."));
            QCOMPARE(fake.asked[1].filter, QString::fromUtf8("PCE/TGX ROM 文件 (*.pce)"));
        }
        qApp->removeTranslator(&translator);
    }

    void pathRowsFollowMakeMultiRom() {
        Tools d;
        auto* multi = child<QCheckBox>(d, "radioButtonMultiROM");
        auto state = [&] {
            return QList<bool>{child<QWidget>(d, "commandLinkButtonInPath")->isEnabled(),
                               child<QWidget>(d, "lineEditInPath")->isEnabled(),
                               child<QWidget>(d, "commandLinkButtonOutPath")->isEnabled(),
                               child<QWidget>(d, "lineEditOutPath")->isEnabled()};
        };
        QTest::mouseClick(multi, Qt::LeftButton);
        QCOMPARE(state(), (QList<bool>{true, true, false, false}));
        QTest::mouseClick(multi, Qt::LeftButton);
        QCOMPARE(state(), (QList<bool>{false, false, false, false}));
        d.f_RadioBatch();
        QCOMPARE(state(), (QList<bool>{true, true, true, true}));
    }

    void folderChoosers() {
        Tools d;
        child<QCheckBox>(d, "radioButtonMultiROM")->click();
        auto* inField = child<QLineEdit>(d, "lineEditInPath");
        fake.folderAnswers = QStringList{"/games", ""};
        child<QCommandLinkButton>(d, "commandLinkButtonInPath")->click();
        QCOMPARE(inField->text(), QDir::toNativeSeparators("/games"));
        child<QCommandLinkButton>(d, "commandLinkButtonInPath")->click();
        // A cancelled choice keeps the field. Windows shows its own separators.
        QCOMPARE(inField->text(), QDir::toNativeSeparators("/games"));
        QCOMPARE(fake.asked.size(), 2);
        QCOMPARE(fake.asked[0].kind, QString("folder"));
        QCOMPARE(fake.asked[0].parent, nullptr);
        QVERIFY(fake.asked[0].caption.isEmpty() && fake.asked[0].dir.isEmpty());

        fake.folderAnswers = QStringList{"/out"};
        d.f_setOutputPath();
        QCOMPARE(child<QLineEdit>(d, "lineEditOutPath")->text(), QDir::toNativeSeparators("/out"));
        QVERIFY(fake.shown.isEmpty());
    }

    // `summary`: what the message says after "Conversion OK.", %1 standing
    // for the input's path, %2 for the output's.
    void singleFile_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<bool>("toTgx");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("summary");

        const QByteArray plain = plainImage(0x60000);
        QTest::newRow("defaults: plain to PCE")
            << plain << false << false << plain
            << "%1 (393216 bytes, PC Engine form) -> %2 (393216 bytes, PC Engine form, no header)";
        QTest::newRow("plain to TGX")
            << plain << false << true << reversed(plain)
            << "%1 (393216 bytes, PC Engine form) -> %2 (393216 bytes, TurboGrafx-16 form, no "
               "header)";
        QTest::newRow("TGX to PCE")
            << reversed(plain) << false << false << plain
            << "%1 (393216 bytes, TurboGrafx-16 form) -> %2 (393216 bytes, PC Engine form, no "
               "header)";
        QTest::newRow("header stripped")
            << QByteArray(512, 'h') + plainImage(0x100000) << false << false << plainImage(0x100000)
            << "%1 (1049088 bytes, PC Engine form) -> %2 (1048576 bytes, PC Engine form, "
               "512-byte header stripped)";
        QTest::newRow("384 KiB mirrored")
            << plain << true << false << mirrored(plain)
            << "%1 (393216 bytes, PC Engine form) -> %2 (1048576 bytes, PC Engine form, no "
               "header, mirrored)";
        QTest::newRow("384 KiB mirrored to TGX")
            << plain << true << true << reversed(mirrored(plain))
            << "%1 (393216 bytes, PC Engine form) -> %2 (1048576 bytes, TurboGrafx-16 form, no "
               "header, mirrored)";
        const QByteArray exact = plainImage(0x300000);
        QTest::newRow("3 MiB after a header")
            << QByteArray(512, 'h') + exact << false << false << exact
            << "%1 (3146240 bytes, PC Engine form) -> %2 (3145728 bytes, PC Engine form, "
               "512-byte header stripped)";
    }

    void singleFile() {
        QFETCH(QByteArray, input);
        QFETCH(bool, mirror);
        QFETCH(bool, toTgx);
        QFETCH(QByteArray, expected);
        QFETCH(QString, summary);
        write("in.pce", input);
        write("out.pce", "an older file");

        Tools d;
        child<QCheckBox>(d, "checkBoxMirrorROM")->setChecked(mirror);
        if (toTgx)
            child<QRadioButton>(d, "radioButtonToTGX")->click();
        fake.openAnswers = QStringList{path("in.pce")};
        fake.saveAnswers = QStringList{path("out.pce")};
        QTest::mouseClick(child<QPushButton>(d, "pushButtonConversion"), Qt::LeftButton);

        QCOMPARE(texts(), QStringList{"Conversion OK.\n" +
                                      summary.arg(shownPath("in.pce"), shownPath("out.pce"))});
        // The older file is replaced once the user said so.
        QCOMPARE(fake.questions, QStringList{shownPath("out.pce") + " exists. Replace it?"});
        QCOMPARE(fake.shown.last().icon, QMessageBox::Information);
        QCOMPARE(fake.shown.last().title, QString("Information"));
        QCOMPARE(fake.asked.size(), 2);
        QCOMPARE(fake.asked[0].kind, QString("open"));
        QCOMPARE(fake.asked[0].caption, QString("Get ROM File."));
        QCOMPARE(fake.asked[0].dir, QString("."));
        QCOMPARE(fake.asked[0].filter, QString("PCE ROM Files (*.pce)"));
        QCOMPARE(fake.asked[0].parent, &d);
        QCOMPARE(fake.asked[1].kind, QString("save"));
        QCOMPARE(fake.asked[1].caption, QString("Save ROM to..."));
        QCOMPARE(fake.asked[1].dir, QString("."));
        QCOMPARE(fake.asked[1].filter, QString("PCE/TGX Rom Files (*.pce)"));
        QCOMPARE(fake.asked[1].parent, &d);
        QVERIFY(read("out.pce") == expected);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{"in.pce", "out.pce"}));
    }

    // An image whose form is unknown is not converted: the message says so,
    // no save name is asked for and no file is written.
    void singleFileOfUnknownForm() {
        const QByteArray noise(0x20000, '\0');
        write("noise.pce", noise);
        Tools d;
        fake.openAnswers = QStringList{path("noise.pce")};
        fake.saveAnswers = QStringList{path("out.pce")};
        d.f_conversion();
        QCOMPARE(texts(),
                 QStringList{"Nothing converted: the byte form of " + shownPath("noise.pce") +
                             " is unknown (no reset vector in its first 8 KiB); no file "
                             "was written."});
        QCOMPARE(fake.shown[0].icon, QMessageBox::Warning);
        QCOMPARE(fake.asked.size(), 1);
        QVERIFY(read("noise.pce") == noise);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"noise.pce"});
    }

    // Answering No to the question keeps the existing file and says nothing
    // more; a new file is written without a question.
    void replacingAsksFirst() {
        write("in.pce", plainImage(0x20000));
        write("out.pce", "an older file");
        Tools d;
        fake.openAnswers = QStringList{path("in.pce"), path("in.pce")};
        fake.saveAnswers = QStringList{path("out.pce"), path("new.pce")};
        fake.replies = {false};
        d.f_conversion();
        QCOMPARE(fake.questions, QStringList{shownPath("out.pce") + " exists. Replace it?"});
        QVERIFY(fake.shown.isEmpty());
        QCOMPARE(read("out.pce"), QByteArray("an older file"));
        d.f_conversion();
        QCOMPARE(fake.questions.size(), 1);
        QCOMPARE(texts().size(), 1);
        QVERIFY(texts()[0].contains(" -> " + shownPath("new.pce") + " ("));
        QVERIFY(read("new.pce") == plainImage(0x20000));
    }

    void singleFileFailures_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("savePrompted");
        QTest::newRow("missing input") << "missing.pce"
                                       << "out.pce"
                                       << "Open ROM error." << false;
        QTest::newRow("folder as input") << "folder"
                                         << "out.pce"
                                         << "Open ROM error." << false;
        QTest::newRow("empty input") << "empty.pce"
                                     << "out.pce"
                                     << "Read ROM error." << false;
        QTest::newRow("only a header") << "header.pce"
                                       << "out.pce"
                                       << "The ROM is empty after its 512-byte header." << false;
        QTest::newRow("output folder missing") << "in.pce"
                                               << "nowhere/out.pce"
                                               << "Open File error.." << true;
        // %1 stands for the output's path.
        QTest::newRow("output is a folder")
            << "in.pce"
            << "folder"
            << "Open File error.. %1 is a directory; nothing was written." << true;
        QTest::newRow("larger than 3 MiB")
            << "big.pce"
            << "out.pce"
            << "The ROM file is 3145828 bytes, more than the 3145728 bytes (3 MiB) a conversion "
               "takes; nothing was converted."
            << false;
        QTest::newRow("mirrored above 2.5 MiB")
            << "mirror:big-mirror.pce"
            << "out.pce"
            << "The ROM file is 2625536 bytes, more than the 2621440 bytes (2.5 MiB) Mirror ROM "
               "lays out; nothing was converted."
            << false;
        QTest::newRow("output is the input") << "in.pce"
                                             << "in.pce"
                                             << "The output file %1 is one of the input files; "
                                                "nothing was written."
                                             << true;
    }

    void singleFileFailures() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QString, message);
        QFETCH(bool, savePrompted);
        write("in.pce", plainImage(0x20000));
        write("empty.pce", {});
        write("header.pce", QByteArray(512, 'h'));
        write("big.pce", plainImage(0x300000 + 100));
        write("big-mirror.pce", plainImage(0x280000 + 4096));
        write("out.pce", "an older file");
        QDir(dir->path()).mkpath("folder");

        Tools d;
        if (input.startsWith("mirror:")) {
            input = input.mid(7);
            child<QCheckBox>(d, "checkBoxMirrorROM")->setChecked(true);
        }
        fake.openAnswers = QStringList{path(input)};
        fake.saveAnswers = QStringList{path(output)};
        d.f_conversion();
        // The window shows the path as Windows writes it there.
        const QString shown = QDir::toNativeSeparators(path(output));
        QCOMPARE(texts(), QStringList{message.contains("%1") ? message.arg(shown) : message});
        QCOMPARE(fake.shown[0].icon, QMessageBox::Warning);
        QCOMPARE(fake.shown[0].title, QString("Information"));
        QCOMPARE(fake.asked.size(), savePrompted ? 2 : 1);
        QCOMPARE(read("out.pce"), QByteArray("an older file"));
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files),
                 (QStringList{"big-mirror.pce", "big.pce", "empty.pce", "header.pce", "in.pce",
                              "out.pce"}));
        QVERIFY(QDir(path("folder")).isEmpty());
        QVERIFY(!QDir(path("nowhere")).exists());
    }

    // The disk fills up while the image is saved: the older file survives and
    // the user is told, instead of "Conversion OK." over a cut-off file.
    void failedWriteKeepsTheOlderFile() {
#ifdef _WIN32
        QSKIP("a full disk is made with a file size limit, which Windows does not have");
#else
        write("in.pce", plainImage(0x100000));
        write("out.pce", "an older file");
        Tools d;
        fake.openAnswers = QStringList{path("in.pce")};
        fake.saveAnswers = QStringList{path("out.pce")};

        {
            FileSizeLimit limit(64 * 1024);
            d.f_conversion();
        }

        QCOMPARE(texts(), QStringList{"Write ROM error; the output file was not changed."});
        QCOMPARE(fake.shown[0].icon, QMessageBox::Warning);
        QCOMPARE(read("out.pce"), QByteArray("an older file"));
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{"in.pce", "out.pce"}));
#endif
    }

    void cancelledChoosersDoNothing() {
        write("in.pce", plainImage(0x20000));
        Tools d;
        fake.openAnswers = QStringList{""};
        d.f_conversion();
        fake.openAnswers = QStringList{path("in.pce")};
        fake.saveAnswers = QStringList{""};
        d.f_conversion();
        QCOMPARE(fake.asked.size(), 3);
        QVERIFY(fake.shown.isEmpty());
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"in.pce"});
    }

    void multiRomNeedsInputPath() {
        Tools d;
        child<QCheckBox>(d, "radioButtonMultiROM")->click();
        d.f_conversion();
        QCOMPARE(texts(), QStringList{"Please set input path."});
        QCOMPARE(fake.shown[0].icon, QMessageBox::Warning);
        QCOMPARE(fake.shown[0].title, QString("Information"));
        QVERIFY(fake.asked.isEmpty());
    }

    // The games of the chosen folder, with the menu looked up in the working
    // directory, saved as the builder makes the image.
    void multiRom_data() {
        QTest::addColumn<bool>("toTgx");
        QTest::addColumn<bool>("menuFile");
        QTest::newRow("PC Engine, built-in menu") << false << false;
        QTest::newRow("TurboGrafx-16, built-in menu") << true << false;
        QTest::newRow("PC Engine, PCEMENU.BIN") << false << true;
    }

    void multiRom() {
        QFETCH(bool, toTgx);
        QFETCH(bool, menuFile);
        QDir(dir->path()).mkpath("games");
        QDir(dir->path()).mkpath("cwd");
        write("games/b.pce", plainImage(0x40000));
        write("games/A.pce", reversed(plainImage(0x20000)));
        write("games/d.PCE", plainImage(0x20000));
        const QByteArray menu = plainImage(0x2000);
        if (menuFile)
            write("cwd/PCEMENU.BIN", menu);
        write("out.pce", "an older file");
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(path("cwd")));

        Tools d;
        child<QCheckBox>(d, "radioButtonMultiROM")->click();
        if (toTgx)
            child<QRadioButton>(d, "radioButtonToTGX")->click();
        fake.folderAnswers = QStringList{path("games")};
        fake.saveAnswers = QStringList{path("out.pce")};
        d.f_setInputPath();
        d.f_conversion();
        QDir::setCurrent(cwd);

        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].startsWith("Conversion OK.\n" + shownPath("games") + " -> " +
                                       shownPath("out.pce") + " (655360 bytes, "),
                 qPrintable(texts()[0]));
        QVERIFY2(
            texts()[0].endsWith("\nGames put in:\n1. A, 128 KiB\n2. B, 256 KiB\n3. D, 128 KiB"),
            qPrintable(texts()[0]));
        QCOMPARE(fake.shown[0].icon, QMessageBox::Information);
        QCOMPARE(fake.asked.size(), 2);
        QCOMPARE(fake.asked[1].kind, QString("save"));
        QCOMPARE(fake.asked[1].caption, QString("Save ROM to..."));
        QCOMPARE(fake.asked[1].dir, QString("."));
        QCOMPARE(fake.asked[1].filter, QString("PCE/TGX Rom Files (*.pce)"));
        QCOMPARE(fake.asked[1].parent, &d);

        quelpa::MultiRomBuilder builder;
        QVERIFY(builder.build(path("games").toStdString(), path("cwd").toStdString(), !toTgx));
        QCOMPARE(builder.menuFromFile(), menuFile);
        QCOMPARE(int(builder.entries().size()), 3);
        QCOMPARE(builder.entries()[0].name, std::string("A"));
        QCOMPARE(builder.entries()[1].name, std::string("B"));
        QCOMPARE(builder.entries()[2].name, std::string("D"));
        const QByteArray saved = read("out.pce");
        QCOMPARE(saved.size(), 0x20000 + 0x20000 + 0x40000 + 0x20000);
        QVERIFY(saved ==
                QByteArray(reinterpret_cast<const char*>(builder.image()), builder.length()));

        // The table in the plain form: A, then B, then the end byte.
        const QByteArray plain = toTgx ? reversed(saved) : saved;
        QCOMPARE(plain.mid(0x1800 + 5, 2), QByteArray("A "));
        QCOMPARE(plain.mid(0x1820 + 5, 2), QByteArray("B "));
        QCOMPARE(plain.mid(0x1840 + 5, 2), QByteArray("D "));
        QCOMPARE(quint8(plain[0x1860]), quint8(0xFF));
        if (menuFile)
            QVERIFY(plain.left(0x1800) == menu.left(0x1800));
    }

    // "Region free" patches the region check in both flows and says how many
    // places it changed.
    void regionFree_data() {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<bool>("withCheck");
        QTest::addColumn<QString>("message");
        // %1 stands for the input, %2 for the output.
        const QString single = "Conversion OK.\n%1 (131072 bytes, TurboGrafx-16 form) -> %2 "
                               "(131072 bytes, PC Engine form, no header, ";
        QTest::newRow("single file")
            << false << true << single + "region check patched at 1 place)";
        QTest::newRow("single file, no check")
            << false << false << single + "no region check found)";
        QTest::newRow("MultiROM") << true << true
                                  << QString("Conversion OK.\n%1 -> %2 (262144 bytes, PC Engine "
                                             "form, menu: built-in)\nGames put in:\n1. US, "
                                             "128 KiB (region check patched)");
    }

    void regionFree() {
        QFETCH(bool, multi);
        QFETCH(bool, withCheck);
        QFETCH(QString, message);
        const QByteArray check("\xAD\x00\x10\x29\x40\xF0\x0C", 7);
        QByteArray game = plainImage(0x20000);
        if (withCheck)
            game.replace(0x40, check.size(), check);
        QByteArray expected = game;
        if (withCheck)
            expected[0x45] = static_cast<char>(0x80);
        QDir(dir->path()).mkpath("games");
        write("games/us.pce", reversed(game)); // a TurboGrafx-16 dump

        Tools d;
        child<QCheckBox>(d, "checkBoxRegionFree")->click();
        if (multi) {
            child<QCheckBox>(d, "radioButtonMultiROM")->click();
            fake.folderAnswers = QStringList{path("games")};
            d.f_setInputPath();
        }
        fake.openAnswers = QStringList{path("games/us.pce")};
        fake.saveAnswers = QStringList{path("out.pce")};
        d.f_conversion();

        QCOMPARE(texts(), QStringList{message.arg(shownPath(multi ? "games" : "games/us.pce"),
                                                  shownPath("out.pce"))});
        const QByteArray saved = read("out.pce");
        QVERIFY(saved.right(0x20000) == expected);
        if (multi) // the menu and its table are left alone
            QCOMPARE(saved.mid(0x1800 + 5, 3), QByteArray("US "));
    }

    // The message after the save lists the games put in and every file left
    // out with why: a game name in capitals is a game, a backup whose name
    // only holds ".pce" is none, and an empty or too small file is left out.
    void multiRomSaysWhatWentIn_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("listed");
        QTest::newRow("empty game")
            << QStringList{"a.pce", "b.pce:empty", "c.pce"}
            << "(393216 bytes, PC Engine form, menu: built-in)\nGames put in:\n1. A, 128 KiB\n"
               "2. C, 128 KiB\nFiles left out:\nb.pce cannot be read or is empty";
        QTest::newRow("UPPER.PCE, a backup, a small file")
            << QStringList{"UPPER.PCE", "notes.pce.bak:22", "small.pce:100"}
            << "(262144 bytes, PC Engine form, menu: built-in)\nGames put in:\n1. UPPER, 128 KiB\n"
               "Files left out:\n"
               "notes.pce.bak is not a game image: its name does not end in .pce\n"
               "small.pce is 100 bytes, less than the 8192 bytes of a card image's smallest part";
        QTest::newRow("no game") << QStringList{"notes.txt:5"}
                                 << "(131072 bytes, PC Engine form, menu: built-in)\n"
                                    "no games: the image holds only the menu\nFiles left out:\n"
                                    "notes.txt is not a game image: its name does not end in .pce";
    }

    void multiRomSaysWhatWentIn() {
        QFETCH(QStringList, files);
        QFETCH(QString, listed);
        QDir(dir->path()).mkpath("games");
        for (const QString& f : files) {
            const QString name = f.section(':', 0, 0);
            const QString size = f.section(':', 1);
            write("games/" + name, size.isEmpty()    ? plainImage(0x20000)
                                   : size == "empty" ? QByteArray()
                                                     : QByteArray(size.toInt(), 'x'));
        }
        Tools d;
        child<QCheckBox>(d, "radioButtonMultiROM")->click();
        fake.folderAnswers = QStringList{path("games")};
        fake.saveAnswers = QStringList{path("out.pce")};
        d.f_setInputPath();
        d.f_conversion();

        QCOMPARE(texts(), QStringList{"Conversion OK.\n" + shownPath("games") + " -> " +
                                      shownPath("out.pce") + " " + listed});
        QCOMPARE(fake.shown[0].icon, QMessageBox::Information);
        quelpa::MultiRomBuilder builder;
        QVERIFY(
            builder.build(path("games").toStdString(), QDir::currentPath().toStdString(), true));
        QVERIFY(read("out.pce") ==
                QByteArray(reinterpret_cast<const char*>(builder.image()), builder.length()));
    }

    // Cancelling the save chooser after a build writes nothing.
    void multiRomCancelledSave() {
        QDir(dir->path()).mkpath("games");
        write("games/a.pce", plainImage(0x20000));
        Tools d;
        child<QCheckBox>(d, "radioButtonMultiROM")->click();
        fake.folderAnswers = QStringList{path("games")};
        d.f_setInputPath();
        d.f_conversion();
        QCOMPARE(fake.asked.size(), 2);
        QVERIFY(fake.shown.isEmpty());
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{});
    }

    // The user's DATs need no reader/writer either, so they are reached from here.
    void datsButtonOpensYourDats() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir->path()));
        Tools d;
        auto* button = child<QPushButton>(d, "pushButtonDats");
        QCOMPARE(button->text(), QString("Your DATs..."));
        auto* layout = d.findChild<QGridLayout*>("gridLayout_4");
        QCOMPARE(layout->itemAtPosition(4, 0)->widget(), button);
        QString opened;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dats = qobject_cast<DatDialog*>(modal)) {
                opened = dats->windowTitle() + " " + dats->parentWidget()->objectName();
                dats->reject();
            } else if (modal) {
                modal->close();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened, QString("Your DATs Dialog"));
    }

    // Apply patch...: the image, the patch and the output asked in turn, the
    // output proposed beside the image; the lines of quelpa-cli patch said
    // after the file is written.
    void applyPatchWritesThePatchedImage() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir->path()));
        const QByteArray image = plainImage(0x20000);
        write("game.pce", image);
        write("fan.ips", kIps);
        Tools d;
        auto* button = child<QPushButton>(d, "pushButtonPatch");
        QCOMPARE(button->text(), QString("Apply patch..."));
        QCOMPARE(d.findChild<QGridLayout*>("gridLayout_4")->itemAtPosition(5, 0)->widget(), button);
        fake.openAnswers = QStringList{path("game.pce"), path("fan.ips")};
        fake.saveAnswers = QStringList{path("out.pce")};
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(fake.asked.size(), 3);
        QCOMPARE(fake.asked[1].dir, dir->path());
        QCOMPARE(fake.asked[2].dir, path("game (patched).pce"));
        QCOMPARE(read("out.pce"), patchedImage(image));
        QCOMPARE(read("game.pce"), image);
        QCOMPARE(fake.shown.size(), 1);
        QCOMPARE(fake.shown[0].icon, QMessageBox::Information);
        const QStringList lines = fake.shown[0].text.split('\n');
        QCOMPARE(lines.value(0), QString("Patch applied."));
        QVERIFY2(lines.value(1).startsWith("Image: not a card the catalog knows (CRC32 "),
                 qPrintable(fake.shown[0].text));
        QCOMPARE(lines.value(2), "Patch: " + shownPath("fan.ips") + ", IPS with 2 records.");
        QVERIFY2(lines.value(3).startsWith("Patched: 19 bytes changed; the result is 131072 bytes"),
                 qPrintable(fake.shown[0].text));
        QCOMPARE(lines.value(4), QString("The result is not a known good dump."));
    }

    // A refusal the user may override is asked about (No writes nothing, Yes
    // writes and names the check let through); any other is only shown.
    void applyPatchRefusals() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir->path()));
        const QByteArray image = plainImage(0x20000);
        write("game.pce", image);
        write("Fan [0badf00d].ips", kIps);
        write("broken.ips", QByteArray("PATCH"));
        Tools d;
        fake.openAnswers = QStringList{path("game.pce"), path("Fan [0badf00d].ips")};
        fake.replies = {false};
        d.f_applyPatch();
        QCOMPARE(fake.questions.size(), 1);
        QVERIFY2(fake.questions[0].contains("The patch's file name gives CRC32 0badf00d") &&
                     fake.questions[0].endsWith("Save the patched image anyway?"),
                 qPrintable(fake.questions[0]));
        QCOMPARE(fake.asked.size(), 2);

        fake.openAnswers = QStringList{path("game.pce"), path("Fan [0badf00d].ips")};
        fake.saveAnswers = QStringList{path("out.pce")};
        d.f_applyPatch();
        QCOMPARE(read("out.pce"), patchedImage(image));
        QVERIFY2(fake.shown.last().text.contains("Let through as asked: The patch's file name"),
                 qPrintable(fake.shown.last().text));

        fake.openAnswers = QStringList{path("game.pce"), path("broken.ips")};
        const int asked = fake.asked.size();
        d.f_applyPatch();
        QCOMPARE(fake.asked.size(), asked + 2);
        QCOMPARE(fake.questions.size(), 2);
        QCOMPARE(fake.shown.last().icon, QMessageBox::Warning);
        QVERIFY2(fake.shown.last().text.endsWith(
                     "The patch " + shownPath("broken.ips") +
                     " is damaged: it ends without the EOF that closes its records.\n"
                     "Nothing was written."),
                 qPrintable(fake.shown.last().text));
    }

    // The button stays disabled; the flow behind it is reached from the slot.
    void batchPlaceholder() {
        Tools d;
        auto* batch = child<QRadioButton>(d, "radioButtonBatch");
        QTest::mouseClick(batch, Qt::LeftButton);
        QVERIFY(!batch->isChecked());
        batch->setChecked(true);
        d.f_conversion();
        fake.folderAnswers = QStringList{"/in", "/out"};
        d.f_setInputPath();
        d.f_setOutputPath();
        d.f_conversion();
        QCOMPARE(texts(), (QStringList{"Please set input/ouput path.", "Not yet."}));
        QCOMPARE(fake.asked.size(), 2);
    }
};

QTEST_MAIN(TestToolsDialog)
#include "test_tools_dialog.moc"
