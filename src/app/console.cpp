#include "console.h"

#include "romtools/html_text.h"

#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>

Console::Console(QWidget* parent) : QTextEdit(parent) {
    setMinimumWidth(400);
    setReadOnly(true);
    QPalette p = palette();
    const QColor background(112, 146, 190);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, background);
    setPalette(p);
    setFont(QFont("Courier", 9));
}

void Console::output(const QString& html) {
    // Outside texts in a line were escaped where the line was built. A line
    // with tags goes through the HTML parser; one without is shown as text
    // with those entities turned back, so its line feeds still break it.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    if (!document()->isEmpty())
        end.insertBlock(textCursor().blockFormat(), textCursor().charFormat());
    if (Qt::mightBeRichText(html))
        end.insertHtml(html);
    else
        end.insertText(QString::fromStdString(quelpa::html_unescape(html.toStdString())));
    end.endEditBlock();
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}
