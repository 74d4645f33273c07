#pragma once

// The advanced search without its windows: the catalogue of searchable
// fields, the state of one condition row (which field is chosen, what is
// ticked and enabled in its field menu), the condition a row gives, the
// statements of a search and their run.
//
// Every statement selects from one section's own table; names of linked
// customers, users and participants are semi-joins (the record's ID in the
// set of IDs whose links name a match), so a record is listed once however
// many of its links match, and a record without links is still found by its
// own columns. Every value is bound: a template's
// word CONDITION becomes a comparison with its own `?`.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace orm {
class RestClient;
}

namespace qvsearch {

// What a field's value editor takes.
enum TValueKind : int { vkText = 0, vkDate = 1, vkNumber = 2 };

// One item of a section's field menu. Items that do not choose are listed
// without an action.
struct TSearchItem {
    int code;
    const char* caption;
    bool chooses;
};

// One section entry of the field menu: its code (100 ... 600), caption and items.
struct TSearchSection {
    int code;
    const char* caption;
    std::vector<TSearchItem> items;
};

// The six sections of the field menu, in menu order.
const std::vector<TSearchSection>& SearchSections();
// The section entry of a code (100 ... 600); null for any other.
const TSearchSection* SectionOf(int sectionCode);
// The item of a field code and the section that lists it; null when none.
const TSearchItem* ItemOf(int fieldCode, int* sectionCode = nullptr);

// A field's value kind, condition template and table list; a code without a
// template answers the empty text (and text as kind).
TValueKind ValueKindOf(int fieldCode);
QString WhereTemplateOf(int fieldCode);
QString TablesOf(int fieldCode);

// An SQL piece with its values, one per `?` in order.
struct TSqlPiece {
    QString sql;
    QVariantList values;
    bool isEmpty() const { return sql.isEmpty(); }
};

// The operators of the two lists, by index.
QStringList TextOperators();   // "=", "<>", ">", "<", ">=", "<=", "LIKE", "NOT LIKE"
QStringList ValueOperators();  // "=", ">", ">=", "<", "<=", "<>"

// What a row's value editors hold.
struct TConditionInput {
    TValueKind kind = vkText;
    int textOperator = 0;   // index in TextOperators()
    QString text;
    int valueOperator = 0;  // index in ValueOperators(), for dates and numbers
    QDate date;
    QString number;         // as typed; "." is the decimal point
};

// A row's field, operator and value as an SQL piece. Each column followed by
// the word CONDITION (in any case) in the template becomes one comparison:
// - text: "<column> <op> ?" with the text as typed, or "LIKE ?" / "NOT LIKE ?"
//   with "%" around it (a typed "%" or "_" keeps its LIKE meaning);
// - date: by whole days, each from its first instant to its 23:59:59, both
//   included (DayFirstBound and DayLastBound of data/dates.h), so that a day
//   whose midnight the zone skips still has a start and 31/12/9999 an end
//   ("=" that day, "<>" another day, ">" after it, "<=" up to its end);
// - number: the number the column's text starts with (C locale), so "123KB"
//   is 123 and a text without a leading number matches nothing.
// An empty template, or an empty or unreadable number, gives no condition.
class TConditionBuilder {
public:
    static TSqlPiece Build(const QString& whereTemplate, const TConditionInput& input);
    // The number of a number box, C locale; false when it holds none.
    static bool ReadNumber(const QString& text, double* value);
};

// The state of one condition row: its chosen field and the ticks and
// enabled entries of its field menu.
class TSearchRowState {
public:
    int FieldCode = -1;
    int SectionCode = -1;
    TValueKind ValueKind = vkText;
    QString WhereTemplate;
    QString Tables;
    int AllowedSection = -1;

