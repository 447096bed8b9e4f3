// The program's own start-up, ending as soon as the main window is shown.
#include <QApplication>
#include <QTimer>

#include "gui.h"
#include "startup.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setupApplication(app);
    Translators translators;
    installChosenLanguage(app, translators);
    Gui window;
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
