#include <QApplication>
#include <QTranslator>

#include "gui.h"
#include "startup.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setupApplication(app);
    QTranslator translator;
    installTranslation(app, translator, QCoreApplication::applicationDirPath());
    int result;
    {
        Gui window;
        window.show();
        result = app.exec();
    }
    return result;
}
