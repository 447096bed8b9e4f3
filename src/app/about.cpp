/*
 * Fills the dialog once, in its constructor, and holds no other logic. The name, the version
 * notice, a link to the installed documentation and a description go into a group box, with the
 * library list and the Close button below it. Every widget gets a parent, so Qt deletes them
 * together with the dialog.
 */
#include "about.h"

#include "dialogs.h"
#include "library_list.h"
#include "startup.h"
#include "version/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

About::About(QWidget* parent) : QDialog(parent) {
    mainLayout = new QVBoxLayout(this);
    setWindowTitle(tr("About"));
    groupBox = new QGroupBox(tr("Varnok Series"), this);
    groupLayout = new QVBoxLayout(groupBox);

    nameLabel = new QLabel(tr("Quelpa"), groupBox);
    noticeLabel = new QLabel(tr("Version %1. Quelpa is free software, released under the "
                                "MIT licence.")
                                 .arg(QString::fromStdString(quelpa::version_text())),
                             groupBox);
    // Until the project has a public address, its home is the documentation
    // installed with the program, opened in the desktop's viewer.
    const QString docs = documentationFile(QCoreApplication::applicationDirPath());
    webLabel = new QLabel(
        tr("Web site: ") +
            QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(QUrl::fromLocalFile(docs).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                     QDir::toNativeSeparators(docs).toHtmlEscaped()),
        groupBox);
    // Without this a click would only emit linkActivated, to which nothing is connected here.
    webLabel->setOpenExternalLinks(true);
    webLabel->setTextFormat(Qt::RichText);
    descriptionLabel = new QLabel(
        tr("This program and device, called set, enables to:\n- make game backups from owned "
           "cartridges and play them on PC,\n- test written by yourself games directly on console "
           "\n  (rewritable cartridge required).\n"),
        groupBox);
    // As plain text the "\n" in the string break the lines; in rich text they would collapse into
    // spaces.
    descriptionLabel->setTextFormat(Qt::PlainText);
    for (QLabel* label : {nameLabel, noticeLabel, webLabel, descriptionLabel})
        label->setWordWrap(true);
    groupLayout->addWidget(nameLabel);
    groupLayout->addWidget(noticeLabel);
    groupLayout->addWidget(webLabel);
    groupLayout->addWidget(descriptionLabel);
    mainLayout->addWidget(groupBox);
    // The libraries linked, with the versions in use and their licences
    // (their notices lie in the documentation's licenses folder).
    auto* librariesLabel =
        new QLabel(tr("Built with these libraries:") + QLatin1Char('\n') + libraryList(), this);
    librariesLabel->setObjectName(QStringLiteral("librariesLabel"));
    librariesLabel->setTextFormat(Qt::PlainText);
    librariesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mainLayout->addWidget(librariesLabel);

    closeButton = new QPushButton(tr("Close"), this);
    mainLayout->addWidget(closeButton);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // Comes last, when all the widgets are in the layout.
    fitToContent(this);
}
