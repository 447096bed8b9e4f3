#include "tools.h"

#include "dat_dialog.h"
#include "dialogs.h"
#include "operations/patch_file.h"
#include "romtools/convert.h"
#include "romtools/host_files.h"
#include "romtools/multirom.h"
#include "romtools/tool_text.h"
#include "romtools/transforms.h"
#include "workers/host_path.h"
#include "workers/worker.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

namespace {

// The tools handle images of at most 3 MiB (without a header); a larger one
// is refused.
constexpr qint64 kMaxImage = 0x300000;

// The title of every message box of the tools.
QString title() {
    return QCoreApplication::translate("Tools", "Information");
}

void warn(const QString& text) {
    dialogs::message(QMessageBox::Warning, title(), text);
}

QString toolsText(const char* source) {
    return QCoreApplication::translate("Tools", source);
}

// The ROM tools' words (romtools/tool_text.h) in the user's language.
std::string translated(const char* source) {
    return QCoreApplication::translate("RomTools", source).toStdString();
}

// An image of `size` bytes (`header`: with a 512-byte header) larger than the
// `limit` a conversion takes, or than Mirror ROM lays out (`mirror`).
QString tooLarge(qint64 size, bool header, qint64 limit, bool mirror) {
    const qint64 mib = 0x100000;
    const QString amount = limit % mib == 0 ? QStringLiteral("%1 MiB").arg(limit / mib)
                                            : QStringLiteral("%1.5 MiB").arg(limit / mib);
    const char* source =
        mirror
            ? (header
                   ? QT_TRANSLATE_NOOP("Tools", "The ROM file is %1 bytes (%2 without its 512-byte "
                                                "header), more than the %3 bytes (%4) Mirror ROM "
                                                "lays out; nothing was converted.")
                   : QT_TRANSLATE_NOOP("Tools", "The ROM file is %1 bytes, more than the %3 "
                                                "bytes (%4) Mirror ROM lays out; nothing was "
                                                "converted."))
            : (header
                   ? QT_TRANSLATE_NOOP("Tools", "The ROM file is %1 bytes (%2 without its 512-byte "
                                                "header), more than the %3 bytes (%4) a conversion "
                                                "takes; nothing was converted.")
                   : QT_TRANSLATE_NOOP("Tools", "The ROM file is %1 bytes, more than the %3 "
                                                "bytes (%4) a conversion takes; nothing was "
                                                "converted."));
    // Filled in one pass; a text without %2 leaves that value out.
    return QString::fromStdString(quelpa::fillText(
        toolsText(source).toStdString(), {std::to_string(size), std::to_string(size - 512),
                                          std::to_string(limit), amount.toStdString()}));
}

QString said(const std::string& text) {
    return QString::fromStdString(text);
}

// Why a file cannot be written there (quelpa::outputProblem), in the user's
// language: the core's English reasons each have a translation, and anything
// else (the system's own words) is said in a general one.
QString outputReason(const std::string& problem) {
    static const char* const kReasons[] = {
        QT_TRANSLATE_NOOP("Tools", "is a directory"),
        QT_TRANSLATE_NOOP("Tools", "is a device, not a regular file"),
        QT_TRANSLATE_NOOP("Tools", "is a FIFO, not a regular file"),
        QT_TRANSLATE_NOOP("Tools", "is a socket, not a regular file"),
        QT_TRANSLATE_NOOP("Tools", "is not a regular file"),
        QT_TRANSLATE_NOOP("Tools", "is a symbolic link that leads to no file"),
    };
    for (const char* reason : kReasons)
        if (problem == reason)
            return toolsText(reason);
    return toolsText(QT_TRANSLATE_NOOP("Tools", "cannot be written"));
}

// A path as the user's system writes it, for the core's texts.
std::string shown(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

// The multi-game image builder. It gets the input folder, the target form,
// whether to patch the games' region checks and the dialog as parent for the
// save step. The menu program files are looked up in the working directory.
// The message after the save lists the games put in and every file left out
// with why.
void buildMultiRom(QWidget* parent, const QString& folder, bool toPce, bool regionFree) {
    if (folder.isEmpty()) {
        warn(toolsText(QT_TRANSLATE_NOOP("Tools", "Please set input path.")));
        return;
    }
    quelpa::MultiRomBuilder builder;
    builder.setRegionFree(regionFree);
    const std::string games = hostPath(folder);
    const std::string menuFolder = hostPath(QDir::currentPath());
    if (!builder.build(games, menuFolder, toPce)) {
        warn(toolsText(
            QT_TRANSLATE_NOOP("Tools", "Not enough memory to build the MultiROM image.")));
        return;
    }
    std::vector<std::string> inputs;
    for (const quelpa::MultiRomEntry& e : builder.entries())
        inputs.push_back(games + "/" + e.fileName);
    const QString menuPath =
        QDir::current().filePath(QString::fromLatin1(quelpa::menuFileName(toPce)));
    if (builder.menuFromFile())
        inputs.push_back(menuFolder + "/" + quelpa::menuFileName(toPce));
    saveRomImage(parent, reinterpret_cast<const char*>(builder.image()), builder.length(), inputs,
                 [&](const QString& out) {
                     QStringList lines{said(quelpa::multiRomSummary(
                         builder, shown(folder), shown(out), toPce,
                         builder.menuFromFile() ? shown(menuPath) : std::string(), translated))};
                     if (builder.entries().empty())
                         lines << said(quelpa::multiRomNoGames(translated));
                     else
                         lines << QCoreApplication::translate("Tools", "Games put in:");
                     for (const quelpa::MultiRomEntry& e : builder.entries())
                         lines << said(quelpa::multiRomGameLine(e, translated));
                     if (!builder.skipped().empty())
                         lines << QCoreApplication::translate("Tools", "Files left out:");
                     for (const quelpa::MultiRomSkip& k : builder.skipped()) {
                         const bool menu = k.kind == quelpa::MultiRomSkipKind::MenuTooLarge;
                         lines << said((menu ? shown(menuPath) : k.fileName) + " " +
                                       quelpa::skipReason(k, translated));
                     }
                     return lines.join('\n');
                 });
}

std::uint8_t* bytes(QByteArray& a) {
    return reinterpret_cast<std::uint8_t*>(a.data());
}

} // namespace

Tools::Tools(QWidget* parent) : QDialog(parent) {
    buildWidgets();
    retranslateUi();

    buttonGroup = std::make_unique<QButtonGroup>();
    buttonGroup->setExclusive(true);
    buttonGroup->addButton(radioButtonToPCE, 0);
    buttonGroup->addButton(radioButtonToTGX, 1);

    connect(pushButtonConversion, &QPushButton::clicked, this, &Tools::f_conversion);
    connect(radioButtonBatch, &QRadioButton::clicked, this, &Tools::f_RadioBatch);
    connect(radioButtonMultiROM, &QCheckBox::clicked, this, &Tools::f_RadioMakeMultiROM);
    connect(commandLinkButtonInPath, &QCommandLinkButton::clicked, this, &Tools::f_setInputPath);
    connect(commandLinkButtonOutPath, &QCommandLinkButton::clicked, this, &Tools::f_setOutputPath);
    connect(pushButtonDats, &QPushButton::clicked, this, &Tools::f_dats);
    connect(pushButtonPatch, &QPushButton::clicked, this, &Tools::f_applyPatch);
}

Tools::~Tools() = default;

void Tools::startWithImage(const QString& path) {
    startImage = path;
    lineEditInPath->setText(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

void Tools::startWithMultiGame(const QString& folder) {
    radioButtonMultiROM->setChecked(true);
    f_RadioMakeMultiROM();
    lineEditInPath->setText(QDir::toNativeSeparators(folder));
}

void Tools::buildWidgets() {
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Dialog"));
    resize(491, 230);

    gridLayout_4 = new QGridLayout(this);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_3 = new QGridLayout();
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));

    checkBoxMirrorROM = new QCheckBox(this);
    checkBoxMirrorROM->setObjectName(QStringLiteral("checkBoxMirrorROM"));
    gridLayout->addWidget(checkBoxMirrorROM, 0, 0, 1, 1);

    // Batch conversion is a placeholder: the button stays disabled.
    radioButtonBatch = new QRadioButton(this);
    radioButtonBatch->setObjectName(QStringLiteral("radioButtonBatch"));
    radioButtonBatch->setEnabled(false);
    gridLayout->addWidget(radioButtonBatch, 1, 0, 1, 1);

    radioButtonMultiROM = new QCheckBox(this);
    radioButtonMultiROM->setObjectName(QStringLiteral("radioButtonMultiROM"));
    gridLayout->addWidget(radioButtonMultiROM, 1, 1, 1, 1);

    // Off by default: the patch changes the game's code.
    checkBoxRegionFree = new QCheckBox(this);
    checkBoxRegionFree->setObjectName(QStringLiteral("checkBoxRegionFree"));
    gridLayout->addWidget(checkBoxRegionFree, 2, 0, 1, 1);

    radioButtonToPCE = new QRadioButton(this);
    radioButtonToPCE->setObjectName(QStringLiteral("radioButtonToPCE"));
    radioButtonToPCE->setChecked(true);
    gridLayout_2->addWidget(radioButtonToPCE, 0, 0, 1, 1);

    radioButtonToTGX = new QRadioButton(this);
    radioButtonToTGX->setObjectName(QStringLiteral("radioButtonToTGX"));
    gridLayout_2->addWidget(radioButtonToTGX, 0, 1, 1, 1);

    QFont linkFont;
    linkFont.setPointSize(12);
    linkFont.setBold(false);
    linkFont.setWeight(QFont::Normal);

    commandLinkButtonInPath = new QCommandLinkButton(this);
    commandLinkButtonInPath->setObjectName(QStringLiteral("commandLinkButtonInPath"));
    commandLinkButtonInPath->setEnabled(false);
    commandLinkButtonInPath->setFont(linkFont);
    commandLinkButtonInPath->setAutoFillBackground(false);
    commandLinkButtonInPath->setIconSize(QSize(20, 20));
    gridLayout_3->addWidget(commandLinkButtonInPath, 0, 0, 1, 1);

    lineEditInPath = new QLineEdit(this);
    lineEditInPath->setObjectName(QStringLiteral("lineEditInPath"));
    lineEditInPath->setEnabled(true);
    lineEditInPath->setDragEnabled(true);
    lineEditInPath->setReadOnly(true);
    gridLayout_3->addWidget(lineEditInPath, 0, 1, 1, 1);

    commandLinkButtonOutPath = new QCommandLinkButton(this);
    commandLinkButtonOutPath->setObjectName(QStringLiteral("commandLinkButtonOutPath"));
    commandLinkButtonOutPath->setEnabled(false);
    commandLinkButtonOutPath->setFont(linkFont);
    gridLayout_3->addWidget(commandLinkButtonOutPath, 1, 0, 1, 1);

    lineEditOutPath = new QLineEdit(this);
    lineEditOutPath->setObjectName(QStringLiteral("lineEditOutPath"));
    lineEditOutPath->setEnabled(true);
    lineEditOutPath->setAcceptDrops(true);
    lineEditOutPath->setDragEnabled(true);
    lineEditOutPath->setReadOnly(true);
    gridLayout_3->addWidget(lineEditOutPath, 1, 1, 1, 1);

    pushButtonConversion = new QPushButton(this);
    pushButtonConversion->setObjectName(QStringLiteral("pushButtonConversion"));

    gridLayout_4->addLayout(gridLayout, 0, 0, 1, 1);
    gridLayout_4->addLayout(gridLayout_2, 1, 0, 1, 1);
    gridLayout_4->addLayout(gridLayout_3, 2, 0, 1, 1);
    gridLayout_4->addWidget(pushButtonConversion, 3, 0, 1, 1);

    pushButtonDats = new QPushButton(this);
    pushButtonDats->setObjectName(QStringLiteral("pushButtonDats"));
    gridLayout_4->addWidget(pushButtonDats, 4, 0, 1, 1);

    pushButtonPatch = new QPushButton(this);
    pushButtonPatch->setObjectName(QStringLiteral("pushButtonPatch"));
    gridLayout_4->addWidget(pushButtonPatch, 5, 0, 1, 1);
}

void Tools::retranslateUi() {
    setWindowTitle(QCoreApplication::translate("Dialog", "ROM TOOLS"));
    checkBoxMirrorROM->setText(QCoreApplication::translate("Dialog", "Mirror ROM"));
    radioButtonBatch->setToolTip(QCoreApplication::translate(
        "Dialog", "<html><head/><body><p>Batch conversion.</p></body></html>"));
    radioButtonBatch->setText(QCoreApplication::translate("Dialog", "Batch Conversion"));
    radioButtonMultiROM->setText(QCoreApplication::translate("Dialog", "Make MultiROM"));
    checkBoxRegionFree->setText(QCoreApplication::translate("Dialog", "Region free"));
    checkBoxRegionFree->setToolTip(QCoreApplication::translate(
        "Dialog", "<html><head/><body><p>Patch the region check of American (TurboGrafx-16) "
                  "cards so the output also runs on a PC Engine.</p></body></html>"));
    radioButtonToPCE->setToolTip(QCoreApplication::translate(
        "Dialog", "<html><head/><body><p>Output ROM can play on PCE.</p></body></html>"));
    radioButtonToPCE->setText(QCoreApplication::translate("Dialog", "Format to PCE"));
    radioButtonToTGX->setToolTip(QCoreApplication::translate(
        "Dialog", "<html><head/><body><p>Output ROM can play on TGX.</p></body></html>"));
    radioButtonToTGX->setText(QCoreApplication::translate("Dialog", "Format to TGX"));
    commandLinkButtonInPath->setText(QCoreApplication::translate("Dialog", "Set Input Path"));
    lineEditInPath->setToolTip(
        QCoreApplication::translate("Dialog", "<html><head/><body><p><br/></p></body></html>"));
    commandLinkButtonOutPath->setText(QCoreApplication::translate("Dialog", "Set Output Path"));
    lineEditOutPath->setToolTip(
        QCoreApplication::translate("Dialog", "<html><head/><body><p><br/></p></body></html>"));
    pushButtonConversion->setText(QCoreApplication::translate("Dialog", "Conversion"));
    pushButtonDats->setText(QCoreApplication::translate("Dialog", "Your DATs..."));
    pushButtonDats->setToolTip(QCoreApplication::translate(
        "Dialog", "Import or remove the DAT files that cards are checked against."));
    pushButtonPatch->setText(QCoreApplication::translate("Dialog", "Apply patch..."));
    pushButtonPatch->setToolTip(QCoreApplication::translate(
        "Dialog", "Apply an IPS or BPS patch (a translation, a hack) to an image file and save "
                  "the result as a new file; the image is checked first."));
}

void Tools::f_RadioMakeMultiROM() {
    const bool multi = radioButtonMultiROM->isChecked();
    commandLinkButtonInPath->setEnabled(multi);
    lineEditInPath->setEnabled(multi);
    commandLinkButtonOutPath->setEnabled(false);
    lineEditOutPath->setEnabled(false);
}

void Tools::f_RadioBatch() {
    commandLinkButtonInPath->setEnabled(true);
    lineEditInPath->setEnabled(true);
    commandLinkButtonOutPath->setEnabled(true);
    lineEditOutPath->setEnabled(true);
}

void Tools::f_setInputPath() {
    const QString folder = dialogs::getExistingDirectory(nullptr, QString(), QString());
    if (!folder.isEmpty())
        lineEditInPath->setText(QDir::toNativeSeparators(folder));
}

void Tools::f_setOutputPath() {
    const QString folder = dialogs::getExistingDirectory(nullptr, QString(), QString());
    if (!folder.isEmpty())
        lineEditOutPath->setText(QDir::toNativeSeparators(folder));
}

void Tools::f_conversion() {
    const bool mirror = checkBoxMirrorROM->isChecked();
    const bool batch = radioButtonBatch->isChecked();
    const bool multi = radioButtonMultiROM->isChecked();
    const bool toPce = radioButtonToPCE->isChecked();
    const bool regionFree = checkBoxRegionFree->isChecked();
    if (batch)
        batchPlaceholder();
    else if (multi)
        buildMultiRom(this, lineEditInPath->text(), toPce, regionFree);
    else
        convertSingleFile(mirror, toPce, regionFree);
}

void Tools::f_dats() {
    DatDialog dialog(this);
    dialog.exec();
}

void Tools::batchPlaceholder() {
    if (!lineEditInPath->text().isEmpty() && !lineEditOutPath->text().isEmpty())
        warn(toolsText(QT_TRANSLATE_NOOP("Tools", "Not yet.")));
    else
        warn(toolsText(QT_TRANSLATE_NOOP("Tools", "Please set input/ouput path.")));
}

void Tools::convertSingleFile(bool mirror, bool toPce, bool regionFree) {
    const QString path = dialogs::getOpenFileName(
        this, tr("Get ROM File."), startImage.isEmpty() ? QStringLiteral(".") : startImage,
        tr("PCE ROM Files (*.pce)"));
    if (path.isEmpty())
        return;

    QByteArray image(static_cast<int>(kMaxImage), '\0');
    // The rule of every image reader: a regular file, opened without waiting,
    // its header left out, refused when the image is larger than 3 MiB.
    const std::string input = hostPath(path);
    const quelpa::HostFileResult read =
        quelpa::readImageFile(input, bytes(image), kMaxImage, "a conversion takes");
    if (read.too_big) {
        warn(tooLarge(read.size, read.header, kMaxImage, false));
        return;
    }
    if (!read.ok) {
        warn(toolsText(QT_TRANSLATE_NOOP("Tools", "Open ROM error.")));
        return;
    }
    if (read.size == 0) {
        warn(toolsText(QT_TRANSLATE_NOOP("Tools", "Read ROM error.")));
        return;
    }
    const std::int32_t length = static_cast<std::int32_t>(read.count);
    if (mirror && length > quelpa::kMirrorMaxLength) {
        warn(tooLarge(read.size, read.header, quelpa::kMirrorMaxLength, true));
        return;
    }
    if (length == 0) {
        // Saving an empty image would only leave an empty file behind.
        warn(toolsText(QT_TRANSLATE_NOOP("Tools", "The ROM is empty after its 512-byte header.")));
        return;
    }
    quelpa::ConvertOptions options;
    options.toPce = toPce;
    options.mirror = mirror;
    options.regionFree = regionFree;
    const quelpa::ConvertResult result =
        quelpa::convertImage(bytes(image), length, read.size, read.header, options);
    if (!result.converted) {
        // Nothing to save: the user is not asked for a name.
        warn(said(quelpa::nothingConverted(shown(path), translated)));
        return;
    }
    saveRomImage(this, image.constData(), result.length, {input}, [&](const QString& out) {
        return said(quelpa::convertSummary(result, shown(path), shown(out), translated));
    });
}

void Tools::f_applyPatch() {
    const QString image =
        dialogs::getOpenFileName(this, tr("Choose the image to patch."),
                                 startImage.isEmpty() ? QStringLiteral(".") : startImage,
                                 tr("PC Engine images (*.pce *.sgx);;All files (*)"));
    if (image.isEmpty())
        return;
    const QFileInfo imageInfo(image);
    const QString patch =
        dialogs::getOpenFileName(this, tr("Choose the patch."), imageInfo.absolutePath(),
                                 tr("Patches (*.ips *.bps);;All files (*)"));
    if (patch.isEmpty())
        return;
    quelpa::PatchFiles files;
    files.image = hostPath(image);
    files.patch = hostPath(patch);
    files.image_shown = shown(image);
    files.patch_shown = shown(patch);
    quelpa::PatchReport report = quelpa::patch_files(files);
    const auto linesOf = [](const quelpa::PatchReport& r) {
        QStringList lines;
        for (const quelpa::Text& line : r.lines)
            lines << translatedText(line);
        return lines;
    };
    QStringList lines = linesOf(report);
    if (report.overridable()) {
        // Yes writes the result as it is, the check named among its lines.
        const QString question =
            (lines + QStringList{translatedText(report.refusal), QString(),
                                 toolsText(QT_TRANSLATE_NOOP("Tools", "Save the patched image "
                                                                      "anyway?"))})
                .join('\n');
        if (!dialogs::question(this, toolsText(QT_TRANSLATE_NOOP("Tools", "Apply patch")),
                               question))
            return;
        files.force = true;
        report = quelpa::patch_files(files);
        lines = linesOf(report);
    }
    if (!report.ok()) {
        warn((lines + QStringList{translatedText(report.refusal),
                                  toolsText(QT_TRANSLATE_NOOP("Tools", "Nothing was written."))})
                 .join('\n'));
        return;
    }
    const QString suffix =
        imageInfo.suffix().isEmpty() ? QStringLiteral("pce") : imageInfo.suffix();
    const QString proposed =
        QDir(imageInfo.absolutePath())
            .filePath(QStringLiteral("%1 (patched).%2").arg(imageInfo.completeBaseName(), suffix));
    const std::vector<std::uint8_t>& output = report.outcome.output;
    saveRomImage(
        this, reinterpret_cast<const char*>(output.data()), static_cast<qint64>(output.size()),
        {files.image, files.patch}, [&](const QString&) { return lines.join('\n'); }, proposed,
        toolsText(QT_TRANSLATE_NOOP("Tools", "Patch applied.")));
}

bool saveRomImage(QWidget* parent, const char* data, qint64 length,
                  const std::vector<std::string>& inputs,
                  const std::function<QString(const QString& output)>& describe,
                  const QString& proposed, const QString& done) {
    const QString name = dialogs::getNewFileName(
        parent, QCoreApplication::translate("Tools", "Save ROM to..."), proposed,
        QCoreApplication::translate("Tools", "PCE/TGX Rom Files (*.pce)"));
    if (name.isEmpty())
        return false;
    const std::string output = hostPath(name);
    // Only a new or a regular file is written (a link to one is followed); a
    // device, FIFO, socket or folder under the name is left as it is.
    const std::string problem = quelpa::outputProblem(output);
    if (!problem.empty()) {
        warn(toolsText(QT_TRANSLATE_NOOP("Tools", "Open File error.. %1 %2; nothing was written."))
                 .arg(QDir::toNativeSeparators(name), outputReason(problem)));
        return false;
    }
    for (const std::string& input : inputs)
        if (quelpa::sameHostFile(input, output)) {
            warn(
                toolsText(QT_TRANSLATE_NOOP(
                              "Tools",
                              "The output file %1 is one of the input files; nothing was written."))
                    .arg(QDir::toNativeSeparators(name)));
            return false;
        }
    // An existing file is replaced only when the user says so.
    if (QFileInfo(name).exists() || QFileInfo(name).isSymLink()) {
        const QString question = QCoreApplication::translate("Tools", "%1 exists. Replace it?")
                                     .arg(QDir::toNativeSeparators(name));
        if (!dialogs::question(parent, QCoreApplication::translate("Tools", "Replace file"),
                               question))
            return false;
    }
    // The image goes to a temporary file beside the target, renamed over it
    // only when every byte is on disk: a failed write leaves the old file.
    const quelpa::HostFileResult written =
        quelpa::writeHostFileAtomic(output, reinterpret_cast<const std::uint8_t*>(data), length);
    if (!written.ok) {
        const bool opened = QFileInfo(QFileInfo(name).absolutePath()).isDir();
        warn(opened ? toolsText(QT_TRANSLATE_NOOP(
                          "Tools", "Write ROM error; the output file was not changed."))
                    : toolsText(QT_TRANSLATE_NOOP("Tools", "Open File error..")));
        return false;
    }
    const QString ok =
        done.isEmpty() ? QCoreApplication::translate("Tools", "Conversion OK.") : done;
    dialogs::message(QMessageBox::Information, title(), describe ? ok + '\n' + describe(name) : ok);
    return true;
}
