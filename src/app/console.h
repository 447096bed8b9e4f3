#pragma once

#include <QTextEdit>

// The read-only message pane of the main window.
class Console : public QTextEdit {
public:
    explicit Console(QWidget* parent = nullptr);
    // Appends a plain-text or HTML fragment as a new paragraph and scrolls to it.
    void output(const QString& text);
};
