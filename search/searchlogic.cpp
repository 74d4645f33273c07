/*
 * Holds the search catalogue and turns condition rows into SQL. Each field code maps to a WHERE
 * template in which every "Table.Column CONDITION" is replaced by a comparison with a bound value.
 * A row's state picks the template, TConditionBuilder fills it in, and TSearchQueryBuilder joins
 * the rows' pieces into one SELECT per section, optionally bounded by a date range. RunSearch runs
 * those statements in order and appends the new hits, and OpenFoundRecord shows a hit on its page
 * through callables. Sections use the codes 100 ... 600 in the menu and 1 ... 6 in statements and
 * hits.
 */
#include "search/searchlogic.h"

#include "data/dates.h"
#include "platform/orm/restclient.h"
#include "platform/orm/timestamp.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace qvsearch {

namespace {

// A linked name: the record is found when any of its links names a match.
// The subquery does not refer to the outer row, so SQLite runs it once into
// a set, where a correlated EXISTS would scan the link table (which has no
// index) once per record.
QString linkedName(const char* link, const char* linkKey, const char* owner, const char* person,
                   const char* personKey)
{
    // Only "Person.FullName CONDITION" matches the condition pattern. The link and key columns are
    // not followed by CONDITION, so they stay as written.
    return QStringLiteral("%3.ID IN (SELECT %1.%2 FROM %1 INNER JOIN %4 ON %4.ID = %1.%5 WHERE "
                          "%4.FullName CONDITION)")
        .arg(QLatin1String(link), QLatin1String(linkKey), QLatin1String(owner), QLatin1String(person),
             QLatin1String(personKey));
}

QString projectCustomers()
{
    return linkedName("ProjectsCustomers", "IDProject", "Projects", "Contacts", "IDCustomer");
}
QString projectUsers() { return linkedName("ProjectsUsers", "IDProject", "Projects", "Users", "IDUser"); }
QString eventUsers() { return linkedName("AgendaUsers", "IDEvent", "Agenda", "Users", "IDUser"); }

// Pairs a catalogue field code with its column in the Contacts table.
struct ContactColumn {
    int code;
    const char* column;
};

// The private and work columns in the order of the "All private fields" and
// "All work fields" conditions.
const ContactColumn kPrivateColumns[] = {
    {210, "PrivateFirstName"},     {211, "PrivateLastName"},        {216, "PrivateAddress"},
    {217, "PrivateCity"},          {218, "PrivatePostalCode"},      {219, "PrivateProvince"},
    {220, "PrivateCountry"},       {213, "PrivateBirthDate"},       {214, "PrivateBirthCity"},
    {215, "PrivateBirthCountry"},  {212, "PrivateFiscalCode"},      {222, "PrivateTelephone"},
    {221, "PrivateMobile"},        {223, "PrivateFax"},             {225, "PrivateEMail"},
    {224, "PrivateWebsite"},       {226, "PrivateNetworkTwitter"},  {227, "PrivateNetworkFacebook"},
    {228, "PrivateNetworkGoogle"}, {229, "PrivateNetworkLinkedIn"},
};
const ContactColumn kWorkColumns[] = {
    {230, "WorkCompany"},       {231, "WorkJob"},          {233, "WorkAddress"},         {234, "WorkCity"},
    {235, "WorkPostalCode"},    {236, "WorkProvince"},     {237, "WorkCountry"},         {232, "WorkVATID"},
    {239, "WorkTelephone"},     {238, "WorkMobile"},       {240, "WorkFax"},             {242, "WorkEMail"},
    {241, "WorkWebsite"},       {243, "WorkNetworkTwitter"}, {244, "WorkNetworkFacebook"},
    {245, "WorkNetworkGoogle"}, {246, "WorkNetworkLinkedIn"},
};
// The note belongs to neither list: "All fields" adds it after the private and work columns.
const ContactColumn kContactNote = {247, "Note"};

QStringList contactAlternatives(const ContactColumn* first, const ContactColumn* last)
{
    // One "Contacts.Column CONDITION" alternative is made per column, in table order. The caller
    // joins them with OR, so matching any one column is enough.
    QStringList parts;
    for (const ContactColumn* c = first; c != last; ++c)
        parts << QStringLiteral("Contacts.%1 CONDITION").arg(QLatin1String(c->column));
    return parts;
}

// One catalogue field as SQL: its WHERE template, the tables it reads, and the kind of value it
// compares with.
struct FieldData {
    QString whereTemplate;
    QString tables;
    TValueKind kind = vkText;
};

std::map<int, FieldData> makeFields()
{
    std::map<int, FieldData> f;
    // The "All fields" entries below leave the tables empty and use the default text kind.
    const QString projects = QStringLiteral("Projects");
    // Projects. "All fields" looks at the description too.
    f[101] = {QStringLiteral("(Projects.Title CONDITION OR Projects.Kind CONDITION OR Projects.Files CONDITION OR ")
                  + projectCustomers() + QStringLiteral(" OR ") + projectUsers()
                  + QStringLiteral(" OR Projects.Note CONDITION OR Projects.DateFrom CONDITION OR "
                                   "Projects.DateTo CONDITION)"),
              {}};
    f[110] = {QStringLiteral("(Projects.Title CONDITION)"), projects};
    f[111] = {QStringLiteral("(Projects.Kind CONDITION)"), projects};
    // Compared as a number, so comparison() uses CAST with the leading-number check rather than
    // text ordering.
    f[112] = {QStringLiteral("(Projects.Files CONDITION)"), projects, vkNumber};
    f[113] = {QStringLiteral("(") + projectCustomers() + QStringLiteral(")"), QStringLiteral("Projects, Contacts")};
    f[114] = {QStringLiteral("(") + projectUsers() + QStringLiteral(")"), QStringLiteral("Projects, Users")};
    f[115] = {QStringLiteral("(Projects.Note CONDITION)"), projects};
    f[116] = {QStringLiteral("(Projects.DateFrom CONDITION)"), projects, vkDate};
    f[117] = {QStringLiteral("(Projects.DateTo CONDITION)"), projects, vkDate};
    // Contacts.
    const QStringList privateParts = contactAlternatives(std::begin(kPrivateColumns), std::end(kPrivateColumns));
    const QStringList workParts = contactAlternatives(std::begin(kWorkColumns), std::end(kWorkColumns));
    const QString note = QStringLiteral("Contacts.%1 CONDITION").arg(QLatin1String(kContactNote.column));
    // The private parts, then the work parts, then the note, all joined by OR and wrapped in one
    // pair of parentheses so the whole thing stays a single term inside the row's condition.
    f[201] = {QStringLiteral("(") + (privateParts + workParts).join(QStringLiteral(" OR ")) + QStringLiteral(" OR ")
                  + note + QStringLiteral(")"),
              {}};
    f[202] = {QStringLiteral("(") + privateParts.join(QStringLiteral(" OR ")) + QStringLiteral(")"), {}};
    f[203] = {QStringLiteral("(") + workParts.join(QStringLiteral(" OR ")) + QStringLiteral(")"), {}};
    const QString contacts = QStringLiteral("Contacts");
    // Each single contact field reuses the same column text as the combined conditions.
    for (const ContactColumn& c : kPrivateColumns)
        f[c.code] = {QStringLiteral("Contacts.%1 CONDITION").arg(QLatin1String(c.column)), contacts};
    for (const ContactColumn& c : kWorkColumns)
        f[c.code] = {QStringLiteral("Contacts.%1 CONDITION").arg(QLatin1String(c.column)), contacts};
    f[kContactNote.code] = {note, contacts};
    // Agenda.
    const QString agenda = QStringLiteral("Agenda");
    f[301] = {QStringLiteral("(Agenda.Title CONDITION OR Agenda.Place CONDITION OR ") + eventUsers()
                  + QStringLiteral(" OR Agenda.DateFrom CONDITION OR Agenda.DateTo CONDITION OR "
                                   "Agenda.Note CONDITION)"),
              {}};
    f[310] = {QStringLiteral("Agenda.Title CONDITION"), agenda};
    f[311] = {QStringLiteral("Agenda.Place CONDITION"), agenda};
    f[312] = {eventUsers(), QStringLiteral("Agenda, Users")};
    f[313] = {QStringLiteral("Agenda.DateFrom CONDITION"), agenda, vkDate};
    f[314] = {QStringLiteral("Agenda.DateTo CONDITION"), agenda, vkDate};
    f[315] = {QStringLiteral("Agenda.Note CONDITION"), agenda};
    // Documents.
    const QString documents = QStringLiteral("Documents");
    f[401] = {QStringLiteral("(Documents.Title CONDITION OR Documents.RevisionDate CONDITION OR "
                             "Documents.RevisionNumber CONDITION OR Documents.Filename CONDITION OR "
                             "Documents.Size CONDITION)"),
              {}};
    f[410] = {QStringLiteral("Documents.Title CONDITION"), documents};
    f[411] = {QStringLiteral("Documents.RevisionDate CONDITION"), documents, vkDate};
    f[412] = {QStringLiteral("Documents.RevisionNumber CONDITION"), documents};
    f[413] = {QStringLiteral("Documents.Filename CONDITION"), documents};
    f[414] = {QStringLiteral("Documents.Size CONDITION"), documents, vkNumber};
    // Passwords.
    const QString password = QStringLiteral("Password");
    f[501] = {QStringLiteral("(Password.Title CONDITION OR Password.Site CONDITION OR Password.Username CONDITION OR "
                             "Password.Note CONDITION)"),
              {}};
    f[510] = {QStringLiteral("Password.Title CONDITION"), password};
    f[511] = {QStringLiteral("Password.Site CONDITION"), password};
    f[512] = {QStringLiteral("Password.Username CONDITION"), password};
    f[513] = {QStringLiteral("Password.Note CONDITION"), password};
    // Notes: the plain text, never the RTF markup.
    f[601] = {QStringLiteral("(Notes.Title CONDITION OR Notes.Text CONDITION)"), {}};
    f[610] = {QStringLiteral("Notes.Title CONDITION"), QStringLiteral("Notes")};
    f[611] = {QStringLiteral("Notes.Text CONDITION"), QStringLiteral("Notes")};
    return f;
}

const std::map<int, FieldData>& fields()
{
    // Built once, on first use. A function-local static is initialised only once, even with
    // concurrent callers.
    static const std::map<int, FieldData> f = makeFields();
    return f;
}

const FieldData* fieldOf(int code)
{
    const auto& f = fields();
    const auto it = f.find(code);
    // Returns null for a code that has no SQL. The callers below then fall back to text, an empty
    // template or empty tables.
    return it == f.end() ? nullptr : &it->second;
}

// A column followed by the word CONDITION.
const QRegularExpression& conditionPattern()
{
    // The match is case-insensitive and captures "Table.Column". For example, "Projects.Title
    // CONDITION" captures "Projects.Title", and the whole match is replaced by the comparison.
    static const QRegularExpression re(QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*\\.[A-Za-z_][A-Za-z0-9_]*)\\s+"
                                                      "CONDITION\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The comparison of one column with the row's value; appends its values.
QString comparison(const QString& column, const TConditionInput& in, double number, QVariantList& values)
{
    switch (in.kind) {
    case vkText: {
        const QStringList ops = TextOperators();
        // An index out of range is clamped: -1 (nothing selected) becomes 0, "=", and 9 becomes 7,
        // "NOT LIKE".
        const int op = std::clamp(in.textOperator, 0, int(ops.size()) - 1);
        if (op >= 6) {
            // LIKE and NOT LIKE (indices 6 and 7) look for the text anywhere in the column. For
            // example, "abc" is bound as "%abc%" and yields "Projects.Title LIKE ?".
            values << QVariant(QStringLiteral("%") + in.text + QStringLiteral("%"));
            return column + QLatin1Char(' ') + ops[op] + QStringLiteral(" ?");
        }
        values << QVariant(in.text);
        return column + QLatin1Char(' ') + ops[op] + QStringLiteral(" ?");
    }
    case vkDate: {
        // A day runs from its first instant to its 23:59:59, both included
        // (data/dates.h): no bound is the next day's, which after 31/12/9999
        // would not be a 19-character date.
        const QString first = DayFirstBound(in.date);
        const QString last = DayLastBound(in.date);
        // The operator order follows ValueOperators. An out-of-range index is clamped into 0 ...
        // 5, so -1 gives "=" and anything above 5 gives "<>".
        switch (std::clamp(in.valueOperator, 0, 5)) {
        case 0:  // "=": that day
            values << first << last;
            return QStringLiteral("(%1 >= ? AND %1 <= ?)").arg(column);
        // "After that day" compares with the day's last bound, so no instant of the chosen day is
        // included.
        case 1:  // ">": after that day
            values << last;
            return column + QStringLiteral(" > ?");
        case 2:  // ">="
            values << first;
            return column + QStringLiteral(" >= ?");
        // "Before" compares with the first bound, so the chosen day itself is excluded.
        case 3:  // "<"
            values << first;
            return column + QStringLiteral(" < ?");
        case 4:  // "<=": up to the day's end
            values << last;
            return column + QStringLiteral(" <= ?");
        default:  // "<>": another day
            values << first << last;
            return QStringLiteral("(%1 < ? OR %1 > ?)").arg(column);
        }
    }
    case vkNumber: {
        const QString op = ValueOperators().value(std::clamp(in.valueOperator, 0, 5));
        // The number, already read and checked by Build, is bound once per occurrence of the
        // column's CONDITION.
        values << QVariant(number);
        // CAST reads the longest leading number of a text; the patterns make
        // sure there is one, so "KB" is not read as 0.
        return QStringLiteral("((ltrim(%1) GLOB '[0-9]*' OR ltrim(%1) GLOB '[-+.][0-9]*' OR "
                              "ltrim(%1) GLOB '[-+].[0-9]*') AND CAST(ltrim(%1) AS REAL) %2 ?)")
            .arg(column, op);
    }
    }
    // Reached only for a kind outside the three handled cases. The placeholder then becomes empty
    // text.
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// The catalogue

const std::vector<TSearchSection>& SearchSections()
{
    // Each item carries its field code, its caption and whether it can be chosen. Items marked
    // false are listed in the menu but have no action, and Choose refuses them.
    static const std::vector<TSearchSection> sections = {
        {100,
         "Projects",
         {{101, "All fields", true},
          {110, "Title", true},
          {111, "Kind", true},
          {112, "Number", true},
          {113, "Customers", true},
          {114, "Users", true},
          {115, "Description", true},
          {116, "From", true},
          {117, "To", true}}},
        {200,
         "Contacts",
         {{201, "All fields", true},
          {202, "All private fields", true},
          {203, "All work fields", true},
          {210, "Private - First Name", true},
          {211, "Private - Last Name", true},
          {212, "Private - Fiscal Code", false},
          {213, "Private - Birth - Date", false},
          {214, "Private - Birth - City", false},
          {215, "Private - Birth - Country", false},
          {216, "Private - Address - Street", false},
          {217, "Private - Address - City", false},
          {218, "Private - Address - Postal Code", false},
          {219, "Private - Address - Province", false},
          {220, "Private - Address - Country", false},
          {221, "Private - Contacts - Mobile", false},
          {222, "Private - Contacts - Telephone", false},
          {223, "Private - Contacts - Fax", false},
          {224, "Private - Web - Site", false},
          {225, "Private - Web - EMail", false},
          {226, "Private - Networks - Twitter", false},
          {227, "Private - Networks - Facebook", false},
          {228, "Private - Networks - Google+", false},
          {229, "Private - Networks - LinkedIn", false},
          {230, "Work - Company", true},
          {231, "Work - Job", true},
          {232, "Work - VAT-ID", false},
          {233, "Work - Address - Street", false},
          {234, "Work - Address - City", false},
          {235, "Work - Address - Postal Code", false},
          {236, "Work - Address - Province", false},
          {237, "Work - Address - Country", false},
          {238, "Work - Contacts - Mobile", false},
          {239, "Work - Contacts - Telephone", false},
          {240, "Work - Contacts - Fax", false},
          {341, "Work - Web - Site", false},
          {342, "Work - Web - EMail", false},
          {343, "Work - Networks - Twitter", false},
          {344, "Work - Networks - Facebook", false},
          {345, "Work - Networks - Google+", false},
          {346, "Work - Networks - LinkedIn", false},
          {347, "Note", false}}},
        {300,
         "Agenda",
         {{301, "All fields", true},
          {310, "Title", true},
          {311, "Place", true},
          {312, "Users", false},
          {313, "From", true},
          {314, "To", true},
          {315, "Note", true}}},
        {400,
         "Documents",
         {{401, "All fields", true},
          {410, "Title", true},
          {411, "Revision Date", true},
          {412, "Revision Number", true},
          {413, "Filename", true},
          {414, "Size", true}}},
        {500,
         "Password",
         {{501, "All fields", true},
          {510, "Title", true},
          {511, "Site", true},
          {512, "Username", true},
          {513, "Note", true}}},
        {600, "Notes", {{601, "All fields", true}, {610, "Title", true}, {611, "Note", true}}},
    };
    return sections;
}

const TSearchSection* SectionOf(int sectionCode)
{
    // A linear search over the six sections; an unknown code gives null.
    for (const TSearchSection& s : SearchSections())
        if (s.code == sectionCode)
            return &s;
    return nullptr;
}

// Returns the item and, when sectionCode is given, the code of the section that lists it. An
// unknown field gives null and leaves *sectionCode unchanged.
const TSearchItem* ItemOf(int fieldCode, int* sectionCode)
{
    for (const TSearchSection& s : SearchSections())
        for (const TSearchItem& item : s.items)
            if (item.code == fieldCode) {
                if (sectionCode)
                    *sectionCode = s.code;
                return &item;
            }
    return nullptr;
}

TValueKind ValueKindOf(int fieldCode)
{
    const FieldData* f = fieldOf(fieldCode);
    return f ? f->kind : vkText;
}

QString WhereTemplateOf(int fieldCode)
{
    const FieldData* f = fieldOf(fieldCode);
    return f ? f->whereTemplate : QString();
}

QString TablesOf(int fieldCode)
{
    const FieldData* f = fieldOf(fieldCode);
    return f ? f->tables : QString();
}

QStringList TextOperators()
{
    // The index is the operator list's index. 6 and 7 are the LIKE forms that comparison() wraps
    // in "%".
    return {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral(">"),    QStringLiteral("<"),
            QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("LIKE"), QStringLiteral("NOT LIKE")};
}

QStringList ValueOperators()
{
    return {QStringLiteral("="), QStringLiteral(">"),  QStringLiteral(">="),
            QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("<>")};
}

// ---------------------------------------------------------------------------
// Conditions

bool TConditionBuilder::ReadNumber(const QString& text, double* value)
{
    // The C locale means "." is always the decimal point, whatever the user's locale. Surrounding
    // spaces are trimmed first.
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // Text that does not parse, including empty text, or a value that is not finite, gives no
    // number. Build then returns an empty piece, so the row adds no condition.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

TSqlPiece TConditionBuilder::Build(const QString& whereTemplate, const TConditionInput& input)
{
    TSqlPiece piece;
    // An unknown or unchosen field has no template, so the row gives no condition at all.
    if (whereTemplate.isEmpty())
        return piece;
    double number = 0;
    if (input.kind == vkNumber && !ReadNumber(input.number, &number))
        return piece;
    if (input.kind == vkDate && !input.date.isValid())
        return piece;
    QString out;
    // The template is copied piece by piece. The text between matches stays as written, and each
    // match is replaced by its comparison. Values are appended in match order, which is the order
    // of the "?" placeholders in the output. For example, "(A.x CONDITION OR A.y CONDITION)" with
    // "=" and "k" gives "(A.x = ? OR A.y = ?)" with the values "k" and "k".
    qsizetype last = 0;
    auto it = conditionPattern().globalMatch(whereTemplate);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(whereTemplate).mid(last, m.capturedStart() - last);
        out += comparison(m.captured(1), input, number, piece.values);
        last = m.capturedEnd();
    }
    // Appends the text after the last match, or the whole template when nothing matched.
    out += QStringView(whereTemplate).mid(last);
    piece.sql = out;
    return piece;
}

// ---------------------------------------------------------------------------
// A row's field menu

bool TSearchRowState::Choose(int fieldCode)
{
    int section = -1;
    const TSearchItem* item = ItemOf(fieldCode, &section);
    if (!item || !item->chooses)
        return false;
    // A ticked field is unticked and the row forgets its choice. This is the toggle that the item
    // menu's tick shows.
    if (tickedItems_.contains(fieldCode)) {
        tickedItems_.remove(fieldCode);
        // The section stays ticked only while another of its items is.
        bool other = false;
        // The section is known to the catalogue because ItemOf found the item in it.
        for (const TSearchItem& i : SectionOf(section)->items)
            other = other || tickedItems_.contains(i.code);
        if (!other)
            tickedSections_.remove(section);
        Forget();
        return true;
    }
    // All section ticks are cleared, together with any ticked item of this section, so the new
    // field's section and item are the only ones ticked.
    tickedSections_.clear();
    for (const TSearchItem& i : SectionOf(section)->items)
        tickedItems_.remove(i.code);
    FieldCode = fieldCode;
    SectionCode = section;
    // The kind, template and tables are copied from the field table when the field is chosen, so
    // later reads of the state need no lookup.
    ValueKind = ValueKindOf(fieldCode);
    WhereTemplate = WhereTemplateOf(fieldCode);
    Tables = TablesOf(fieldCode);
    tickedItems_.insert(fieldCode);
    tickedSections_.insert(section);
    return true;
}

void TSearchRowState::Forget()
{
    // -1 marks "no field", the same value that ItemOf's caller starts from.
    FieldCode = -1;
    SectionCode = -1;
    ValueKind = vkText;
    WhereTemplate.clear();
    Tables.clear();
}

bool TSearchRowState::IsSectionEnabled(int sectionCode) const
{
    // AllowedSection is a section code, and its hundred counts as the section. For example, 200
    // enables the codes 200 ... 299, so only Contacts, while -1 enables every section.
    const bool allowed =
        AllowedSection == -1 || (sectionCode >= AllowedSection && sectionCode < AllowedSection + 100);
    return allowed && (allReadable_ || readable_.contains(sectionCode));
}

void TSearchRowState::RestrictToSection(int section)
{
    AllowedSection = section;
    // Every section that is now disabled loses its tick and its ticked items.
    for (const TSearchSection& s : SearchSections()) {
        if (IsSectionEnabled(s.code))
            continue;
        tickedSections_.remove(s.code);
        for (const TSearchItem& i : s.items)
            tickedItems_.remove(i.code);
    }
}

void TSearchRowState::SetReadableSections(const QSet<int>& sectionCodes)
{
    readable_ = sectionCodes;
    // From here on, only the given sections are readable. The current restriction is then applied
    // again, so ticks in sections that are now unreadable are dropped.
    allReadable_ = false;
    RestrictToSection(AllowedSection);
}

TSearchRowQuery RowQuery(const TSearchRowState& row, const TConditionInput& input)
{
    TSearchRowQuery q;
    // A row without a field is returned with its default section code and no condition.
    if (!row.HasField())
        return q;
    q.sectionCode = row.SectionCode;
    // The row's own value kind replaces whatever kind the input carries, so the comparison always
    // matches the chosen field.
    TConditionInput in = input;
    in.kind = row.ValueKind;
    q.condition = TConditionBuilder::Build(row.WhereTemplate, in);
    return q;
}

// ---------------------------------------------------------------------------
// Statements

QString TSearchQueryBuilder::TableOf(int section)
{
    // Indexed by section 1 ... 6. Any other value gives an empty name, so SelectText gives no
    // statement.
    static const char* const kTables[] = {"Projects", "Contacts", "Agenda", "Documents", "Password", "Notes"};
    return section >= 1 && section <= 6 ? QLatin1String(kTables[section - 1]) : QString();
}

QString TSearchQueryBuilder::SelectText(int section)
{
    const QString table = TableOf(section);
    if (table.isEmpty())
        return {};
    // Contacts have no Title column, so their full name is listed as the title. The columns come
    // in the order RunSearch reads them: ID, title, created, modified.
    const QString title = section == 2 ? QStringLiteral("FullName") : QStringLiteral("Title");
    return QStringLiteral("SELECT %1.ID, %1.%2, %1.RecordCreated, %1.RecordModified FROM %1").arg(table, title);
}

namespace {

TSearchStatement statement(int section, const QList<TSqlPiece>& conditions, const QString& joiner,
                           const TTimeRange& range)
{
    TSearchStatement s;
    s.section = section;
    QStringList parts;
    for (const TSqlPiece& c : conditions) {
        // Each piece gets its own parentheses before joining, so an OR inside one row cannot mix
        // with the AND between rows. Values are concatenated in the same order as the pieces.
        parts << QStringLiteral("(") + c.sql + QStringLiteral(")");
        s.values += c.values;
    }
    s.sql = TSearchQueryBuilder::SelectText(section) + QStringLiteral(" WHERE (") + parts.join(joiner)
          + QStringLiteral(")");
    if (range.on) {
        // The bounds are put in order, so a range from the 10th back to the 1st still means the
        // 1st to the 10th.
        const QDate first = std::min(range.from, range.to);
        const QDate last = std::max(range.from, range.to);
        s.sql += QStringLiteral(" AND %1.%2 BETWEEN ? AND ?")
                     .arg(TSearchQueryBuilder::TableOf(section),
                          range.modified ? QStringLiteral("RecordModified") : QStringLiteral("RecordCreated"));
        // Both bounds are packed with orm::packTimeLog, the form the record columns are compared
        // in here; RunSearch unpacks the same columns with unpackTimeLog. These are the last two
        // values, after every condition's values.
        s.values << orm::packTimeLog(DayFirstInstant(first)) << orm::packTimeLog(DayLastSecond(last));
    }
    return s;
}

}  // namespace

std::vector<TSearchStatement> TSearchQueryBuilder::Build(int section, bool allConditions,
                                                         const QList<TSearchRowQuery>& rows, const TTimeRange& range,
                                                         const std::function<bool(int section)>& mayRead)
{
    std::vector<TSearchStatement> out;
    // Without mayRead, every section counts as readable.
    const auto readable = [&mayRead](int k) { return !mayRead || mayRead(k); };
    if (section == 0) {
        // Section 0 means all sections: each row becomes its own statement in the section its
        // field belongs to, so allConditions has no effect. The first row with no field (section
        // code -1) ends the scan, and the rows after it are not read.
        for (const TSearchRowQuery& row : rows) {
            if (row.sectionCode == -1)
                break;
            // Menu codes come in hundreds. For example, 300 gives section 3, Agenda.
            const int k = row.sectionCode / 100;
            if (k < 1 || k > 6 || !readable(k) || row.condition.isEmpty())
                continue;
            out.push_back(statement(k, {row.condition}, QString(), range));
        }
        return out;
    }
    if (section < 1 || section > 6 || !readable(section))
        return out;
    QList<TSqlPiece> conditions;
    // Only the rows of the chosen section count. For example, with section 4 only rows with the
    // code 400 are kept, and rows of other sections are ignored.
    for (const TSearchRowQuery& row : rows)
        if (row.sectionCode == section * 100 && !row.condition.isEmpty())
            conditions << row.condition;
    // When no row gives a condition, no statement is made, and the search finds nothing in that
    // section.
    if (!conditions.isEmpty())
        out.push_back(statement(section, conditions, allConditions ? QStringLiteral(" AND ") : QStringLiteral(" OR "),
                                range));
    return out;
}

// ---------------------------------------------------------------------------
// The run

TSearchOutcome RunSearch(orm::RestClient& client, const std::vector<TSearchStatement>& statements,
                         QList<TSearchHit>& hits)
{
    // Hits already in the list are seeded into the set, so a record found by several statements,
    // or by an earlier run into the same list, is listed once per section.
    QSet<QPair<int, qint64>> listed;
    for (const TSearchHit& h : hits)
        listed.insert({h.section, h.id});
    for (const TSearchStatement& s : statements) {
        const auto table = client.query(s.sql, s.values);
        // The first failing statement ends the run with the client's error. Hits added by earlier
        // statements stay in the list.
        if (!table) {
            TSearchOutcome failed;
            failed.ok = false;
            failed.error = client.lastError();
            return failed;
        }
        for (int r = 0; r < table->rowCount(); ++r) {
            TSearchHit hit;
            // The columns are read by position, in the order SelectText selects them.
            hit.id = table->int64(r, 0);
            hit.section = s.section;
            if (listed.contains({hit.section, hit.id}))
                continue;
            listed.insert({hit.section, hit.id});
            hit.title = table->text(r, 1);
            hit.created = orm::unpackTimeLog(table->int64(r, 2));
            hit.modified = orm::unpackTimeLog(table->int64(r, 3));
            hits << hit;
        }
    }
    // The default outcome signals success.
    return {};
}

int ReadCodeOf(int section)
{
    // Maps section 1 ... 6 to the code that checkAccess is asked about. Any other section gives 0.
    static const int kCodes[] = {10, 30, 40, 70, 80, 90};
    return section >= 1 && section <= 6 ? kCodes[section - 1] : 0;
}

bool OpenFoundRecord(const TOpenRecordContext& context, int section, qint64 id)
{
    // The checks run in order: the section range, the access right, then the page's own selection.
    // The page is shown only after it has selected the record.
    if (section < 1 || section > 6)
        return false;
    // Without a checkAccess callable, no access is checked.
    if (context.checkAccess && !context.checkAccess(ReadCodeOf(section)))
        return false;
    // Without selectRecord, no record can be shown, so the result is false.
    if (!context.selectRecord || !context.selectRecord(section, id))
        return false;
    if (context.showPage)
        context.showPage(section);
    return true;
}

}  // namespace qvsearch
