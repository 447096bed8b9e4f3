/*
 * Runs the program: command-line answers come before any QApplication exists, then style, settings
 * and language are set up, and only then is the window built.
 */
#include <QApplication>

#include "gui.h"
#include "open_image.h"
#include "startup.h"

int main(int argc, char* argv[]) {
    if (const auto status = answeredCommandLine(argc, argv))
        return *status;
    QApplication app(argc, argv);
    setupApplication(app);
    Translators translators;
    installChosenLanguage(app, translators);
    int result;
    {
        Gui window;
        window.show();
        // "quelpa FILE": once the window shows, as a file dropped onto it.
        const QStringList files = fileArguments(QCoreApplication::arguments());
        // Queued, so the files open once app.exec() runs the event loop.
        QMetaObject::invokeMethod(
            &window, [&window, files] { window.openPaths(files); }, Qt::QueuedConnection);
        result = app.exec();
    }
    return result;
}
