/*
 * Starts the Qt application, shows the main window and runs its event loop.
 */
#include "frame/mainwindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    TMainForm w;
    w.show();
    return app.exec();
}
