#pragma once

#include <QMainWindow>

// The program's main window. For now an empty shell; navigation, pages and
// the tray arrive with the start-up work.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
};
