// The tree grid of the folder tables: the model stays a sound tree through
// adds, renames and deletes (Qt's model tester watches every step), ticks
// belong to entries only, and the view paints even rows cream as shown,
// paints over the tick cell of folders and clicks the buttons of entry rows
// only.

#include "records/treegrid.h"
#include "frame/listpage.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

enum { cID, cCheck, cTitle, cUser };

QList<TTreeColumn> columns()
{
    using K = TTreeColumnKind;
    return {{"clmID", "ID", K::Id},
            {"clmCheck", "", K::Check, 22},
            {"clmTitle", "Title", K::Tree, 200},
            {"clmUser", "User", K::Text, 160, QStringLiteral("Copia")}};
}

struct Row {
    qint64 id;
    int parent;  // position in the table; -1 the top
    bool entry;
    const char* title;
};

// Root; folders A and B with entries, a folder C inside A.
const Row kRows[] = {
    {-1, -1, false, "Root"}, {10, 0, false, "A"}, {11, 1, true, "a1"}, {12, 1, false, "C"},
    {13, 3, true, "c1"},     {14, 0, false, "B"}, {15, 5, true, "b1"},
};

class TreeGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = std::make_unique<TTreeGridModel>(columns());
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        TTreeRows rows(2);
        for (const Row& r : kRows) {
            QString* t = rows.append(r.id, r.parent, r.entry, r.entry ? 2 : 1);
            t[0] = QString::fromLatin1(r.title);
            t[1] = r.entry ? QStringLiteral("user%1").arg(r.id) : QString();
        }
        model->setRows(std::move(rows));
    }
    // The rows in shown order as "title@depth".
    QStringList shown() const
    {
        QStringList out;
        for (int node : model->shownNodes()) {
            int depth = 0;
            for (int p = model->parentNode(node); p >= 0; p = model->parentNode(p))
                ++depth;
            out << model->text(node, cTitle) + "@" + QString::number(depth);
        }
        return out;
    }
    int node(qint64 id) const { return model->nodeOfId(id); }

    std::unique_ptr<TTreeGridModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(TreeGrid, StaysOneTreeThroughAddsRenamesAndDeletes)
{
    EXPECT_EQ(shown(), QStringList({"Root@0", "A@1", "a1@2", "C@2", "c1@3", "B@1", "b1@2"}));
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->text(node(-1), cID), "-1");

    // A row added later goes last under its folder and is found by its ID.
    const int added = model->appendNode(node(10), 16, true, 2, {"a2", "u"});
    EXPECT_EQ(model->nodeOfId(16), added);
    EXPECT_EQ(model->indexOf(added).row(), 2);
    EXPECT_EQ(model->parent(model->indexOf(added, cUser)), model->indexOf(node(10)));
    EXPECT_EQ(model->appendNode(999, 17, true, 2, {"lost"}), -1);

    model->setText(node(12), cTitle, "C|\"2\"");
    // Deleting the middle child renumbers the ones after it.
    model->removeNode(node(11));
    EXPECT_EQ(model->indexOf(node(12)).row(), 0);
    EXPECT_EQ(model->indexOf(added).row(), 1);
    EXPECT_EQ(shown(), QStringList({"Root@0", "A@1", "C|\"2\"@2", "c1@3", "a2@2", "B@1", "b1@2"}));

    // A folder takes everything below it.
    model->removeNode(node(10));
    EXPECT_EQ(shown(), QStringList({"Root@0", "B@1", "b1@2"}));
    for (qint64 gone : {10, 12, 13, 16})
        EXPECT_EQ(model->nodeOfId(gone), -1) << gone;
    EXPECT_EQ(model->indexOf(node(14)).row(), 0);

    model->clear();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(model->shownNodes().empty());
}

