#pragma once

// The tree grid of the folder tables (the password vault, the notes): the
// rows that TTree puts in order, held in flat arrays under one item model,
// and the view that shows them with the list pages' cream even rows, a tick
// on entry rows only and per-row cell buttons.
//
// A row keeps its node number for its whole life: model indexes carry it,
// a row added later is appended to the arrays and a removed row only leaves
// its number unused. So an add, a rename or a delete touches the rows of
// one folder, and a reload hands the view 100 000 rows in one reset without
// an object per row.

#include "records/treebuilder.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <vector>

// What a column of a tree grid shows.
enum class TTreeColumnKind {
    Id,     // the row's ID as text; hidden
    Text,   // one of the row's texts
    Check,  // a tick, on entry rows only
    Tree,   // a text beside the row's picture, with the tree's lines
};

struct TTreeColumn {
    QString name;   // the designed column name (clmPasswordTitle)
    QString title;  // the header text
    TTreeColumnKind kind = TTreeColumnKind::Text;
    int width = -1;  // pixels; -1 leaves the grid's default
    // The caption of a button at the cell's right edge on entry rows; empty:
    // the column has none. The button is buttonWidth pixels wide, or more
    // when the caption needs it.
    QString button;
    int buttonWidth = 40;
    bool hidden = false;  // Id columns are hidden whatever this says
};

// Rows being built for a tree grid, each after the row it lies under.
class TTreeRows {
public:
    explicit TTreeRows(int textCount = 0) : textCount_(textCount) {}

    int textCount() const { return textCount_; }
    int size() const { return int(ids_.size()); }
    void reserve(int rows);
    // Appends a row as the last one under the row at position parent of this
    // list (-1: the top level; a position not yet appended counts as -1) and
    // answers its text slots (textCount of them, empty). Entry rows take a
    // tick and show the cell buttons; folders and the root do not.
    QString* append(qint64 id, int parent, bool entry, int picture);

    // A row appended, by position.
    qint64 id(int row) const { return ids_[size_t(row)]; }
    int parent(int row) const { return parents_[size_t(row)]; }
    bool isEntry(int row) const { return entries_[size_t(row)]; }
    int picture(int row) const { return pictures_[size_t(row)]; }
    const QString& text(int row, int slot) const { return texts_[size_t(row) * size_t(textCount_) + size_t(slot)]; }

private:
    friend class TTreeGridModel;
    int textCount_;
    std::vector<qint64> ids_;
    std::vector<int> parents_;
    std::vector<char> entries_;
    std::vector<int> pictures_;
    std::vector<QString> texts_;
};

class TTreeGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TTreeGridModel(QList<TTreeColumn> columns, QObject* parent = nullptr);

    const QList<TTreeColumn>& columns() const { return columns_; }
    // The column of a kind, the first one; -1 when the grid has none.
    int columnOf(TTreeColumnKind kind) const;
    // The row pictures of the Tree column, by index.
    void setPictures(QList<QPixmap> pictures);
    // The header texts in column order (see TranslatedColumnTitles).
    void setTitles(const QStringList& titles);

    // Replaces every row; ticks are cleared.
    void setRows(TTreeRows rows);
    void clear();

    // Rows are named by node number; -1 is none.
    int nodeOfId(qint64 id) const;
    int nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(int node, int column = 0) const;
    bool isLive(int node) const;
    qint64 id(int node) const;
    bool isEntry(int node) const;
    int parentNode(int node) const;
    int picture(int node) const;
    bool isChecked(int node) const;
    // The text a cell shows: the ID, a text, or empty for a tick.
    QString text(int node, int column) const;
    // Every row in the order the grid shows it unfolded: each row followed
    // by the rows under it, in their order.
    std::vector<int> shownNodes() const;

    // Appends a row as the last one under parent (a live node; -1: the top
    // level) with texts in slot order; answers its node, -1 when parent is
    // not a live node.
    int appendNode(int parent, qint64 id, bool entry, int picture, const QStringList& texts);
    // A Text or Tree cell's new text.
    void setText(int node, int column, const QString& text);
    // Removes a row and every row under it.
    void removeNode(int node);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<int>& childrenOf(int node) const { return node < 0 ? top_ : children_[size_t(node)]; }
    int textSlot(int column) const { return textSlots_[size_t(column)]; }

    QList<TTreeColumn> columns_;
    std::vector<int> textSlots_;  // per column, its text slot or -1
    int textCount_ = 0;
    QList<QPixmap> pictures_;
    // Per node.
    std::vector<qint64> ids_;
    std::vector<int> parents_;
    std::vector<int> rows_;  // the position under its parent
    std::vector<char> entries_;
    std::vector<char> live_;
    std::vector<char> checked_;
    std::vector<int> pictureIndex_;
    std::vector<QString> texts_;  // textCount_ per node
    std::vector<std::vector<int>> children_;
    std::vector<int> top_;
};

class TTreeGridView;

// Paints the tree grid's cells: the row's background over the tick cell of
// rows that take none, and the cell buttons of entry rows.
class TTreeGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TTreeGridDelegate(TTreeGridView* view);

    // Where the button of a cell is drawn; empty when the cell has none.
    QRect buttonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TTreeGridView* view_;
};

// The view of a tree grid: whole rows selected one at a time, no typing,
// no moving of columns, even rows (0, 2, 4, ... as shown) cream unless
// selected.
class TTreeGridView : public QTreeView {
    Q_OBJECT
public:
    explicit TTreeGridView(QWidget* parent = nullptr);

    // The widths, the hidden ID columns and the tree's column, as the
    // model's columns describe them.
    void applyColumnLayout();
    // The node of the selected row; -1 when none.
    int selectedNode() const;
    void selectNode(int node);
    // Where a cell's button is drawn, in the viewport; empty when none.
    QRect cellButtonRect(const QModelIndex& index) const;
    // The background a row is painted with while it is drawn.
    QColor rowBackground() const { return rowBackground_; }
    // The cell whose button the mouse holds down; invalid when none.
    QPersistentModelIndex pressedButton() const { return pressed_; }

Q_SIGNALS:
    // A click on a cell button of an entry row (a press and a release on
    // it; the press selected the row).
    void buttonClicked(const QModelIndex& index);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TTreeGridModel* treeModel() const;
    // Holds a cell button down when the event is a left press on one.
    bool pressButtonAt(QMouseEvent* event);

    mutable QColor rowBackground_;
    QPersistentModelIndex pressed_;
};
