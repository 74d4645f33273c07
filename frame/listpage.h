#pragma once

// The grid that every list page of the work area shares: a hidden ID column,
// a running number, a check box that picks rows for deletion (its header
// ticks every row, or clears every row when the first one is ticked), cream
// even rows, Edit and Delete that follow the selection and the ticks, also
// after every reload (Edit while a row is selected, Delete while one is
// selected or ticked), and a search over fixed columns that goes on from the
// top and beeps when nothing is found. A reload keeps the selection on the
// same record (by ID) while the grid still shows it and clears it otherwise.
//
// TListGridModel holds the rows in flat arrays, so a page of 100 000 rows is
// rebuilt in a few milliseconds; TListPage ties the model to its view, its
// buttons and its search box. Pages fill a TListRows and hand it over.
//
// A page whose texts come straight from its list query binds text columns to
// the query's result table instead of copying them: the grid keeps the table
// (a copy that shares its columns) and makes a cell's text only when it is
// drawn, searched, sorted or read, so a load costs the query and the rows'
// IDs and pictures. What a reader gets is the same text either way.
//
// A page whose rows are its own records (the agenda's event store) binds
// text slots to them in the same way: the grid makes a cell's text from the
// record when it is read, and the column fitting measures one text per form
// the page names, so a load costs the rows' IDs and pictures again.
//
// A grid may have several picture columns, each with its own picture list
// and its own index per row. Rows may carry a colour of their own, which
// wins over the grid's pair of even and odd row colours.

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTableView>

#include "platform/orm/resulttable.h"

#include <functional>
#include <vector>

class QAbstractButton;
class QAbstractItemView;
class QHeaderView;
class QLineEdit;

// What a column of a list grid shows.
enum class TListColumnKind {
    Id,       // the row's ID as text; hidden
    Number,   // the running row number, right-aligned
    Check,    // the tick that picks rows for deletion
    Picture,  // a picture of the page's picture list, by index
    Text,     // one of the row's texts
    Link,     // a text shown as a link
    Memo,     // a multi-line text
};

// How a text, link or memo column takes its width. A fitted column is as
// wide as the widest of its title, its texts and its longest possible text,
// so that nothing of it is cut; a free column keeps its width and elides.
enum class TListColumnFit {
    Auto,  // fitted when every text it holds reads as a date, a time or a number
    Fit,
    Free,
};

struct TListColumn {
    QString name;   // the designed column name (clmContactID)
    QString title;  // the header text; picture-only headers have none
    TListColumnKind kind = TListColumnKind::Text;
    int width = -1;  // pixels; -1 leaves the grid's default
    bool sortable = false;
    // Text columns: right-aligned, and the colour of a text that reads as a
    // number above 0 (invalid: the grid's colour).
    bool alignRight = false;
    QColor positiveColour = QColor();
    TListColumnFit fit = TListColumnFit::Auto;
    // The longest text a fitted column can show ("31/12/2026 23:59:59"),
    // measured beside the texts it holds.
    QString widest = QString();
};

// Whether a text reads as a date, a time, a date and time or a number (an
// amount, a percentage, a size): the texts whose columns are sized to fit.
bool ListTextIsFigure(const QString& text);

// The background of the even rows (0, 2, 4, ...) that are not selected.
inline const QColor kListEvenRowColour(0xFE, 0xFC, 0xF5);

// The picture of the check-box header: a ticked box.
QPixmap ListCheckHeaderPicture();

// The roles a page reads back: the row's ID from any cell (the item data),
// and the value a cell holds (the ID, the number, the tick, the picture
// index or the text).
inline constexpr int kListRowIdRole = Qt::UserRole;
inline constexpr int kListValueRole = Qt::UserRole + 1;

// How a text slot bound to a result column shows a stored text: the shown
// text, and a tip of its own for a shown text (empty: the text is its tip).
using TListTextFormat = QString (*)(const QString& stored);
using TListTextTip = QString (*)(const QString& shown);
// The part of a stored text's bytes that its shown text depends on (a date
// shown without its time: the day), so that rows of one key are turned once.
using TListTextKey = QByteArrayView (*)(QByteArrayView stored);

// A text slot whose texts the page makes from its own records, by the
// record's position (the source row each row names): text makes the text;
// length, when given, counts its characters without making it; form, when
// given, answers the UTF-8 bytes of a text of the same form (each figure 1-9
// may stand as 0; "00/00/0000 00:00:00" for any date and time the grids
// show) or an empty view when the text itself must be measured.
struct TListSlotSource {
    std::function<QString(int sourceRow)> text;
    std::function<qsizetype(int sourceRow)> length;
    std::function<QByteArrayView(int sourceRow)> form;
};

