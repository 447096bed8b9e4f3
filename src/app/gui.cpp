#include "gui.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "about.h"
#include "console.h"
#include "device/discovery.h"
#include "dialogs.h"
#include "firmware/firmware_package.h"
#include "firmware/fw_link.h"
#include "firmware/identity.h"
#include "info_report.h"
#include "language_menu.h"
#include "open_image.h"
#include "operations/reader_choice.h"
#include "reader_dialog.h"
#include "tools.h"
#include "workers/dumpthread.h"
#include "workers/flashthread.h"
#include "workers/infothread.h"
#include "workers/upfwthread.h"

QString buildDate() {
    return QStringLiteral(__DATE__);
}

// Every worker of the window, for the connections they share.
std::array<Worker*, 4> Gui::workers() const {
    return {flashThread, dumpThread, upFWThread, infoThread};
}

Gui::Gui(QWidget* parent) : QWidget(parent) {
    QThread::currentThread()->setPriority(QThread::NormalPriority);
    setWindowTitle(tr("Quelpa 2.0 build - ") + buildDate());

    gridLayout = new QGridLayout(this);
    menuBar = new QMenuBar(this);
    languageMenu = new LanguageMenu(menuBar);
    menuBar->addMenu(languageMenu);
    gridLayout->setMenuBar(menuBar);
    consoleColumn = new QVBoxLayout();
    buttonColumn = new QVBoxLayout();
    progressRow = new QHBoxLayout();
    console = new Console(this);

    consoleColumn->addSpacing(12);
    // The console takes whatever height the window gains; the progress row
    // stays right under it.
    consoleColumn->addWidget(console, 1);
    gridLayout->addLayout(consoleColumn, 0, 0);

    progressBar = new QProgressBar(this);
    progressBar->setStyleSheet(QStringLiteral("color: blue;selection-background-color: green;"));
    progressRow->addWidget(progressBar);
    stopButton = new QPushButton(tr("Stop"), this);
    progressRow->addWidget(stopButton);
    consoleColumn->addLayout(progressRow);

    infoButton = new QPushButton(tr("Info"), this);
    dumpButton = new QPushButton(tr("Dump"), this);
    flashButton = new QPushButton(tr("Flash"), this);
    patchCheck = new QCheckBox(tr("With a patch"), this);
    patchCheck->setToolTip(
        tr("Flash asks for an IPS or BPS patch after the image and writes the patched image; "
           "the image file is not changed."));
    nextCardButton = new QPushButton(tr("Flash the next card"), this);
    nextCardButton->setToolTip(
        tr("Flash the image of the last Flash onto the next card: take the flashed card out and "
           "put in the next one; the flash begins when the slot holds it."));
    toolsButton = new QPushButton(tr("Tools"), this);
    aboutButton = new QPushButton(tr("About"), this);
    updateButton = new QPushButton(tr("Update"), this);
    for (QPushButton* b :
         {infoButton, dumpButton, flashButton, nextCardButton, toolsButton, updateButton})
        b->setMinimumHeight(33);
    aboutButton->setMinimumHeight(28);

    buttonColumn->addSpacing(6);
    buttonColumn->addWidget(infoButton);
    buttonColumn->addWidget(dumpButton);
    buttonColumn->addWidget(flashButton, 32);
    buttonColumn->addWidget(patchCheck);
    buttonColumn->addWidget(nextCardButton);
    buttonColumn->addWidget(toolsButton);
    buttonColumn->addWidget(updateButton);
    buttonColumn->addWidget(aboutButton);
    buttonColumn->addStretch(1);
    gridLayout->addLayout(buttonColumn, 0, 1);

    flashThread = new FlashThread();
    dumpThread = new DumpThread();
    upFWThread = new UpFWThread();
    infoThread = new InfoThread();

    connect(stopButton, SIGNAL(clicked()), dumpThread, SLOT(canceled()));
    connect(stopButton, SIGNAL(clicked()), flashThread, SLOT(canceled()));
    connect(stopButton, SIGNAL(clicked()), upFWThread, SLOT(canceled()));
    connect(stopButton, SIGNAL(clicked()), infoThread, SLOT(canceled()));
    connect(flashButton, SIGNAL(clicked()), this, SLOT(flash()));
    connect(nextCardButton, &QPushButton::clicked, this, [this] { flashNextCard(); });
    connect(dumpButton, SIGNAL(clicked()), this, SLOT(dump()));
    connect(dumpThread, &DumpThread::fileWanted, this,
            [this](const QString& name) { askDumpFile(name); });
    connect(infoButton, SIGNAL(clicked()), this, SLOT(status()));
    connect(aboutButton, SIGNAL(clicked()), this, SLOT(about()));
    connect(toolsButton, SIGNAL(clicked()), this, SLOT(tools()));
    connect(updateButton, SIGNAL(clicked()), this, SLOT(update()));
    for (Worker* w : workers()) {
        connect(w, SIGNAL(set_progress(int, int)), this, SLOT(setProgress(int, int)));
        connect(w, SIGNAL(phase(QString)), this, SLOT(setPhase(QString)));
        connect(w, SIGNAL(error(int)), this, SLOT(print_error(int)));
        connect(w, SIGNAL(show(QString)), this, SLOT(info(QString)));
    }

    progressBar->setRange(0, 1);
    progressBar->setValue(0);
    startup_info();
    setEnabledButtons(true);
    setAcceptDrops(true);
}

