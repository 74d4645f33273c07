#pragma once

// The projects grid: a two-level tree, one row per project and under it one
// row per task, over the columns of the shared list grid (TListColumn, the
// cream even rows, the tick header).
//
// Other parts of the program read the grid as the flat list it shows when
// every project is expanded (a project row followed by its task rows); they
// use TProjectsFlatRows, named as TListGridModel's accessors, by position.

#include "frame/listpage.h"
#include "projects/projectspagelogic.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <vector>

class TProjectsGridModel;

// The flat rows of the grid, project rows and task rows alike.
class TProjectsFlatRows {
public:
    explicit TProjectsFlatRows(const TProjectsGridModel& model) : model_(model) {}

    int rowCount() const;
    // The project ID, on task rows too (column 0).
    qint64 rowId(int row) const;
    bool isChecked(int row) const;
    // Whether the row is a task row (column 1 holds a task ID).
    bool isTaskRow(int row) const;
    // The task ID of a task row; 0 on a project row.
    qint64 taskId(int row) const;
    // The index of the row's project in the project list.
    int projectOf(int row) const;
    // What a cell holds, as the search and the export read it; the deadline
    // column holds the percentage (-1: none) on project rows.
    QString cellText(int row, int column) const;

private:
    const TProjectsGridModel& model_;
};

class TProjectsGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TProjectsGridModel(QObject* parent = nullptr);

    const QList<TListColumn>& columns() const { return columns_; }
    void setTitles(const QStringList& titles);
    // The status pictures, by Projects.Status.
    void setPictures(QList<QPixmap> pictures);

    // Replaces every row; ticks are cleared.
    void setRows(qvprojects::TProjectsRows rows);
    void clear();
    const qvprojects::TProjectsRows& rows() const { return rows_; }

    // Rows coloured by project status instead of the alternating colours.
    void setHighlight(bool on);
    bool highlight() const { return highlight_; }

    TProjectsFlatRows flat() const { return TProjectsFlatRows(*this); }
    // The index of a flat row (column 0 unless told); invalid out of range.
    QModelIndex indexOfFlatRow(int row, int column = 0) const;
    // The flat row of an index; -1 for an invalid one.
    int flatRowOf(const QModelIndex& index) const;

    void setChecked(int flatRow, bool checked);
    // The tick header: with rows, clears every tick when the first row is
    // ticked, else ticks every row, task rows included.
    void toggleAllChecks();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    friend class TProjectsFlatRows;
    // The project of an index and its task (-1 on a project row).
    static int projectOf(const QModelIndex& index);
    static int taskOf(const QModelIndex& index);

    QList<TListColumn> columns_;
    QList<QPixmap> pictures_;
    qvprojects::TProjectsRows rows_;
    std::vector<int> flatStart_;  // per project, its flat row
    std::vector<char> checked_;   // per flat row
    bool highlight_ = false;
};

// Draws the deadline column as a bar from 0 to 100 (none for -1 and on task
// rows); every other cell as the shared grid does.
class TProjectsGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The tree of the projects page: the branch area of a row in the row's colour.
class TProjectsGridView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
};
