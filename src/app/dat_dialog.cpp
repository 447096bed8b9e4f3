/*
 * Lists the DATs in the user's DATs file and lets the user import or remove one. The dialog keeps
 * no copy of the store: refresh loads the file anew and rebuilds the rows, and each import or
 * removal that goes ahead ends with it, whether it succeeded or failed. Two labels carry messages:
 * one the state of the file, rewritten by refresh, the other the outcome of the last action, which
 * refresh leaves alone so that it stays readable beside the new list.
 */
#include "dat_dialog.h"

#include "catalog/user_dats.h"
#include "dialogs.h"
#include "workers/host_path.h"
#include "workers/worker.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string>

namespace {

// The DAT's name as its row keeps it: the exact bytes of the file, so Remove
// names the same DAT whatever the text looks like.
constexpr int kNameRole = Qt::UserRole;

// Decodes the bytes as UTF-8 for display only. Invalid sequences turn into replacement characters,
// so the result can't be turned back into the exact name; removal takes the bytes under kNameRole
// instead.
QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// The order matters: buildWidgets creates the buttons and the list that the connections need, and
// refresh writes into its labels and rows.
DatDialog::DatDialog(QWidget* parent) : QDialog(parent) {
    buildWidgets();
    connect(importButton, &QPushButton::clicked, this, &DatDialog::chooseFile);
    connect(removeButton, &QPushButton::clicked, this, &DatDialog::removeSelected);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(datList, &QTreeWidget::itemSelectionChanged, this,
            [this] { removeButton->setEnabled(!datList->selectedItems().isEmpty()); });
    refresh();
    // Room for a few DATs beside the texts, which decide the least size.
    resize(size().expandedTo(QSize(520, 320)));
}

// Creates the widgets and their layout without any data. Texts that can hold paths or names from a
// DAT are set to plain text, so a "<" in them is shown and not read as markup.
void DatDialog::buildWidgets() {
    setObjectName(QStringLiteral("DatDialog"));
    setWindowTitle(tr("Your DATs"));
    auto* layout = new QVBoxLayout(this);

    placeLabel = new QLabel(this);
    placeLabel->setObjectName(QStringLiteral("datPlaceLabel"));
    placeLabel->setWordWrap(true);
    placeLabel->setTextFormat(Qt::PlainText);
    placeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(placeLabel);

    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("datStateLabel"));
    stateLabel->setWordWrap(true);
    stateLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(stateLabel);

    datList = new QTreeWidget(this);
    datList->setObjectName(QStringLiteral("datList"));
    datList->setColumnCount(3);
    datList->setHeaderLabels({tr("Name"), tr("Version"), tr("Entries")});
    datList->setRootIsDecorated(false);
    datList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The name column takes the spare width. The last section has to stop stretching, which a
    // tree's header does by default, or the entry counts would take a share of it.
    datList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    datList->header()->setStretchLastSection(false);
    layout->addWidget(datList, 1);

    outcomeLabel = new QLabel(this);
    outcomeLabel->setObjectName(QStringLiteral("datOutcomeLabel"));
    outcomeLabel->setWordWrap(true);
    outcomeLabel->setTextFormat(Qt::PlainText);
    outcomeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outcomeLabel->hide();
    layout->addWidget(outcomeLabel);

    auto* buttons = new QHBoxLayout();
    importButton = new QPushButton(tr("Import..."), this);
    importButton->setObjectName(QStringLiteral("datImportButton"));
    removeButton = new QPushButton(tr("Remove"), this);
    removeButton->setObjectName(QStringLiteral("datRemoveButton"));
    closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("datCloseButton"));
    buttons->addWidget(importButton);
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
}