Gui::~Gui() {
    // A worker still running when the window goes is asked to stop and
    // waited for, so no thread outlives the application object. The worker
    // objects themselves live until the process ends.
    for (Worker* w : workers()) {
        w->canceled();
        w->wait();
    }
}

void Gui::canceled() {
    console->clear();
}

void Gui::info(QString text) {
    console->output(text);
}

bool Gui::readerChosen() {
    constexpr const char* kReaderId = "PCE";
    if (!quelpa::chosen_reader().empty() && !quelpa::attached_readers(kReaderId).empty())
        return true;
    quelpa::choose_reader({});
    const std::vector<quelpa::AttachedReader> readers = quelpa::attached_readers(kReaderId);
    if (readers.size() < 2)
        return true;
    ReaderDialog dialog(readers, this);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen() < 0) {
        console->output(tr("No reader/writer was chosen; nothing was sent to any of them."));
        return false;
    }
    const quelpa::AttachedReader& reader = readers[static_cast<std::size_t>(dialog.chosen())];
    quelpa::choose_reader(reader.root);
    console->output(
        tr("Reader/writer chosen for this run: ") +
        QString::fromStdString(quelpa::reader_name(reader.root, reader.label)).toHtmlEscaped());
    return true;
}

bool Gui::readyForRun() {
    if (!readerChosen())
        return false;
    if (runCardCheck(*this) == quelpa::CardCheck::Ready)
        return true;
    console->output(QStringLiteral("<hr><br>"));
    return false;
}

void Gui::flash() {
    // The file is asked for only when there is a card to write.
    if (!readyForRun())
        return;
    // An image given to the window is proposed, in a filter that shows it.
    const bool pce =
        openedImage.isEmpty() || openedImage.endsWith(QLatin1String(".pce"), Qt::CaseInsensitive);
    const QString path = dialogs::getOpenFileName(
        this, tr("Get ROM File."), openedImage.isEmpty() ? QStringLiteral(".") : openedImage,
        pce ? tr("PC-Engine HuCard Roms (*.pce)") : tr("PC-Engine HuCard Roms (*.pce *.sgx)"));
    if (path.isEmpty())
        return;
    QString patch;
    if (patchCheck->isChecked()) {
        patch = dialogs::getOpenFileName(this, tr("Choose the patch to apply before flashing."),
                                         QFileInfo(path).absolutePath(),
                                         tr("Patches (*.ips *.bps);;All files (*)"));
        if (patch.isEmpty())
            return;
    }
    flashThread->fileName = path;
    flashThread->patchName = patch;
    flashThread->nextCard = false;
    setEnabledButtons(false);
    flashThread->startRun();
}

bool Gui::nextCardReady() const {
    // Read while the worker is idle, or once it has emitted its outcome
    // (the flag is set before).
    return flashThread->firstCardVerified();
}

void Gui::flashNextCard() {
    // The card in the slot is the one flashed last: no card check here, the
    // worker waits for the change.
    if (!nextCardReady() || !readerChosen())
        return;
    flashThread->nextCard = true;
    setEnabledButtons(false);
    flashThread->startRun();
}

void Gui::dump() {
    if (!readyForRun())
        return;
    // The file is asked for once the card is read (askDumpFile): its name
    // comes from this dump's own reading of the card in the slot now, never
    // from an earlier Info, which may have seen another card.
    dumpThread->fileName.clear();
    setEnabledButtons(false);
    dumpThread->startRun();
}

void Gui::askDumpFile(const QString& name) {
    // Stop pressed meanwhile: the dump no longer waits for an answer.
    if (dumpThread->cancelFlag.loadAcquire() == 1) {
        dumpThread->answerFile({});
        return;
    }
    const QString start = name.isEmpty() ? QStringLiteral(".") : QStringLiteral("./") + name;
    dumpThread->answerFile(dialogs::getSaveFileName(this, tr("ROM File."), start,
                                                    tr("PC-Engine HuCard Roms (*.pce *.sgx)")));
}

void Gui::startup_info() {
    console->output(QStringLiteral("<hr><br>"));
    console->output(tr("Press <span style=\"color:#FFE500;\"><strong>Info</strong></span>  to show "
                       "cartridge info !"));
    console->output(tr("Press <span style=\"color:#FFE500;\"><strong>Dump</strong></span>  to dump "
                       "cartridge rom !"));
    console->output(tr("Press <span style=\"color:#FFE500;\"><strong>Flash</strong></span>  to "
                       "flash cartridge !"));
    console->output(QStringLiteral("<hr><br>"));
}

