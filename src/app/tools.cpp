#include "tools.h"

Tools::Tools(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Dialog"));
    setWindowTitle(QStringLiteral("ROM TOOLS"));
}
