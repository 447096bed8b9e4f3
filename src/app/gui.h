#pragma once

#include <QWidget>

#include <array>

class Console;
class LanguageMenu;
class QCheckBox;
class QGridLayout;
class QMenuBar;
class QVBoxLayout;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class FlashThread;
class DumpThread;
class UpFWThread;
class InfoThread;
class QDragEnterEvent;
class QDropEvent;

// The main window: console, progress bar, Stop, and the command buttons.
// It owns the three workers and alone enables and disables buttons.
class Gui : public QWidget {
    Q_OBJECT
  public:
    explicit Gui(QWidget* parent = nullptr);
    ~Gui() override;

  public slots:
    void canceled();
    void info(QString text);
    void flash();
    void dump();
    void startup_info();
    void print_error(int err);
    void status();
    void about();
    void tools();
    void update();
    void setProgress(int ile, int max);
    // The progress bar's format for the part of a run that begins.
    void setPhase(QString format);
    void setEnabledButtons(bool state);

  public:
    // Files given on the command line or dropped onto the window: one image
    // file is identified and becomes the one Flash and Tools start with;
    // several files or a folder are offered to Tools' multi-game image.
    void openPaths(const QStringList& paths);
    // Flash the next card: waits until the card flashed last has been taken
    // out and another put in, then flashes that one with the same image and
    // shows the table of the cards flashed since the last Flash.
    void flashNextCard();

    Console* console;
    QMenuBar* menuBar;
    LanguageMenu* languageMenu;
    QGridLayout* gridLayout;
    QVBoxLayout* consoleColumn;
    QVBoxLayout* buttonColumn;
    QHBoxLayout* progressRow;
    QProgressBar* progressBar;
    QPushButton* stopButton;
    QPushButton* flashButton;
    // Checked: Flash also asks for an IPS or BPS patch, applied to the image
    // in memory before it is written (the file is not changed).
    QCheckBox* patchCheck;
    // Enabled only after a Flash that verified, until another Flash fails.
    QPushButton* nextCardButton;
    QPushButton* infoButton;
    QPushButton* dumpButton;
    QPushButton* aboutButton;
    QPushButton* toolsButton;
    QPushButton* updateButton;
    FlashThread* flashThread;
    DumpThread* dumpThread;
    UpFWThread* upFWThread;
    InfoThread* infoThread;
    // The image file last given to the window (absolute), empty when none.
    QString openedImage;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // The Tools window, its input the opened image or, when given, the
    // folder of a multi-game image.
    void openTools(const QString& multiGameFolder = QString());
    std::array<class Worker*, 4> workers() const;
    // Before a device operation: with several reader/writers attached and
    // none chosen (or the chosen one gone), asks which one to use and keeps
    // the answer. False when the user declines; nothing is then sent.
    bool readerChosen();
    // The dump read the card: asks for its file, proposing `name`, and
    // gives the worker the answer.
    void askDumpFile(const QString& name);
    // Before Dump or Flash asks for a file: a reader chosen, and a card in
    // it. False after saying why not.
    bool readyForRun();
    // A Flash verified and no run is going: the next card may be flashed.
    bool nextCardReady() const;
};

// The build date as "Feb  4 2020".
QString buildDate();
