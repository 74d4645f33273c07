// The advanced search's plain parts: the condition a row gives, the ticks of
// its field menu, and the statements a search runs.

#include "search/searchlogic.h"
#include "platform/orm/timestamp.h"

#include <gtest/gtest.h>

#include <ostream>

// Tests the search logic without a database: the SQL piece and bound values that each field code
// and operator give, the catalogue of sections and items, the tick state of a row's field menu,
// and the statements built for one section or everywhere with the time range. A last test checks
// the order of checks when a found record is opened. Conditions come from WhereTemplateOf
// templates, whose CONDITION markers the builder replaces with an operator and a placeholder. The
// helpers text, date and number fill only the operator and value their kind uses. PrintTo makes
// gtest show QString values as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using namespace qvsearch;

TConditionInput text(int op, const QString& value)
{
    TConditionInput in;
    in.kind = vkText;
    in.textOperator = op;
    in.text = value;
    return in;
}

TConditionInput date(int op, QDate day)
{
    TConditionInput in;
    in.kind = vkDate;
    in.valueOperator = op;
    in.date = day;
    return in;
}

// The number arrives as typed text and the builder parses it; an empty or sign-only box gives no
// condition.
TConditionInput number(int op, const QString& value)
{
    TConditionInput in;
    in.kind = vkNumber;
    in.valueOperator = op;
    in.number = value;
    return in;
}

// The bounds of 13 September 2011 as they are bound to date conditions: dates compare by whole
// days, from the first second to the last.
const QString kMidnight = QStringLiteral("2011-09-13T00:00:00");
const QString kLastSecond = QStringLiteral("2011-09-13T23:59:59");
// The number test on Documents.Size: the trimmed text must start with a digit, with a sign or
// point followed by a digit, or with a sign, point and digit, before it is cast to REAL and
// compared with the operator put in for %1. E.g. ' 2.5MB' passes as 2.5, while 'KB' fails.
const QString kNumberTest = QStringLiteral(
    "((ltrim(Documents.Size) GLOB '[0-9]*' OR ltrim(Documents.Size) GLOB '[-+.][0-9]*' OR "
    "ltrim(Documents.Size) GLOB '[-+].[0-9]*') AND CAST(ltrim(Documents.Size) AS REAL) %1 ?)");

// One case of the condition table: the field code, the input, and the SQL and values expected,
// with the name printed on failure.
struct ConditionCase {
    const char* name;
    int code;
    TConditionInput input;
    QString sql;
    QVariantList values;
};

TEST(SearchCondition, RowsGiveBoundPieces)
{
    const QDate day(2011, 9, 13);
    // Text operators here: 0 is =, 2 is >, 6 is LIKE and 7 is NOT LIKE; LIKE values are wrapped in
    // %, and any % and _ the user typed stay in place. Date operators 0 to 5 mean same day, after,
    // from, before, up to and another day, each bound to midnight or the last second. Number
    // operators 1 and 4 are > and <=. An empty number, a bare sign, or a code with no template
    // gives an empty piece.
    const ConditionCase cases[] = {
        {"title like", 110, text(6, "nova"), "(Projects.Title LIKE ?)", {"%nova%"}},
        {"title not like", 110, text(7, "nova"), "(Projects.Title NOT LIKE ?)", {"%nova%"}},
        {"quote kept as typed", 230, text(0, "a\"b"), "Contacts.WorkCompany = ?", {"a\"b"}},
        {"sql words and percent", 410, text(6, "x' OR 1=1; --%_"), "Documents.Title LIKE ?", {"%x' OR 1=1; --%_%"}},
        {"description is the note", 115, text(2, "m"), "(Projects.Note > ?)", {"m"}},
        {"note text not markup", 611, text(6, "citt\u00e0"), "Notes.Text LIKE ?", {"%citt\u00e0%"}},
        {"date from midnight", 313, date(2, day), "Agenda.DateFrom >= ?", {kMidnight}},
        {"date same day", 313, date(0, day), "(Agenda.DateFrom >= ? AND Agenda.DateFrom <= ?)",
         {kMidnight, kLastSecond}},
        {"date after the day", 313, date(1, day), "Agenda.DateFrom > ?", {kLastSecond}},
        {"date before the day", 313, date(3, day), "Agenda.DateFrom < ?", {kMidnight}},
        {"date up to its end", 313, date(4, day), "Agenda.DateFrom <= ?", {kLastSecond}},
        {"date another day", 313, date(5, day), "(Agenda.DateFrom < ? OR Agenda.DateFrom > ?)",
         {kMidnight, kLastSecond}},
        {"size as a number", 414, number(1, "1000"), kNumberTest.arg(">"), {1000.0}},
        {"decimal point", 414, number(4, "2.5"), kNumberTest.arg("<="), {2.5}},
        {"empty number box", 414, number(1, ""), "", {}},
        {"sign alone", 414, number(1, "-"), "", {}},
        {"no template", 341, text(0, "x"), "", {}},
    };
    // Parentheses in the expected SQL come from each code's template, so some pieces have them and
    // some do not.
    for (const ConditionCase& c : cases) {
        const TSqlPiece piece = TConditionBuilder::Build(WhereTemplateOf(c.code), c.input);
        EXPECT_EQ(piece.sql, c.sql) << c.name;
        EXPECT_EQ(piece.values, c.values) << c.name;
    }
}

