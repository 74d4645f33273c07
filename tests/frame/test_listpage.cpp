// The shared list grid: several picture columns and colours of rows.

#include "frame/listpage.h"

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
