/*
 * Helpers for tests: reading and writing whole files, and driving item views with synthetic mouse
 * input. readFile and writeFile report failure as an empty array or false. clickRow checks the row
 * against the model's top-level row count, then hands the row's first-column index to clickIndex,
 * which chooses a column to click. clickIndex and doubleClickCell both scroll the cell into view
 * and give up when it has no valid visual rectangle, so the view has to be shown and laid out.
 * mouseClick instead sends raw press and release events straight to a widget.
 */
#include "tests/support/testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTableView>
#include <QTreeView>
#include <QFile>
#include <QMouseEvent>
#include <QWidget>

namespace qvtest {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty array, the same result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncate drops any longer old content. A short write counts as failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void mouseClick(QWidget* target, const QPoint& press, const QPoint& release)
{
    // The global positions are mapped from the widget so both coordinates agree. The release event
    // carries Qt::NoButton as the held buttons, since the left button is up by then.
    QMouseEvent down(QEvent::MouseButtonPress, press, target->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, release, target->mapToGlobal(release), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

bool clickRow(QAbstractItemView* view, int row)
{
    QAbstractItemModel* model = view->model();
    // Only top-level rows are range-checked here. Child rows go through clickIndex directly.
    if (!model || row < 0 || row >= model->rowCount())
        return false;
    return clickIndex(view, model->index(row, 0));
}

bool clickIndex(QAbstractItemView* view, const QModelIndex& index)
{
    const QAbstractItemModel* model = index.model();
    // An index from a different model than the view shows, such as a proxy's source model, is
    // refused.
    if (!model || model != view->model())
        return false;
    // The first visible cell that is not a tick, so the click only selects.
    const int row = index.row();
    const auto* table = qobject_cast<QTableView*>(view);
    const auto* tree = qobject_cast<QTreeView*>(view);
    const auto hidden = [&](int c) {
        return (table && table->isColumnHidden(c)) || (tree && tree->isColumnHidden(c))
            || (model->flags(model->index(row, c, index.parent())) & Qt::ItemIsUserCheckable);
    };
    int column = 0;
    // Hidden columns and checkable columns are skipped, but the last column is taken even when it
    // would also be skipped, so some cell is always tried. For example, with column 0 hidden and
    // column 1 checkable in a three-column model, column 2 is clicked.
    while (column < model->columnCount(index.parent()) - 1 && hidden(column))
        ++column;
    const QModelIndex cell = model->index(row, column, index.parent());
    view->scrollTo(cell);
    const QRect rect = view->visualRect(cell);
    // An invalid rectangle means the cell has no on-screen place, for example when the view is not
    // shown.
    if (!rect.isValid())
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return true;
}

bool doubleClickCell(QAbstractItemView* view, const QModelIndex& cell)
{
    if (!cell.isValid() || cell.model() != view->model())
        return false;
    view->scrollTo(cell);
    const QRect rect = view->visualRect(cell);
    if (!rect.isValid())
        return false;
    QWidget* target = view->viewport();
    // A single click comes before the double click, giving the press, release, double-click and
    // release sequence a real mouse produces.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, rect.center());
    return true;
}

}  // namespace qvtest