TEST(SearchCondition, EveryConditionOfATemplateGetsItsOwnValue)
{
    // Every template is built with one text value: no CONDITION marker may survive, and each
    // marker must yield exactly one ? and one bound value.
    for (const TSearchSection& section : SearchSections())
        for (const TSearchItem& item : section.items) {
            const QString t = WhereTemplateOf(item.code);
            if (t.isEmpty())
                continue;
            const TSqlPiece piece = TConditionBuilder::Build(t, text(0, "x"));
            EXPECT_FALSE(piece.sql.contains("CONDITION", Qt::CaseInsensitive)) << item.code;
            EXPECT_EQ(piece.sql.count('?'), t.count("CONDITION")) << item.code;
            EXPECT_EQ(piece.values.size(), t.count("CONDITION")) << item.code;
        }
    // All contact fields: 38 comparisons in one pair of parentheses.
    const TSqlPiece all = TConditionBuilder::Build(WhereTemplateOf(201), text(0, "x"));
    // Code 201 repeats the value once for each of its 38 contact columns.
    EXPECT_EQ(all.sql.count(" = ?"), 38);
    EXPECT_EQ(all.sql.count(" OR "), 37);
    EXPECT_TRUE(all.sql.startsWith("(Contacts.PrivateFirstName = ?")) << all.sql.toStdString();
    EXPECT_TRUE(all.sql.endsWith(" OR Contacts.Note = ?)")) << all.sql.toStdString();
    // The linked names are conditions on the section's own rows.
    const QString customers = TConditionBuilder::Build(WhereTemplateOf(113), text(6, "Ferrari")).sql;
    // A linked name becomes an IN subquery on Projects.ID, so a project linked to several matching
    // contacts is still one row.
    EXPECT_EQ(customers, "(Projects.ID IN (SELECT ProjectsCustomers.IDProject FROM ProjectsCustomers INNER JOIN "
                         "Contacts ON Contacts.ID = ProjectsCustomers.IDCustomer WHERE Contacts.FullName LIKE ?))");
}

TEST(SearchCondition, CatalogueKeepsItsCaptionsAndCodes)
{
    const std::vector<TSearchSection>& sections = SearchSections();
    // Six sections with item codes grouped by hundreds; ItemOf also reports the section code, e.g.
    // 341 lies in 200.
    ASSERT_EQ(sections.size(), 6u);
    int section = 0;
    const TSearchItem* web = ItemOf(341, &section);
    ASSERT_NE(web, nullptr);
    EXPECT_STREQ(web->caption, "Work - Web - Site");
    EXPECT_EQ(section, 200);
    // An item whose chooses is false has no action in a row.
    EXPECT_FALSE(web->chooses);
    EXPECT_FALSE(ItemOf(312)->chooses);
    EXPECT_TRUE(ItemOf(230)->chooses);
    for (int code : {116, 117, 313, 314, 411})
        EXPECT_EQ(ValueKindOf(code), vkDate) << code;
    for (int code : {112, 414})
        EXPECT_EQ(ValueKindOf(code), vkNumber) << code;
    // TablesOf lists the section's table and the table a linked-name template reads.
    EXPECT_EQ(TablesOf(113), "Projects, Contacts");
}