TEST_F(TreeGrid, OnlyEntriesTakeATickAndNoCellTakesText)
{
    struct Case {
        qint64 id;
        bool tick;
    } cases[] = {{-1, false}, {10, false}, {11, true}};
    for (const Case& c : cases) {
        const QModelIndex tick = model->indexOf(node(c.id), cCheck);
        EXPECT_EQ(model->flags(tick).testFlag(Qt::ItemIsUserCheckable), c.tick) << c.id;
        EXPECT_EQ(model->data(tick, Qt::CheckStateRole).isValid(), c.tick) << c.id;
        EXPECT_EQ(model->setData(tick, Qt::Checked, Qt::CheckStateRole), c.tick) << c.id;
        EXPECT_EQ(model->isChecked(node(c.id)), c.tick) << c.id;
        for (int column = 0; column < model->columnCount(); ++column)
            EXPECT_FALSE(model->flags(model->indexOf(node(c.id), column)).testFlag(Qt::ItemIsEditable));
    }
}

class TreeGridView : public TreeGrid {
protected:
    void SetUp() override
    {
        TreeGrid::SetUp();
        view.setModel(model.get());
        view.applyColumnLayout();
        view.resize(500, 300);
        view.expandAll();
        view.show();
        QApplication::processEvents();
        // The view makes its first row current when it takes the focus,
        // which paints it apart from the others.
        view.selectionModel()->clearCurrentIndex();
    }
    QPoint cellCentre(qint64 id, int column) const
    {
        return view.visualRect(model->indexOf(node(id), column)).center();
    }
    QColor pixel(qint64 id, int column) const
    {
        return view.viewport()->grab().toImage().pixelColor(cellCentre(id, column));
    }
    void click(const QPoint& at) { qvtest::mouseClick(view.viewport(), at); }
    TTreeGridView view;
};

TEST_F(TreeGridView, EvenRowsAsShownAreCreamAndFoldersShowNoTick)
{
    const QColor cream = kListEvenRowColour;
    const QColor white = view.palette().color(QPalette::Base);
    ASSERT_NE(cream, white);
    // Root 0, A 1, a1 2, C 3, c1 4, B 5: the tick cells of the root and the
    // folders are one plain fill of their row's colour.
    EXPECT_EQ(pixel(-1, cCheck), cream);
    EXPECT_EQ(pixel(10, cCheck), white);
    EXPECT_EQ(pixel(12, cCheck), white);
    EXPECT_EQ(pixel(14, cCheck), white);
    // An entry's tick shows on its cream row.
    EXPECT_NE(pixel(11, cCheck), cream);
    // Folding A makes B the third row shown: its colour follows.
    view.collapse(model->indexOf(node(10)));
    QApplication::processEvents();
    EXPECT_EQ(pixel(14, cCheck), cream);
    // The selected folder's tick cell takes the selection colour.
    view.selectNode(node(14));
    QApplication::processEvents();
    const QColor selected = pixel(14, cCheck);
    EXPECT_NE(selected, cream);
    EXPECT_NE(selected, white);
    EXPECT_EQ(view.selectedNode(), node(14));
}

TEST_F(TreeGridView, CellButtonsClickOnEntryRowsOnly)
{
    QSignalSpy clicked(&view, &TTreeGridView::buttonClicked);
    // An entry's button; the text part of its cell; a folder's cell; the
    // root's.
    const QRect button = view.cellButtonRect(model->indexOf(node(15), cUser));
    ASSERT_FALSE(button.isEmpty());
    EXPECT_GE(button.width(), 38);
    click(button.center());
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].toModelIndex(), model->indexOf(node(15), cUser));
    EXPECT_EQ(view.selectedNode(), node(15));

    click(view.visualRect(model->indexOf(node(15), cUser)).topLeft() + QPoint(4, 4));
    for (qint64 id : {qint64(14), qint64(-1)}) {
        EXPECT_TRUE(view.cellButtonRect(model->indexOf(node(id), cUser)).isEmpty());
        click(QPoint(button.center().x(), cellCentre(id, cUser).y()));
    }
    EXPECT_EQ(clicked.size(), 1);

    // A press on one button and a release on another is no click.
    const QRect other = view.cellButtonRect(model->indexOf(node(11), cUser));
    qvtest::mouseClick(view.viewport(), other.center(), button.center());
    EXPECT_EQ(clicked.size(), 1);
}

}  // namespace
