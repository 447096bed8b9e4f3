/*
 * Builds a menu of four checkable entries, exclusive through one QActionGroup, and ticks the one
 * that fits the saved setting. Triggering an entry only stores its code and shows a message; no
 * translator is touched here.
 */
#include "language_menu.h"

#include <QActionGroup>

#include "dialogs.h"
#include "startup.h"

LanguageMenu::LanguageMenu(QWidget* parent) : QMenu(tr("Language"), parent) {
    auto* group = new QActionGroup(this);
    const QString saved = languageSetting();
    const auto add = [&](const QString& text, const QString& code) {
        QAction* action = addAction(text);
        action->setCheckable(true);
        // System is also ticked for a saved code that names no language: "" equals none of the
        // four codes, and languageFromCode("") gives nothing, so System stands in.
        action->setChecked(code == saved ||
                           (code == QLatin1String("system") && !languageFromCode(saved)));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, code] { choose(code); });
        return action;
    };
    systemAction = add(tr("System"), QStringLiteral("system"));
    addSeparator();
    // Each language is named in itself, so that anyone finds their own.
    englishAction = add(QStringLiteral("English"), languageCode(Language::English));
    japaneseAction = add(QString::fromUtf8("日本語"), languageCode(Language::Japanese));
    chineseAction = add(QString::fromUtf8("简体中文"), languageCode(Language::SimplifiedChinese));
}

void LanguageMenu::choose(const QString& code) {
    setLanguageSetting(code);
    dialogs::current().message(QMessageBox::Information, tr("Language"),
                               tr("The language changes the next time Quelpa starts."));
}