TEST(SearchRow, ChoosingTickingAndRestricting)
{
    TSearchRowState row;
    // Choose returns whether the item acts; 212 does not, so the row stays without a field.
    EXPECT_FALSE(row.Choose(212)) << "an item that does not choose has no action";
    EXPECT_FALSE(row.HasField());

    ASSERT_TRUE(row.Choose(111));
    EXPECT_EQ(row.FieldCode, 111);
    EXPECT_EQ(row.SectionCode, 100);
    EXPECT_TRUE(row.IsItemTicked(111));
    EXPECT_TRUE(row.IsSectionTicked(100));

    // Another section's field: the first section's entry is unticked, its item stays.
    ASSERT_TRUE(row.Choose(313));
    // Choosing 313 switches the kind to date and ticks section 300; item 111 keeps its tick while
    // its section loses it.
    EXPECT_EQ(row.ValueKind, vkDate);
    EXPECT_TRUE(row.IsItemTicked(111));
    EXPECT_FALSE(row.IsSectionTicked(100));
    EXPECT_TRUE(row.IsSectionTicked(300));

    // Re-clicking the chosen item clears the row.
    ASSERT_TRUE(row.Choose(313));
    // Cleared state: FieldCode is -1, the kind is text, there is no template and no section is
    // ticked.
    EXPECT_FALSE(row.HasField());
    EXPECT_EQ(row.FieldCode, -1);
    EXPECT_EQ(row.ValueKind, vkText);
    EXPECT_TRUE(row.WhereTemplate.isEmpty());
    EXPECT_FALSE(row.IsSectionTicked(300));

    // Restricted to the agenda, the chosen projects field is unticked but kept.
    TSearchRowState kind;
    kind.Choose(111);
    // The restriction unticks 111, so HasField turns false, yet FieldCode and WhereTemplate keep
    // the projects field.
    kind.RestrictToSection(300);
    EXPECT_FALSE(kind.IsSectionEnabled(100));
    EXPECT_TRUE(kind.IsSectionEnabled(300));
    EXPECT_FALSE(kind.IsItemTicked(111));
    EXPECT_FALSE(kind.HasField());
    EXPECT_EQ(kind.FieldCode, 111);
    EXPECT_EQ(kind.WhereTemplate, "(Projects.Kind CONDITION)");
    // -1 lifts the restriction and enables every section again, but the field is not ticked again.
    kind.RestrictToSection(-1);
    EXPECT_TRUE(kind.IsSectionEnabled(100));
    EXPECT_FALSE(kind.HasField()) << "lifting the restriction ticks nothing again";

    // Only the listed sections stay enabled; 500 is left out.
    kind.SetReadableSections({100, 200, 300, 400, 600});
    EXPECT_FALSE(kind.IsSectionEnabled(500));
    EXPECT_TRUE(kind.IsSectionEnabled(600));
}

// Builds a row query the way a chosen field does: the section code from the hundreds, e.g. 410
// gives 400, and the condition from the code's template.
TSearchRowQuery rowOf(int code, const TConditionInput& in)
{
    TSearchRowQuery q;
    q.sectionCode = code / 100 * 100;
    q.condition = TConditionBuilder::Build(WhereTemplateOf(code), in);
    return q;
}

TEST(SearchStatements, OneSectionOrEverywhere)
{
    const TTimeRange none;
    // Each statement selects the ID, title and both stamps of the section's table, followed by the
    // joined conditions.
    const QString docs = "SELECT Documents.ID, Documents.Title, Documents.RecordCreated, Documents.RecordModified "
                         "FROM Documents WHERE ";
    const QList<TSearchRowQuery> twoTitles = {rowOf(410, text(6, "a")), rowOf(410, text(6, "b"))};

    // Section 4 is Documents, section code 400; with all true the two title rows are ANDed, each
    // in its own parentheses, and the values follow row order.
    auto all = TSearchQueryBuilder::Build(4, true, twoTitles, none);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].sql, docs + "((Documents.Title LIKE ?) AND (Documents.Title LIKE ?))");
    EXPECT_EQ(all[0].values, (QVariantList{"%a%", "%b%"}));
    EXPECT_EQ(all[0].section, 4);
    auto one = TSearchQueryBuilder::Build(4, false, twoTitles, none);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].sql, docs + "((Documents.Title LIKE ?) OR (Documents.Title LIKE ?))");

    // One section takes only its own rows; a row of another section is no condition.
    EXPECT_TRUE(TSearchQueryBuilder::Build(1, false, twoTitles, none).empty());

    // Everywhere: one statement per row, each of its own section.
    const QList<TSearchRowQuery> mixed = {rowOf(230, text(6, "Ferrari")), rowOf(410, text(6, "plan"))};
    // Section 0 gives one statement per row in row order: Contacts for 230, then Documents for
    // 410.
    auto everywhere = TSearchQueryBuilder::Build(0, true, mixed, none);
    ASSERT_EQ(everywhere.size(), 2u);
    EXPECT_EQ(everywhere[0].section, 2);
    EXPECT_TRUE(everywhere[0].sql.startsWith("SELECT Contacts.ID, Contacts.FullName")) << everywhere[0].sql.toStdString();
    EXPECT_EQ(everywhere[1].section, 4);

    // The first row without a field stops Everywhere; so does a row whose
    // item a restriction unticked. A row without a condition runs nothing.
    QList<TSearchRowQuery> firstEmpty = mixed;
    // A default row query has no section code and no condition; placed first, it stops the whole
    // everywhere search, even though the later rows are valid.
    firstEmpty.prepend(TSearchRowQuery{});
    EXPECT_TRUE(TSearchQueryBuilder::Build(0, false, firstEmpty, none).empty());
    TSearchRowState restricted;
    restricted.Choose(111);
    restricted.RestrictToSection(300);
    // RowQuery turns the restricted state into a row query; because the restriction unticked 111,
    // it acts as a row without a field.
    const QList<TSearchRowQuery> afterRestriction = {RowQuery(restricted, text(6, "x")), rowOf(410, text(6, "plan"))};
    EXPECT_TRUE(TSearchQueryBuilder::Build(0, false, afterRestriction, none).empty());
    // For section 1 the restricted row is the only projects row, so no statement is built, rather
    // than one ending in WHERE with nothing after it.
    EXPECT_TRUE(TSearchQueryBuilder::Build(1, false, afterRestriction, none).empty()) << "no bare WHERE";
    const QList<TSearchRowQuery> emptyNumber = {rowOf(414, number(1, "")), rowOf(410, text(6, "plan"))};
    // The empty number gives an empty condition, which is skipped, so the plan title row still
    // runs on its own.
    auto skipped = TSearchQueryBuilder::Build(0, false, emptyNumber, none);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_FALSE(skipped[0].sql.endsWith("WHERE ()"));
    EXPECT_TRUE(TSearchQueryBuilder::Build(4, false, {rowOf(414, number(1, ""))}, none).empty());

    // Sections the user may not read are never searched.
    const auto noPasswords = [](int k) { return k != 5; };
    // noPasswords stands for a user without the passwords right: section 5 is dropped from the
    // everywhere search and gives no statement when asked for alone.
    const QList<TSearchRowQuery> vault = {rowOf(510, text(6, "bank")), rowOf(610, text(6, "bank"))};
    auto readable = TSearchQueryBuilder::Build(0, false, vault, none, noPasswords);
    ASSERT_EQ(readable.size(), 1u);
    EXPECT_EQ(readable[0].section, 6);
    EXPECT_TRUE(TSearchQueryBuilder::Build(5, false, vault, none, noPasswords).empty());
}

