#pragma once
// The question the window asks when several reader/writers are attached:
// which one to use. It lists each by its mount and label; the window keeps
// the answer until the program ends or that reader goes away.

#include <QDialog>

#include <vector>

#include "device/discovery.h"

class QListWidget;

class ReaderDialog : public QDialog {
    Q_OBJECT
public:
    ReaderDialog(const std::vector<quelpa::AttachedReader>& readers, QWidget* parent = nullptr);
    // The row chosen, -1 when none.
    int chosen() const;

    QListWidget* list;
};
