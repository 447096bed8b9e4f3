#pragma once
// "Your DATs": the DAT files the user imported (reference lists of good
// dumps, see catalog/user_dats.h), with Import and Remove. Cards are
// checked against them after the built-in list. Outcomes are shown in a line
// of the dialog itself; only Remove asks first.

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

class DatDialog : public QDialog {
    Q_OBJECT
  public:
    explicit DatDialog(QWidget* parent = nullptr);

    // Imports the DAT at `path` (what Import does once a file is chosen),
    // shows the outcome and lists the DATs again.
    void importFile(const QString& path);

  public slots:
    // Asks for a DAT file and imports it.
    void chooseFile();
    // Removes the selected DAT once the user agrees.
    void removeSelected();

  private:
    void buildWidgets();
    // Reads the user's DATs file again and shows what it holds.
    void refresh();
    void showOutcome(const QString& text);

    QLabel* placeLabel;
    QLabel* stateLabel; // why the file is not used, or that it holds no DAT
    QTreeWidget* datList;
    QLabel* outcomeLabel;
    QPushButton* importButton;
    QPushButton* removeButton;
    QPushButton* closeButton;
};
