// Every dialog of the window shows its texts whole: at the size it opens
// with, at the least size it can be made, and widened, in English and in
// Chinese, at 100 % and at 200 % scale (the second run is this program
// started again with QT_SCALE_FACTOR=2).

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

#include "about.h"
#include "dat_dialog.h"
#include "reader_dialog.h"
#include "tools.h"

namespace {

using Factory = std::function<QDialog*()>;

QString nameOf(const QWidget* w) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (auto* box = qobject_cast<const QGroupBox*>(w))
        text = box->title();
    return QString("%1 \"%2\"").arg(w->metaObject()->className(), text.left(40));
}

// What of `window` is cut off at its present size: a widget reaching past
// the window's edge, a wrapped text taller than its label, an unwrapped one
// or a button's or a group's caption wider than the widget.
QStringList clipped(QWidget* window) {
    QStringList out;
    const QString size = QString("%1x%2").arg(window->width()).arg(window->height());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        const QRect place(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!window->rect().contains(place))
            out << nameOf(w) + " reaches past the window at " + size;
        QSize need = w->minimumSizeHint();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            need = label->wordWrap() ? QSize(need.width(), label->heightForWidth(label->width()))
                                     : label->sizeHint();
        } else if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QGroupBox*>(w)) {
            continue;
        }
        if (need.width() > w->width() || need.height() > w->height())
            out << QString("%1 needs %2x%3, has %4x%5 at %6")
                       .arg(nameOf(w))
                       .arg(need.width())
                       .arg(need.height())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(size);
    }
    return out;
}

void settle(QWidget* window) {
    window->layout()->activate();
    QApplication::processEvents();
}

} // namespace

class TestDialogsFit : public QObject {
    Q_OBJECT
    QTemporaryDir data_;
    QTranslator chinese_;

  private slots:
    void initTestCase() {
        // The DATs dialog reads its file from a data folder of this test.
#ifdef Q_OS_WIN
        qputenv("APPDATA", QDir::toNativeSeparators(data_.path()).toUtf8());
#else
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_.path()));
#endif
        QVERIFY(chinese_.load(QUELPA_QM_FILE));
    }

    void dialogsShowTheirTextsWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("dialog");
        for (const char* language : {"English", "Chinese"})
            for (const char* dialog : {"About", "Reader", "DATs", "Tools"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(dialog, language)))
                    << QString(language) << int(dialogIndex(dialog));
    }
    void dialogsShowTheirTextsWhole() {
        QFETCH(QString, language);
        QFETCH(int, dialog);
        if (language == "Chinese")
            qApp->installTranslator(&chinese_);
        std::unique_ptr<QDialog> d(make(dialog));
        qApp->removeTranslator(&chinese_);
        d->show();
        settle(d.get());
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == "2")
            QCOMPARE(d->devicePixelRatioF(), 2.0);
        QStringList cut = clipped(d.get());
        QVERIFY2(cut.isEmpty(), qPrintable("as opened: " + cut.join('\n')));

        d->resize(1, 1); // as narrow and low as the dialog lets itself be
        settle(d.get());
        cut = clipped(d.get());
        QVERIFY2(cut.isEmpty(), qPrintable("at its least size: " + cut.join('\n')));

        d->resize(d->width() * 2, d->height());
        settle(d.get());
        cut = clipped(d.get());
        QVERIFY2(cut.isEmpty(), qPrintable("widened: " + cut.join('\n')));
    }

    // The same at 200 %: the program runs its test above again with the
    // scale factor set (it is read when the application starts).
    void dialogsShowTheirTextsWholeAtDoubleScale() {
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == "2")
            QSKIP("this is the run at double scale");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_SCALE_FACTOR", "2");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"dialogsShowTheirTextsWhole"});
        QVERIFY(child.waitForFinished(50000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
    }

  private:
    static int dialogIndex(const char* name) {
        const QStringList names{"About", "Reader", "DATs", "Tools"};
        return static_cast<int>(names.indexOf(name));
    }

    static QDialog* make(int dialog) {
        switch (dialog) {
        case 0:
            return new About;
        case 1:
            return new ReaderDialog({{"/media/user/PCE_PCB02", "PCE_PCB02", false},
                                     {"/media/user/PCE_PCB02_1", "PCE_PCB02", true}});
        case 2:
            return new DatDialog;
        default:
            return new Tools;
        }
    }
};

QTEST_MAIN(TestDialogsFit)
#include "test_dialogs_fit.moc"