    // The action of an item that chooses (mnuItemClick): a ticked item
    // forgets the field; any other becomes the field, unticking every
    // section entry and the items of its own section first. Items that do
    // not choose change nothing. Answers whether anything changed.
    bool Choose(int fieldCode);
    // Enables the section entries in [section, section + 100), all for -1,
    // and unticks the disabled ones with their items. The chosen code and
    // template stay.
    void RestrictToSection(int section);
    // The sections the user may read; the others are disabled too. Every
    // section when not set.
    void SetReadableSections(const QSet<int>& sectionCodes);

    bool IsItemTicked(int fieldCode) const { return tickedItems_.contains(fieldCode); }
    bool IsSectionTicked(int sectionCode) const { return tickedSections_.contains(sectionCode); }
    bool IsSectionEnabled(int sectionCode) const;
    // A field is chosen and its item still ticked; a row whose item a
    // restriction unticked counts as a row without a field.
    bool HasField() const { return SectionCode != -1 && IsItemTicked(FieldCode); }

private:
    void Forget();

    QSet<int> tickedItems_;
    QSet<int> tickedSections_;
    QSet<int> readable_;
    bool allReadable_ = true;
};

// A row as a search reads it: its effective field and its condition.
struct TSearchRowQuery {
    int sectionCode = -1;  // -1: no field (or its item unticked)
    TSqlPiece condition;   // empty: the row gives no condition
};

// A row's query: no field when none is chosen or its item is unticked.
TSearchRowQuery RowQuery(const TSearchRowState& row, const TConditionInput& input);

// The time range of the creation or the modification stamps.
struct TTimeRange {
    bool on = false;
    bool modified = false;  // RecordModified, else RecordCreated
    QDate from;
    QDate to;
};

// One statement of a search and the section (1 ... 6) it lists.
struct TSearchStatement {
    int section = 0;
    QString sql;
    QVariantList values;
};

// The statements of a search.
class TSearchQueryBuilder {
public:
    // The select part of section k (1 ... 6): the ID, the title and the two
    // stamps of the section's own table.
    static QString SelectText(int section);
    // The table of section k; empty for any other.
    static QString TableOf(int section);

    // section 0: "Everywhere", one statement per row in order, stopping at
    // the first row without a field; a row of a section the user may not
    // read, or without a condition, gives none. Section k >= 1: one
    // statement with the conditions of the rows of that section joined by
    // " AND " (allConditions) or " OR "; none when there is no condition.
    // The time range, when on, binds to all the conditions: the section's
    // own stamps between From 00:00:00 and To 23:59:59 (the earlier date
    // first).
    static std::vector<TSearchStatement> Build(int section, bool allConditions, const QList<TSearchRowQuery>& rows,
                                               const TTimeRange& range,
                                               const std::function<bool(int section)>& mayRead = {});
};

// One found record.
struct TSearchHit {
    qint64 id = 0;
    int section = 0;  // 1 ... 6
    QString title;
    QDateTime created;
    QDateTime modified;
};

struct TSearchOutcome {
    bool ok = true;
    QString error;  // the client's last error when a statement failed
};

// Runs the statements in order and appends their records to hits, each
// section and ID once (also against hits already there). Stops at the first
// statement the client refuses.
TSearchOutcome RunSearch(orm::RestClient& client, const std::vector<TSearchStatement>& statements,
                         QList<TSearchHit>& hits);

// The access code that reads a section (1 ... 6): 10, 30, 40, 70, 80, 90.
int ReadCodeOf(int section);

// Opening a found record: whether the page may be shown (the gate, asked
// for projects, contacts and agenda; the tools pages ask their own codes
// when shown), whether the page's grid holds the record (and selects it),
// and showing the page. Nothing happens unless the page holds it.
struct TOpenRecordContext {
    std::function<bool(int code)> checkAccess;
    std::function<bool(int section, qint64 id)> selectRecord;
    std::function<void(int section)> showPage;
};
bool OpenFoundRecord(const TOpenRecordContext& context, int section, qint64 id);

}  // namespace qvsearch
