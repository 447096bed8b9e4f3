#pragma once

#include <QDialog>

// The ROM tools dialog.
class Tools : public QDialog {
    Q_OBJECT
public:
    explicit Tools(QWidget* parent = nullptr);
};
