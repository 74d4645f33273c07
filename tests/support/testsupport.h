#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>

class QAbstractItemView;
class QModelIndex;
class QWidget;

namespace qvtest {

// A temporary folder that lives as long as the fixture.
class TempDir {
public:
    TempDir() { dir_.setAutoRemove(true); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

// A left mouse button pressed at one point of a widget and released at
// another (the same by default), as the mouse sends them.
void mouseClick(QWidget* target, const QPoint& press, const QPoint& release);
inline void mouseClick(QWidget* target, const QPoint& at) { mouseClick(target, at, at); }

// A person's click on a row of a view: the row scrolled into sight, then
// QTest's press and release at the middle of its first visible cell. The
// view must be shown. Answers whether the row was there to click.
bool clickRow(QAbstractItemView* view, int row);
// The same for the row of any index (a tree's child rows).
bool clickIndex(QAbstractItemView* view, const QModelIndex& index);
// A person's double click on a cell, as the mouse sends it: press and
// release, then the double click and its release, at the middle of the cell
// scrolled into sight. Answers whether the cell was there to click.
bool doubleClickCell(QAbstractItemView* view, const QModelIndex& cell);

}  // namespace qvtest