// Rows being built for a grid: per row its ID, one picture index per picture
// column, one text per text, link or memo column (both in column order) and
// an optional colour of its own. Text slots may instead be bound to columns
// of a result table (bindSlot), each row naming its table row (appendFrom).
class TListRows {
public:
    explicit TListRows(int textCount = 0, int pictureCount = 1)
        : textCount_(textCount), pictureCount_(pictureCount < 1 ? 1 : pictureCount)
    {
    }

    int textCount() const { return textCount_; }
    int pictureCount() const { return pictureCount_; }
    int size() const { return int(ids_.size()); }
    void reserve(int rows);
    // Appends a row and answers its text slots (textCount of them, empty).
    // The picture is the one of the first picture column; the others are 0.
    QString* append(qint64 id, int picture = 0);
    // The picture index of the last row appended in its slot-th picture column.
    void setPicture(int slot, int index);
    // The last row appended has a colour of its own; an invalid colour
    // leaves it to the grid's row colours.
    void setColour(const QColor& colour);
    // The last row appended has a tooltip of its own in a text slot (else a
    // text cell's tooltip is its text).
    void setTip(int slot, const QString& tip);

    // The rows' texts of a slot are the texts of a column of `table` (the
    // table is kept, sharing its columns), shown through `format` when one
    // is given. Bind before appending; rows are then appended with
    // appendFrom, and the slots left unbound are filled with setText.
    void bindSlot(int slot, const orm::ResultTable& table, int column, TListTextFormat format = nullptr,
                  TListTextTip tip = nullptr, TListTextKey key = nullptr);
    // A slot whose texts the page makes (TListSlotSource); bind before
    // appending, as above.
    void bindSlot(int slot, TListSlotSource source);
    // Appends a row that shows row `tableRow` of the bound table (or the
    // page's record at that position, for slots bound to a source).
    void appendFrom(qint64 id, int tableRow, int picture = 0);
    // The text of an unbound slot of the last row appended.
    void setText(int slot, const QString& text);

private:
    friend class TListGridModel;
    struct Binding {
        int column = -1;  // -1: the slot holds its own texts
        TListTextFormat format = nullptr;
        TListTextTip tip = nullptr;
        TListTextKey key = nullptr;
        TListSlotSource source;  // texts the page makes; column is then kSourceColumn
    };
    static constexpr int kSourceColumn = -2;
    // Own texts per row: every slot's while none is bound; once one is, the
    // few texts of unbound slots are kept by row ID instead.
    int rowTexts() const { return bindings_.empty() ? textCount_ : 0; }

    int textCount_;
    int pictureCount_;
    QHash<QPair<qint64, int>, QString> ownTexts_;  // by row ID and slot, once a slot is bound
    orm::ResultTable table_;
    std::vector<Binding> bindings_;  // per slot; empty while none is bound
    std::vector<int> tableRows_;     // per row while bound; -1: a row of its own
    std::vector<qint64> ids_;
    std::vector<int> pictures_;
    std::vector<QRgb> colours_;  // 0 (transparent): none of its own
    std::vector<QString> texts_;
    QHash<QPair<qint64, int>, QString> tips_;  // by row ID and text slot; few cells have one
};

class TListGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TListGridModel(QList<TListColumn> columns, QObject* parent = nullptr);

    const QList<TListColumn>& columns() const { return columns_; }
    // The column of a kind, the first one; -1 when the grid has none.
    int columnOf(TListColumnKind kind) const;
    // The pictures of the first Picture column, by index.
    void setPictures(QList<QPixmap> pictures);
    // The pictures of the Picture column at a column position.
    void setPictures(int column, QList<QPixmap> pictures);
    // The colours of the rows without one of their own that are not
    // selected: even rows (0, 2, 4, ...) and odd rows. An invalid colour
    // leaves the view's background. The default is cream even rows.
    void setRowColours(const QColor& even, const QColor& odd = QColor());
    // The titles from the language files: see TranslateColumns.
    void setTitles(const QStringList& titles);

    // Replaces every row; ticks are cleared.
    void setRows(TListRows rows);
    void clear();
    // One row changed in place, without a rebuild: an empty, unticked row
    // appended with an ID (its index is answered), the picture of a row in
    // the first picture column, and the text of a text, link or memo cell.
    int appendRow(qint64 id);
    void setPicture(int row, int index);
    void setText(int row, int column, const QString& text);

    qint64 rowId(int row) const;
    // The picture index of a row in the first picture column, or in the
    // Picture column at a column position.
    int picture(int row) const;
    int picture(int row, int column) const;
    // The background a row shows when it is not selected; invalid: none.
    QColor rowColour(int row) const;
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    // The text of a text, link or memo column; an empty text for other columns.
    QString text(int row, int column) const;
    // How many characters (UTF-16 units) text() answers, counted without
    // making the text where the cell is read from a bound column.
    qsizetype textLength(int row, int column) const;
    // The stored bytes a cell of a bound column shows (of a formatted one,
    // the part its text depends on), and whether it shows them as they are
    // (else through its column's format); false for any other cell (its
    // text is its own). Cells of one column with equal bytes show equal texts.
    bool storedText(int row, int column, QByteArrayView* bytes, bool* shownAsStored = nullptr) const;
    // The UTF-8 bytes of a text of the cell's form, for a slot whose page
    // makes its texts and names their forms (TListSlotSource::form); false
    // for any other cell, and for one whose text must be measured itself.
    bool textForm(int row, int column, QByteArrayView* form) const;
    // What a cell holds, as the search reads it.
    QString cellText(int row, int column) const;
    // The row that holds an ID; -1 when none.
    int rowOfId(qint64 id) const;

    // The check-box header rule: with rows, clears every tick when row 0 is
    // ticked, else ticks every row.
    void toggleAllChecks();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorts by a sortable column, keeping equal rows in their order; other
    // columns leave the rows as they are.
    void sort(int column, Qt::SortOrder order) override;

