#include "tests/support/testsupport.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QWidget>

namespace qvtest {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void mouseClick(QWidget* target, const QPoint& press, const QPoint& release)
{
    QMouseEvent down(QEvent::MouseButtonPress, press, target->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, release, target->mapToGlobal(release), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

}  // namespace qvtest
