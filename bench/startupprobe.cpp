// Preloaded into a program (LD_PRELOAD) by bench_startup: it writes to the
// descriptor named by QV_PROBE_FD one line per moment of the start, and ends
// the program after the last one.
//   "usable <rss kB> <class> <cpu ms>": the first window (of that class) has
//                      painted and the event loop turned once after that
//                      paint; the processor time the process has used so far,
//                      every thread's (less moved by other programs' load
//                      than the time on the clock);
//   "busy <rss kB>":   after that, each time a 10 ms timer came late by more
//                      than 15 ms (the loop was busy: pages filling);
//   "idle <rss kB>":   the timer has come on time for 200 ms;
//   "settled <rss kB>": half a second after idle.
// The bench times the lines as they arrive; the program knows nothing of it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void say(const char* moment, const char* window = "")
{
    static const int fd = [] {
        const QByteArray name = qgetenv("QV_PROBE_FD");
        return name.isEmpty() ? 2 : name.toInt();
    }();
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    char line[224];
    const int n = std::snprintf(line, sizeof line, "%s %ld %.120s %.3f\n", moment, residentKb(), window,
                                double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
    if (n > 0 && ::write(fd, line, size_t(n)) < 0)
        std::_Exit(3);
}

class Probe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (painted_ || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip)
            return false;
        painted_ = true;
        const QByteArray window = widget->metaObject()->className();
        QTimer::singleShot(0, this, [this, window] {
            say("usable", window.constData());
            watchTheLoop();
        });
        return false;
    }

private:
    void watchTheLoop()
    {
        auto* tick = new QTimer(this);
        tick->setTimerType(Qt::PreciseTimer);
        tick->setInterval(10);
        since_.start();
        connect(tick, &QTimer::timeout, this, [this, tick] {
            const qint64 elapsed = since_.restart();
            if (elapsed > 25) {
                say("busy");
                onTime_ = 0;
            } else if ((onTime_ += elapsed) >= 200) {
                tick->stop();
                say("idle");
                QTimer::singleShot(500, this, [] {
                    say("settled");
                    std::_Exit(0);
                });
            }
        });
        tick->start();
    }

    bool painted_ = false;
    QElapsedTimer since_;
    qint64 onTime_ = 0;
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new Probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