private:
    int textSlot(int column) const { return textSlots_[size_t(column)]; }
    int pictureSlot(int column) const { return pictureSlots_[size_t(column)]; }
    // The binding of a text slot; null when the slot holds its own texts.
    const TListRows::Binding* binding(int slot) const
    {
        if (bindings_.empty())
            return nullptr;
        const TListRows::Binding& b = bindings_[size_t(slot)];
        return b.column >= 0 || b.column == TListRows::kSourceColumn ? &b : nullptr;
    }
    // Once a slot is bound, a row's own text of a slot (an unbound slot's,
    // or one set by setText); null when it has none.
    const QString* ownText(int row, int slot) const;
    QString slotText(int row, int slot) const;

    QList<TListColumn> columns_;
    std::vector<int> textSlots_;     // per column, its text slot or -1
    std::vector<int> pictureSlots_;  // per column, its picture slot or -1
    int textCount_ = 0;
    int pictureCount_ = 1;
    std::vector<QList<QPixmap>> pictures_;  // per picture slot
    QColor evenColour_ = kListEvenRowColour;
    QColor oddColour_;
    std::vector<qint64> ids_;
    std::vector<int> pictureIndex_;  // pictureCount_ per row
    std::vector<QRgb> colours_;
    QHash<QPair<qint64, int>, QString> tips_;  // by row ID and text slot, so a sort keeps them
    std::vector<char> checked_;
    std::vector<QString> texts_;  // rowTexts_ per row
    int rowTexts_ = 0;
    orm::ResultTable table_;
    std::vector<TListRows::Binding> bindings_;
    std::vector<int> tableRows_;
    QHash<QPair<qint64, int>, QString> ownTexts_;  // once a slot is bound, by row ID and slot
    // The last stored text a formatting slot turned, and what it showed: a
    // column of dates comes in runs of one day.
    mutable int formattedSlot_ = -1;
    mutable QByteArray formattedStored_;
    mutable QString formattedShown_;
};

// The commands a page offers over its grid, the same rule on every page and
// after every load: Edit (and what else acts on one row) while a row is
// selected, Delete while a row is selected or ticked (it acts on the ticks).
struct TListCommands {
    bool edit = false;
    bool remove = false;
};
inline TListCommands ListCommands(bool rowSelected, bool anyTicked) { return {rowSelected, rowSelected || anyTicked}; }

// The IDs of the ticked rows, in grid order.
QList<qint64> CheckedRowIds(const TListGridModel& model);
bool AnyRowChecked(const TListGridModel& model);

// The row a view is showing: the row of its current index while a row is
// selected, else -1. A mouse press moves the current index first and the
// selection after it, so a handler that reads the selection while the current
// row changes still sees the row the user left; the current index is already
// the one the user chose. With no current index, the first selected row.
// Every handler that loads or acts on "the row shown" asks this; trees ask
// ShownIndex, whose row counts within its parent.
QModelIndex ShownIndex(const QAbstractItemView& view);
int ShownRow(const QAbstractItemView& view);

// The view of a list grid: whole rows selected one at a time, no editing
// but the tick, no row header (the grid has its own number column).
class TListGridView : public QTableView {
    Q_OBJECT
public:
    explicit TListGridView(QWidget* parent = nullptr);

    // Brings a row into view without scrolling sideways: a row is chosen
    // whole, and a click in a wide cell must not push the number and
    // picture columns out of sight.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
};

