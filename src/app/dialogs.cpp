#include "dialogs.h"

#include <QFileDialog>
#include <QLayout>

#include <algorithm>

void fitToContent(QWidget* window) {
    QLayout* layout = window->layout();
    if (!layout)
        return;
    layout->activate();
    // A line of about forty characters reads well; a wider word or widget
    // widens it.
    constexpr int kReadableChars = 40;
    const QSize least = layout->totalMinimumSize();
    const int width =
        std::max(least.width(), window->fontMetrics().averageCharWidth() * kReadableChars);
    // Wrapped texts are tallest at the narrowest width.
    const int height = layout->hasHeightForWidth()
                           ? std::max(least.height(), layout->totalHeightForWidth(width))
                           : least.height();
    // A window on screen keeps its size unless its texts now need more.
    window->setMinimumSize(width, height);
    if (!window->isVisible())
        window->adjustSize();
}

namespace dialogs {

QString Provider::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Provider::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString Provider::getNewFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString Provider::getExistingDirectory(QWidget* parent, const QString& caption,
                                       const QString& dir) {
    return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}

void Provider::message(QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    box.exec();
}

bool Provider::question(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

namespace {
Provider defaultProvider;
Provider* installed = nullptr;
} // namespace

Provider& current() { return installed ? *installed : defaultProvider; }

void install(Provider* provider) { installed = provider; }

} // namespace dialogs
