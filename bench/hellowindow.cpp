// The baseline of bench_startup: a Qt window that says hello, as small as a
// Qt widgets program gets.

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello, world"));
    window.resize(840, 640);
    window.show();
    return app.exec();
}
