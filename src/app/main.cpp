#include <QApplication>

#include "gui.h"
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
        result = app.exec();
    }
    return result;
}
