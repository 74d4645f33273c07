// Serves a new test database (tests/support/serveddatabase.h) over HTTP on a
// free port of 127.0.0.1 until its standard input closes, and writes the port
// on its first line. The memory tests read this process's peak resident size
// from outside, so that what their client holds does not count.
#include "tests/support/serveddatabase.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    qvtest::ServedDatabase served(QString::fromLocal8Bit(argv[1]));
    if (!served.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(served.error));
        return 1;
    }
    std::printf("%u\n", unsigned(served.http->port()));
    std::fflush(stdout);
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof(buffer)) > 0) {
    }
    return 0;
}
