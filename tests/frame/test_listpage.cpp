// The shared list grid: several picture columns and colours of rows; the
// figure columns of other grids.

#include "frame/listpage.h"

#include <QHeaderView>
#include <QIcon>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QList<TListColumn> twoPictureColumns()
{
    return {
        {QStringLiteral("clmID"), QString(), TListColumnKind::Id},
        {QStringLiteral("clmA"), QString(), TListColumnKind::Picture, -1, true},
        {QStringLiteral("clmText"), QStringLiteral("Text"), TListColumnKind::Text, -1, true},
        {QStringLiteral("clmB"), QString(), TListColumnKind::Picture, -1, true},
    };
}

QPixmap filled(int size)
{
    QPixmap p(size, size);
    p.fill(Qt::red);
    return p;
}

}  // namespace

TEST(ListGrid, EachPictureColumnHasItsOwnIndexAndListAndSortingKeepsThemWithTheirRow)
{
    TListGridModel model(twoPictureColumns());
    model.setPictures(1, {filled(1), filled(2)});
    model.setPictures(3, {filled(3), filled(4), filled(5)});

    TListRows rows(1, 2);
    const struct {
        qint64 id;
        int a, b;
        const char* text;
        QColor colour;
    } cases[] = {
        {10, 1, 2, "b", QColor(0x11, 0x22, 0x33)},
        {20, 0, 1, "c", QColor()},
        {30, 1, 0, "a", QColor(0xAB, 0xCD, 0xEF)},
    };
    for (const auto& c : cases) {
        *rows.append(c.id, c.a) = QString::fromLatin1(c.text);
        rows.setPicture(1, c.b);
        rows.setColour(c.colour);
    }
    model.setRows(std::move(rows));

    const auto check = [&](const QList<qint64>& order) {
        for (int r = 0; r < model.rowCount(); ++r) {
            const auto& c = *std::find_if(std::begin(cases), std::end(cases),
                                          [&](const auto& k) { return k.id == order[r]; });
            SCOPED_TRACE(c.id);
            EXPECT_EQ(model.rowId(r), c.id);
            EXPECT_EQ(model.picture(r), c.a);
            EXPECT_EQ(model.picture(r, 1), c.a);
            EXPECT_EQ(model.picture(r, 3), c.b);
            EXPECT_EQ(model.cellText(r, 3), QString::number(c.b));
            // Pictures of the first list are 1 and 2 pixels, of the second 3 to 5.
            EXPECT_EQ(model.data(model.index(r, 1), Qt::DecorationRole).value<QPixmap>().width(), c.a + 1);
            EXPECT_EQ(model.data(model.index(r, 3), Qt::DecorationRole).value<QPixmap>().width(), c.b + 3);
            const QColor expected = c.colour.isValid() ? c.colour : (r % 2 == 0 ? kListEvenRowColour : QColor());
            EXPECT_EQ(model.rowColour(r), expected);
            for (int column = 0; column < model.columnCount(); ++column)
                EXPECT_EQ(model.data(model.index(r, column), Qt::BackgroundRole).value<QColor>(), expected);
        }
    };
    check({10, 20, 30});
    model.sort(2, Qt::AscendingOrder);
    check({30, 10, 20});
    model.sort(3, Qt::AscendingOrder);
    check({30, 20, 10});
}

