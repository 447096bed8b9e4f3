#pragma once

#include <QMenu>

// The window's Language menu: System, English, 日本語, 简体中文. A choice is
// kept in the settings and applies at the next start; the menu says so.
class LanguageMenu : public QMenu {
    Q_OBJECT
  public:
    explicit LanguageMenu(QWidget* parent = nullptr);

    QAction* systemAction;
    QAction* englishAction;
    QAction* japaneseAction;
    QAction* chineseAction;

  private:
    void choose(const QString& code);
};
