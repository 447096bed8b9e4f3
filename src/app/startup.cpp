#include "startup.h"

#include <QApplication>
#include <QFile>
#include <QTranslator>

void setupApplication(QApplication& app) {
    app.setStyle(QStringLiteral("fusion"));
    QCoreApplication::setOrganizationName(QStringLiteral("Dummy Project"));
    QCoreApplication::setApplicationName(QStringLiteral("Dummy name"));
}

bool installTranslation(QApplication& app, QTranslator& translator, const QString& dir) {
    const QString path = dir + QStringLiteral("/quelpa_chs.qm");
    if (!QFile::exists(path))
        return false;
    // A file that does not load leaves every text in English.
    (void)translator.load(path, QString(), QString(), QString());
    app.installTranslator(&translator);
    return true;
}