TEST(SearchStatements, TheTimeRangeBindsToAllConditions)
{
    TTimeRange range;
    range.on = true;
    range.modified = true;
    range.from = QDate(2026, 3, 9);  // after To: the range runs from the earlier date
    range.to = QDate(2026, 3, 4);
    const QList<TSearchRowQuery> rows = {rowOf(110, text(6, "a")), rowOf(111, text(6, "b"))};
    // The conditions are ORed inside one pair of parentheses and the range is ANDed after them, so
    // it holds for every row. The swapped dates give 4 March 00:00:00 to 9 March 23:59:59, packed
    // as time logs and bound after the two condition values.
    auto s = TSearchQueryBuilder::Build(1, false, rows, range);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(s[0].sql.endsWith("WHERE (((Projects.Title LIKE ?)) OR ((Projects.Kind LIKE ?))) AND "
                                  "Projects.RecordModified BETWEEN ? AND ?"))
        << s[0].sql.toStdString();
    EXPECT_EQ(s[0].values.mid(2),
              (QVariantList{orm::packTimeLog(2026, 3, 4, 0, 0, 0), orm::packTimeLog(2026, 3, 9, 23, 59, 59)}));
    // Without modified the range reads RecordCreated, and it applies to everywhere searches as
    // well.
    range.modified = false;
    auto created = TSearchQueryBuilder::Build(0, false, {rowOf(210, text(6, "x"))}, range);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_TRUE(created[0].sql.endsWith("AND Contacts.RecordCreated BETWEEN ? AND ?")) << created[0].sql.toStdString();
}

TEST(SearchOpen, AsksTheGateThenThePageThenShowsIt)
{
    // Each case sets whether the gate grants access and whether the page holds the record; the
    // record opens only when both are true.
    struct Case {
        const char* name;
        bool granted;
        bool held;
        bool opened;
    };
    // refused leaves the page unshown although the record is held; not on the page is granted, but
    // selectRecord answers false.
    for (const Case c : {Case{"granted and held", true, true, true}, Case{"refused", false, true, false},
                         Case{"not on the page", true, false, false}}) {
        QList<int> codes;
        QList<int> shown;
        TOpenRecordContext context;
        context.checkAccess = [&](int code) {
            codes << code;
            return c.granted;
        };
        context.selectRecord = [&](int section, qint64 id) { return c.held && section == 3 && id == 7; };
        context.showPage = [&](int section) { shown << section; };
        EXPECT_EQ(OpenFoundRecord(context, 3, 7), c.opened) << c.name;
        // The gate is asked once, with 40, the read code of section 3, in every case, even when
        // the record is not on the page.
        EXPECT_EQ(codes, QList<int>{40}) << c.name;
        EXPECT_EQ(shown, c.opened ? QList<int>{3} : QList<int>{}) << c.name;
    }
    // Read codes of other sections: 1 gives 10 and 6 gives 90.
    EXPECT_EQ(ReadCodeOf(1), 10);
    EXPECT_EQ(ReadCodeOf(6), 90);
}

}  // namespace
