#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "gui.h"
#include "startup.h"

int main(int argc, char* argv[]) {
    if (answeredCommandLine(argc, argv))
        return 0;
    QApplication app(argc, argv);
    setupApplication(app);
    QTranslator translator;
    installTranslationFor(app, translator, QCoreApplication::applicationDirPath(),
                          QLocale::system());
    int result;
    {
        Gui window;
        window.show();
        result = app.exec();
    }
    return result;
}
