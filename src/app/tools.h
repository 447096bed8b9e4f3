#pragma once
// The ROM tools dialog: converts image files between the PC Engine and
// TurboGrafx-16 byte forms, optionally normalising their size and patching
// the region check of American cards, starts the multi-game image builder,
// applies an IPS or BPS patch to an image (with the checks of quelpa-cli
// patch), and opens "Your DATs" (the user's reference lists of good dumps):
// the tools that need no reader/writer. Everything runs on the GUI thread.

#include <QDialog>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QCommandLinkButton;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Tools : public QDialog {
    Q_OBJECT
  public:
    explicit Tools(QWidget* parent = nullptr);
    ~Tools() override;

    // Starts with an image file given to the window: the conversion's file
    // chooser proposes it, the input path shows its folder.
    void startWithImage(const QString& path);
    // Starts with Make MultiROM chosen, its input path `folder`.
    void startWithMultiGame(const QString& folder);

  public slots:
    void f_RadioMakeMultiROM();
    void f_RadioBatch();
    void f_setInputPath();
    void f_setOutputPath();
    void f_conversion();
    void f_dats();
    // Asks for an image, a patch and the output file (proposing "<image>
    // (patched).<extension>" beside the image) and writes the patched image;
    // a refusal a user may override is asked about, any other is shown.
    void f_applyPatch();

  private:
    void buildWidgets();
    void retranslateUi();
    void convertSingleFile(bool mirror, bool toPce, bool regionFree);
    void batchPlaceholder();

    QGridLayout* gridLayout_4;
    QGridLayout* gridLayout;
    QGridLayout* gridLayout_2;
    QGridLayout* gridLayout_3;
    QCheckBox* checkBoxMirrorROM;
    QRadioButton* radioButtonBatch;
    QCheckBox* radioButtonMultiROM; // a check box despite its name
    QCheckBox* checkBoxRegionFree;
    QRadioButton* radioButtonToPCE;
    QRadioButton* radioButtonToTGX;
    QCommandLinkButton* commandLinkButtonInPath;
    QLineEdit* lineEditInPath;
    QCommandLinkButton* commandLinkButtonOutPath;
    QLineEdit* lineEditOutPath;
    QPushButton* pushButtonConversion;
    QPushButton* pushButtonDats;
    QPushButton* pushButtonPatch;
    // Holds the two target-form buttons (ids 0 and 1); it has no parent widget.
    std::unique_ptr<QButtonGroup> buttonGroup;
    // The image the conversion's file chooser proposes; empty for none.
    QString startImage;
};

// The save step shared by the conversions: asks for the output name and writes
// `length` bytes of `data` there atomically (writeHostFileAtomic: a temporary
// file beside it, renamed only once everything is written), so a failed write
// never destroys an existing file. A name that is not a new or regular file,
// or that is one of `inputs`, is refused; an existing file is replaced only
// when the user answers Yes to the question. Shows `done` ("Conversion OK."
// when empty) only when every byte was written, followed on a line of its
// own by what `describe` says of the output (given its name). The file
// chooser proposes `proposed`. Returns true when the file was written.
bool saveRomImage(QWidget* parent, const char* data, qint64 length,
                  const std::vector<std::string>& inputs = {},
                  const std::function<QString(const QString& output)>& describe = {},
                  const QString& proposed = QStringLiteral("."), const QString& done = QString());
