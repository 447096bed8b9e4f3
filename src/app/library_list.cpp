#include "library_list.h"

#include "operations/libraries.h"

#include <QStringList>
#include <QtGlobal>

QString libraryList() {
    // Qt's open-source licence, the one its DLLs in the Windows package carry.
    QStringList lines{QStringLiteral("Qt %1 (LGPL-3.0-only)").arg(QLatin1String(qVersion()))};
    for (const quelpa::LinkedLibrary& lib : quelpa::linked_libraries())
        lines << QStringLiteral("%1 %2 (%3)")
                     .arg(QString::fromStdString(lib.name), QString::fromStdString(lib.version),
                          QString::fromStdString(lib.licence));
    return lines.join(QLatin1Char('\n'));
}