// Shows the file as it is on disk now, so it also picks up changes made outside the dialog. It may
// be called at any time after buildWidgets.
void DatDialog::refresh() {
    const std::string path = quelpa::dats_file_path();
    placeLabel->setText(path.empty()
                            ? tr("There is no data folder to keep DATs in.")
                            : tr("Kept in %1. Cards are checked against these DATs after the "
                                 "built-in list.")
                                  .arg(shownPath(path)));

    const quelpa::DatStore store = quelpa::load_dat_store(path);
    // Deletes the old items and with them the selection, so no item pointer may be kept across a
    // refresh.
    datList->clear();
    switch (store.state) {
    case quelpa::DatStoreState::Damaged:
        stateLabel->setText(tr("The file is damaged (line %1) and is not used; importing is "
                               "refused until it is removed.")
                                .arg(store.bad_line));
        break;
    case quelpa::DatStoreState::Foreign:
        stateLabel->setText(tr("The file is not a DATs file of Quelpa and is not used; "
                               "importing is refused until it is removed."));
        break;
    // A file that doesn't exist yet counts as an empty list, not as an error. With DATs present
    // the state text is empty, which hides its label below.
    case quelpa::DatStoreState::Missing:
    case quelpa::DatStoreState::Ok:
        stateLabel->setText(store.dats.empty() ? tr("No DAT imported yet.") : QString());
        for (const quelpa::DatFile& dat : store.dats) {
            auto* item = new QTreeWidgetItem(datList);
            item->setText(0, text(dat.name));
            item->setText(1, text(dat.version));
            item->setText(2, QString::number(dat.roms.size()));
            item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            item->setToolTip(0, text(dat.description));
            // Kept as a QByteArray because the visible text may have lost bytes in decoding.
            item->setData(0, kNameRole, QByteArray::fromStdString(dat.name));
        }
        break;
    }
    // For a damaged or foreign file the list is hidden and the state label alone explains why.
    datList->setVisible(store.state == quelpa::DatStoreState::Missing ||
                        store.state == quelpa::DatStoreState::Ok);
    stateLabel->setVisible(!stateLabel->text().isEmpty());
    // Done after the rows are in, since the widths come from their contents.
    datList->resizeColumnToContents(1);
    datList->resizeColumnToContents(2);
    removeButton->setEnabled(!datList->selectedItems().isEmpty());
    fitToContent(this);
}

// An empty line hides the label. The dialog is fitted again because the message may take up more
// or fewer lines than the one before.
void DatDialog::showOutcome(const QString& line) {
    outcomeLabel->setText(line);
    outcomeLabel->setVisible(!line.isEmpty());
    fitToContent(this);
}

// An empty path means the user cancelled; the list and the last outcome then stay as they are.
void DatDialog::chooseFile() {
    const QString path = dialogs::getOpenFileName(this, tr("Import a DAT file"), QString(),
                                                  tr("DAT files, Logiqx XML or clrmamepro text "
                                                     "(*.dat *.xml *.txt *.zip);;All files (*)"));
    if (!path.isEmpty())
        importFile(path);
}

// Imports one file and reports the result. On failure the translated reason is shown, or the path
// in r.error when there is no reason.
void DatDialog::importFile(const QString& path) {
    const quelpa::DatImportResult r = quelpa::import_dat(hostPath(path));
    if (!r.ok) {
        // The reason names the file the way the lower layers do.
        showOutcome(
            tr("Not imported: %1")
                .arg(quelpa::empty(r.reason) ? shownPath(r.error) : translatedText(r.reason)));
        refresh();
        return;
    }
    // The version is named only if the DAT has one: name "Set", version "2" and 40 entries give:
    // Imported "Set" version 2: 40 entries. Without a version it reads: Imported "Set": 40
    // entries.
    const QString dat = r.version.empty()
                            ? tr("\"%1\"").arg(text(r.name))
                            : tr("\"%1\" version %2").arg(text(r.name), text(r.version));
    QStringList lines;
    lines << (r.replaced ? tr("Replaced %1: %2 entries.") : tr("Imported %1: %2 entries."))
                 .arg(dat)
                 .arg(r.entries);
    // Entries left out are reported by cause, each on its own line and only when there are some,
    // so a complete import gives a single line.
    if (r.nodump > 0)
        lines
            << tr("%1 \"nodump\" entries left out: no dump of them exists to match.").arg(r.nodump);
    if (r.unusable > 0)
        lines << tr("%1 entries left out: no CRC32 or SHA-1, a checksum that is not hex, or no "
                    "size up to 8 MiB.")
                     .arg(r.unusable);
    showOutcome(lines.join(QLatin1Char('\n')));
    refresh();
}

// Asks before removing. The list allows a single selection, so the first item is the whole of it.
void DatDialog::removeSelected() {
    const QList<QTreeWidgetItem*> selected = datList->selectedItems();
    if (selected.isEmpty())
        return;
    // Copied out of the item, because refresh deletes the item. These are the file's own bytes,
    // which remove_dat gets unchanged; only the messages use the decoded text.
    const std::string name = selected.first()->data(0, kNameRole).toByteArray().toStdString();
    if (!dialogs::question(
            this, tr("Remove DAT"),
            tr("Remove \"%1\"? Cards are then no longer checked against it.").arg(text(name))))
        return;
    std::string error;
    quelpa::Text reason{std::string()};
    if (quelpa::remove_dat(name, error, &reason))
        showOutcome(tr("Removed \"%1\".").arg(text(name)));
    else
        showOutcome(tr("Not removed: %1").arg(translatedText(reason)));
    refresh();
}
