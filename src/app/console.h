#pragma once

#include <QTextEdit>

// The read-only message pane of the main window.
class Console : public QTextEdit {
public:
    explicit Console(QWidget* parent = nullptr);
    // Appends an HTML fragment (outside texts in it escaped with html_escape)
    // as a new paragraph and scrolls to it. A fragment without tags keeps its
    // line feeds as line breaks, as plain text would.
    void output(const QString& html);
};
