/*
 * Lists the attached readers one per row, in the order of the vector, so the row that chosen()
 * returns is an index into the caller's `readers`. Ok or a double click accepts the dialog, Cancel
 * rejects it.
 */
#include "reader_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs.h"
#include "operations/reader_choice.h"

ReaderDialog::ReaderDialog(const std::vector<quelpa::AttachedReader>& readers, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Choose the reader/writer"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Several reader/writers are attached. Which one should this run "
                                "use? The choice is kept until the program ends."),
                             this);
    label->setWordWrap(true);
    layout->addWidget(label);
    list = new QListWidget(this);
    for (const quelpa::AttachedReader& reader : readers) {
        QString row = QString::fromStdString(quelpa::reader_name(reader.root, reader.label));
        // A reader this user may not use is marked but kept: leaving it out would shift the later
        // rows against `readers`.
        if (reader.denied)
            row += tr(" - this user may not use it");
        list->addItem(row);
    }
    // Ok without a click thus means the first reader.
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    fitToContent(this);
}

// The current row remains after Cancel too, so the dialog's result has to be looked at first.
int ReaderDialog::chosen() const {
    return list->currentRow();
}