// Where a search ends: the row to select and whether a column ended it
// (false: the system beeps).
struct TListSearchResult {
    int row = -1;
    bool found = false;
};

// The search of the list pages, without regard to case and on parts of the
// texts. With no selection and some rows, row 0 counts as selected. Each
// column in turn is searched from the row below the selection to the last
// row and then on from row 0; the first hit ends the search. An empty text
// finds nothing and leaves the selection as it is.
TListSearchResult ListSearch(int rowCount, int selectedRow, const QString& text, const QList<int>& columns,
                             const std::function<QString(int row, int column)>& cell);

// For grids that are not list pages (trees, editors' grids, previews):
// widens each shown column whose displayed texts all read as figures, or
// whose title is "#", to its title and its widest text; other columns stay
// as they are. KeepFigureColumnsFitted does it now and again after every
// change of the grid's rows or texts.
void FitFigureColumns(QAbstractItemView* view, QHeaderView* header);
void KeepFigureColumnsFitted(QAbstractItemView* view, QHeaderView* header);

// The list page's behaviour over a model, its view and its controls.
class TListPage : public QObject {
    Q_OBJECT
public:
    TListPage(TListGridModel* model, TListGridView* view, QObject* parent = nullptr);

    TListGridModel* model() const { return model_; }
    TListGridView* view() const { return view_; }

    // Edit and Delete follow the selection; the search box with its button
    // and clear button; the columns the search looks at, in order.
    void setEditButtons(QAbstractButton* edit, QAbstractButton* remove);
    // A further command that acts on the selected row (Export): on and off
    // with Edit.
    void addRowCommand(QAbstractButton* command);
    void setSearch(QLineEdit* box, QAbstractButton* search, QAbstractButton* clear, QList<int> columns);
    // The column widths and the hidden ID column, as the columns describe
    // them; then fitColumns.
    void applyColumnLayout();
    // Sizes the columns to what they hold: the running number to the row
    // count's digits, fitted columns to their widest text (never below the
    // designed width); free texts keep their width and elide (their tip
    // shows them whole), and the last free text column takes the room the
    // viewport has left. In a view too narrow for them all, the free texts
    // give up room first, down to their titles, so that the fitted columns
    // stay in view. Runs by itself after every reload, title change and
    // resize of the view.
    void fitColumns();
    // The width the view needs to show every column whole, its frame and
    // vertical scroll bar included (a window sizes itself to it).
    int fittedWidth() const;

    // The reload: the selected row's ID is remembered, the rows replaced,
    // the row holding that ID selected again (none when it is gone, the
    // current index cleared too), and Edit and Delete set as
    // updateEditButtons says.
    void setRows(TListRows rows);

    // The row shown (ShownRow); -1 when none.
    int selectedRow() const;
    // The ID in column 0 of the selected row; 0 when no row is selected.
    qint64 selectedId() const;
    void selectRow(int row);
    // Selects the row that holds an ID; answers whether one does.
    bool selectId(qint64 id);
    void clearSelection();

    // Runs the search for the search box's text; answers whether a column
    // had it (when none did, the system beeps). An empty text does nothing.
    bool search();
    bool search(const QString& text);

    // Edit on when a row is selected; Delete when a row is selected or
    // ticked; else off.
    void updateEditButtons();

Q_SIGNALS:
    // A double click on a row while one is selected.
    void editRequested();
    // The row shown changed (a click, a key, a search, a reload): emitted once
    // the current index and the selection agree, with the new row or -1.
    void shownRowChanged(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void headerClicked(int section);
    void followShownRow();
    void forgetShownRow();
    void stretchFreeColumn();

    TListGridModel* model_;
    TListGridView* view_;
    QPointer<QAbstractButton> edit_;
    QPointer<QAbstractButton> delete_;
    QList<QPointer<QAbstractButton>> rowCommands_;
    QPointer<QLineEdit> searchBox_;
    QList<int> searchColumns_;
    int sortColumn_ = -1;
    bool reloading_ = false;
    int shownRow_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    // Column sizing: the width each column has before the free column is
    // stretched, and that column (-1: none).
    std::vector<int> baseWidths_;
    int stretchColumn_ = -1;
    std::vector<int> freeColumns_;  // the free text columns shown, in order
    bool sizing_ = false;
};

// The column titles of a grid from the language files: the entry
// "<gridName>.Columns" of the section "<windowName>Grids", items separated
// by "|" ("\|" inside an item), as the window sections write them. A list
// view takes no Columns entry of its own window's section.
QStringList TranslatedColumnTitles(const QString& windowName, const QString& gridName, const QStringList& designed);