void Gui::print_error(int err) {
    if (err == 0)
        console->output(tr(">Failure!"));
    else if (err == 1)
        console->output(tr(">Success!"));
    console->output(QStringLiteral("<hr><br>"));
    // A run that succeeded ends full; one that did not keeps the part and
    // the place where it ended.
    if (err == 1) {
        progressBar->setRange(0, 1);
        progressBar->setValue(1);
        progressBar->setFormat(tr("Done %p%"));
    }
    setEnabledButtons(true);
}

void Gui::status() {
    if (!readerChosen())
        return;
    // The first blocks are read at once; a card they do not name is read
    // whole on a worker, with progress and Stop.
    quelpa::InfoSession session;
    const quelpa::InfoReport report = runInfoReport(*this, session);
    // Completed by the read of the whole card.
    infoThread->report = report;
    if (!report.needs_read)
        return;
    // The worker keeps the report's claim, so no other program sends the
    // reader anything in between, and carries on with the card as the report
    // left it; since it starts a moment later on another thread, it first
    // checks that the card still gives the first 8 KiB reported.
    session.check_card_again();
    infoThread->session = std::move(session);
    setEnabledButtons(false);
    infoThread->startRun();
}

void Gui::about() {
    About dialog(this);
    dialog.exec();
}

void Gui::tools() {
    openTools();
}

void Gui::openTools(const QString& multiGameFolder) {
    Tools dialog(this);
    if (!multiGameFolder.isEmpty())
        dialog.startWithMultiGame(multiGameFolder);
    else if (!openedImage.isEmpty())
        dialog.startWithImage(openedImage);
    dialog.exec();
}

void Gui::openPaths(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    if (paths.size() == 1 && !QFileInfo(paths.first()).isDir()) {
        if (showImageIdentity(*console, paths.first()))
            openedImage = QFileInfo(paths.first()).absoluteFilePath();
        return;
    }
    const QString folder = multiGameFolder(this, *console, paths);
    if (!folder.isEmpty())
        openTools(folder);
}

void Gui::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedPaths(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Gui::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedPaths(*event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended: the source of the drag (a file manager) is
    // not kept waiting while the window asks its question.
    QMetaObject::invokeMethod(
        this, [this, paths] { openPaths(paths); }, Qt::QueuedConnection);
}

void Gui::update() {
    if (!readerChosen())
        return;
    // Rewriting the firmware is the one operation that can leave the reader
    // unusable: it runs only after the user says yes. Reading the identity
    // sends the reader nothing.
    const int carried = quelpa::builtin_firmware_package().version();
    QString now = tr("its current firmware is not known (no reader/writer was found).");
    if (quelpa::fw_find_device(0, nullptr)) {
        const char* identity = quelpa::fw_identity();
        const int version = quelpa::identity_version(identity, quelpa::kFwIdentitySize);
        QString text;
        for (std::size_t i = 0; i < quelpa::kFwIdentitySize && identity[i] != 0; ++i) {
            const char c = identity[i];
            const bool plain = c >= ' ' && c <= '~' && c != '<' && c != '>' && c != '&';
            text += QLatin1Char(plain ? c : '?');
        }
        now = version > 0 ? tr("it has firmware version %1 now (%2).").arg(version).arg(text)
                          : tr("its firmware version is not known (%1).").arg(text);
    }
    const QString question =
        tr("This writes firmware version %1, the one this program carries, into the "
           "reader/writer; %2\n\nKeep the reader/writer plugged in and the program open until "
           "the update has ended: it cannot be stopped. Update the firmware now?")
            .arg(carried)
            .arg(now);
    if (!dialogs::question(this, tr("Update firmware"), question))
        return;
    setEnabledButtons(false);
    // Stopped halfway, the reader would be left without a working firmware.
    stopButton->setEnabled(false);
    console->output(tr("Stop is off during the firmware update: a reader/writer stopped halfway "
                       "would be left without a working firmware."));
    upFWThread->startRun();
}

void Gui::setPhase(QString format) {
    progressBar->setRange(0, 1);
    progressBar->setValue(0);
    progressBar->setFormat(format);
}

void Gui::setProgress(int ile, int max) {
    progressBar->setMinimum(0);
    progressBar->setMaximum(max);
    progressBar->setValue(ile);
}

void Gui::setEnabledButtons(bool state) {
    flashButton->setEnabled(state);
    nextCardButton->setEnabled(state && nextCardReady());
    infoButton->setEnabled(state);
    dumpButton->setEnabled(state);
    // Update drives the device too, so it waits like the others while a
    // worker runs.
    updateButton->setEnabled(state);
    stopButton->setEnabled(!state);
    // A run starts with an empty bar; its first part names itself.
    if (!state)
        setPhase(QStringLiteral("%p%"));
}