TEST(ListGrid, RowColourPairForRowsWithoutTheirOwn)
{
    TListGridModel model(twoPictureColumns());
    const QColor dark(0xD9, 0xD9, 0xD9), light(0xEB, 0xEB, 0xEB), own(Qt::yellow);
    model.setRowColours(dark, light);
    TListRows rows(1, 2);
    for (int i = 1; i <= 4; ++i) {
        rows.append(i);
        if (i == 3)
            rows.setColour(own);
    }
    model.setRows(std::move(rows));
    EXPECT_EQ(model.rowColour(0), dark);
    EXPECT_EQ(model.rowColour(1), light);
    EXPECT_EQ(model.rowColour(2), own);
    EXPECT_EQ(model.rowColour(3), light);
    // Without a pair, odd rows show the view's own background.
    model.setRowColours(QColor(), QColor());
    EXPECT_FALSE(model.data(model.index(0, 2), Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.data(model.index(2, 2), Qt::BackgroundRole).value<QColor>(), own);
}

// A grid that is not a list page keeps its figure columns as wide as their
// widest shown cell, measured cell by cell: a running number of thousands of
// rows, amounts of every length, a bold cell, a cell with a picture, children
// of a collapsed parent left out and of an expanded one counted; columns
// holding any other text keep their width.
TEST(ListGrid, FigureColumnsOfOtherGridsAreAsWideAsTheirWidestShownCell)
{
    enum { cNumber, cAmount, cName, cCount };
    QStandardItemModel model(0, cCount);
    model.setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Amount"), QStringLiteral("Name")});
    QFont bold;
    bold.setBold(true);
    for (int r = 0; r < 1500; ++r) {
        const QString amount = QStringLiteral("%1.%2").arg(r * 37 % 9000).arg(r % 100, 2, 10, QLatin1Char('0'));
        QList<QStandardItem*> row{new QStandardItem(QString::number(r + 1)), new QStandardItem(amount),
                                  new QStandardItem(QStringLiteral("Name %1").arg(r))};
        if (r == 700)
            row[cAmount]->setFont(bold);
        if (r == 701)
            row[cAmount]->setIcon(QIcon(filled(40)));
        if (r == 10 || r == 11) {
            // Wider children: collapsed under row 10, shown under row 11.
            auto* child = new QStandardItem(r == 10 ? QStringLiteral("999999999") : QStringLiteral("88888888"));
            row[cNumber]->appendRow({child, new QStandardItem(QStringLiteral("99999.99"))});
        }
        model.appendRow(row);
    }
    QTreeView view;
    view.setModel(&model);
    view.setUniformRowHeights(false);
    view.resize(840, 640);
    view.expand(model.index(11, 0));
    view.header()->setMinimumSectionSize(5);
    view.header()->resizeSection(cNumber, 5);
    view.header()->resizeSection(cAmount, 5);
    const int nameWidth = view.header()->sectionSize(cName);
    FitFigureColumns(&view, view.header());

    // What the fitting must come to: each shown cell within two characters
    // of the column's longest text measured on its own.
    QModelIndexList shown;
    for (int r = 0; r < model.rowCount(); ++r) {
        shown << model.index(r, 0);
        if (view.isExpanded(model.index(r, 0)))
            for (int k = 0; k < model.rowCount(model.index(r, 0)); ++k)
                shown << model.index(k, 0, model.index(r, 0));
    }
    for (const int c : {int(cNumber), int(cAmount)}) {
        SCOPED_TRACE(c);
        qsizetype longest = 0;
        for (const QModelIndex& row : shown)
            longest = std::max(longest, row.siblingAtColumn(c).data().toString().size());
        int width = std::max(5, view.header()->sectionSizeHint(c));
        for (const QModelIndex& row : shown)
            if (row.siblingAtColumn(c).data().toString().size() + 2 >= longest)
                width = std::max(width, view.sizeHintForIndex(row.siblingAtColumn(c)).width() + 1);
        EXPECT_EQ(view.header()->sectionSize(c), width);
    }
    // The shown child's eight figures count; the collapsed one's nine do not.
    const int shownChild = view.sizeHintForIndex(model.index(0, cNumber, model.index(11, 0))).width() + 1;
    const int hiddenChild = view.sizeHintForIndex(model.index(0, cNumber, model.index(10, 0))).width() + 1;
    EXPECT_GE(view.header()->sectionSize(cNumber), shownChild);
    EXPECT_LT(view.header()->sectionSize(cNumber), hiddenChild);
    EXPECT_EQ(view.header()->sectionSize(cName), nameWidth);
}
