// The fiscal code: the computing routines, the calculator window over a small
// reference database, its place in the main window and the contact editor,
// and the shipped reference data.

#include "data/models.h"
#include "data/records.h"
#include "platform/orm/database.h"
#include "platform/orm/resulttable.h"
#include "contacts/contactform.h"
#include "contacts/contactspage.h"
#include "contacts/fiscalcode.h"
#include "contacts/fiscalcodeform.h"
#include "tests/support/windowsupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <utility>

namespace {

using qvfiscal::ComputeFiscalCode;

// ---------------------------------------------------------------------------
// The routine

struct CodeCase {
    // One row of the table in ComputesTheCodeByTheRules: the name only labels a failing row, and
    // the other fields are handed to ComputeFiscalCode.
    const char* name;
    const char* surname;
    const char* firstName;
    // A '\0' here is passed on as a null QChar, which the routine answers with an empty code.
    char sex;
    int year, month, day;
    const char* place;
    // An empty string means the routine must refuse and return "", not a partial code.
    const char* expected;  // whole code, or its first characters
};

// Each case is checked for length 16, for its expected prefix, and for a last letter equal to the
// check character of the first 15, so prefix-only rows still verify the whole code.
TEST(FiscalCode, ComputesTheCodeByTheRules)
{
    // The rows show the layout: three surname letters, three first-name letters, two year digits,
    // a month letter (A January, D April, H June, P September, T December), the day plus 40 for a
    // woman (1 becomes 41, 5 becomes 45), the four-character place code, then the check letter.
    // "Gianfranco" has the consonants G N F R N C, so the second is dropped and GFR is kept. "Ugo"
    // yields G then its vowels U O. "Al" is padded to LAX.
    const CodeCase cases[] = {
        {"a man", "Rossi", "Mario", 'M', 1980, 1, 1, "H501", "RSSMRA80A01H501U"},
        {"a woman adds 40 to the day", "Rossi", "Maria", 'F', 1980, 1, 1, "H501", "RSSMRA80A41H501Y"},
        {"lower-case sex", "rossi", "maria", 'f', 1980, 1, 1, "H501", "RSSMRA80A41H501Y"},
        {"one consonant, one vowel", "Fo", "Mario", 'M', 1980, 1, 1, "H501", "FOXMRA"},
        {"four consonants drop the second", "Rossi", "Gianfranco", 'M', 1980, 1, 1, "H501", "RSSGFR"},
        {"two consonants then a vowel", "Rossi", "Luca", 'M', 1980, 1, 1, "H501", "RSSLCU"},
        {"one consonant first", "Rossi", "Ugo", 'M', 1980, 1, 1, "H501", "RSSGUO"},
        {"padding with X", "Rossi", "Al", 'M', 1980, 1, 1, "H501", "RSSLAX"},
        {"apostrophe dropped", "D'Amico", "Mario", 'M', 1980, 1, 1, "H501", "DMCMRA"},
        {"blank dropped", "De Luca", "Mario", 'M', 1980, 1, 1, "H501", "DLCMRA"},
        {"blanks around trimmed", "  Rossi\t", " Mario ", 'M', 1980, 1, 1, "H501", "RSSMRA80A01H501U"},
        {"April", "Rossi", "Mario", 'M', 1980, 4, 1, "H501", "RSSMRA80D"},
        {"June", "Rossi", "Mario", 'M', 1980, 6, 1, "H501", "RSSMRA80H"},
        {"September", "Rossi", "Mario", 'M', 1980, 9, 1, "H501", "RSSMRA80P"},
        {"December", "Rossi", "Mario", 'M', 1980, 12, 31, "H501", "RSSMRA80T31"},
        {"a woman born on the 5th", "Rossi", "Maria", 'F', 1980, 1, 5, "H501", "RSSMRA80A45"},
        {"year 2000", "Rossi", "Mario", 'M', 2000, 1, 1, "H501", "RSSMRA00A01"},
        {"a foreign state's code", "Rossi", "Mario", 'M', 1980, 1, 1, "Z110", "RSSMRA80A01Z110"},
        {"an accented letter is dropped, not read plain", "Rossi", "Nicolò", 'M', 1980, 1, 1, "H501", "RSSNCL"},
        {"empty surname", "", "Mario", 'M', 1980, 1, 1, "H501", ""},
        {"empty first name", "Rossi", "", 'M', 1980, 1, 1, "H501", ""},
        {"empty place", "Rossi", "Mario", 'M', 1980, 1, 1, "", ""},
        {"null sex", "Rossi", "Mario", '\0', 1980, 1, 1, "H501", ""},
        {"a name with no letter left", "'  '", "Mario", 'M', 1980, 1, 1, "H501", ""},
    };
    for (const CodeCase& t : cases) {
        // A zero sex char becomes a null QChar rather than QLatin1Char('\0'), which is the form
        // the routine receives for "no sex given".
        const QString code = ComputeFiscalCode(QString::fromUtf8(t.surname), QString::fromUtf8(t.firstName),
                                               t.sex ? QChar(QLatin1Char(t.sex)) : QChar(), QString::fromUtf8(t.place),
                                               t.year, t.month, t.day);
        const QString expected = QString::fromUtf8(t.expected);
        // The failure rows (empty name, place or sex, or a name with no letters left) must yield
        // exactly "".
        if (expected.isEmpty()) {
            EXPECT_EQ(code, "") << t.name;
            continue;
        }
        EXPECT_EQ(code.size(), 16) << t.name;
        EXPECT_TRUE(code.startsWith(expected)) << t.name << ": " << code.toStdString();
        // The check character is computed again here, independently of the routine's own result,
        // from the first 15 characters.
        EXPECT_EQ(code[15], qvfiscal::FiscalCodeCheckChar(code.left(15))) << t.name;
    }
}

TEST(FiscalCode, CharacterValuesAndFilter)
{
    // Each tuple is a character, its value in an odd position and its value in an even position. A
    // digit and the letter in the same place share values ('0' and 'A' both give 1 and 0, '9' and
    // 'J' both give 21 and 9), and lower case or a sign gives -1 for both.
    const std::tuple<char, int, int> values[] = {{'0', 1, 0}, {'9', 21, 9}, {'A', 1, 0}, {'J', 21, 9},
                                                 {'K', 2, 10}, {'X', 25, 23}, {'Z', 23, 25}, {'a', -1, -1},
                                                 {'-', -1, -1}};
    for (const auto& [c, odd, even] : values) {
        EXPECT_EQ(qvfiscal::OddCharValue(QLatin1Char(c)), odd) << c;
        EXPECT_EQ(qvfiscal::EvenCharValue(QLatin1Char(c)), even) << c;
    }
    // Only characters listed in kConsonants survive, so the apostrophe, the blank, the vowels and
    // the digit all go, and "D'AMICO 2" becomes "DMC".
    EXPECT_EQ(qvfiscal::FilterChars("D'AMICO 2", qvfiscal::kConsonants), "DMC");
    EXPECT_EQ(qvfiscal::FiscalCodeCheckChar("RSSMRA80A01H501"), QLatin1Char('U'));
}

// Folding must make an accented final letter, the same letter followed by an apostrophe, and any
// letter case compare equal.
TEST(FiscalCode, PlaceNamesFoldAsPeopleWriteThem)
{
    EXPECT_EQ(qvfiscal::FoldPlaceName("Forlì"), qvfiscal::FoldPlaceName("FORLI'"));
    // Apostrophes and blanks are removed and the letters are upper-cased.
    EXPECT_EQ(qvfiscal::FoldPlaceName("Sant'Agata de' Goti"), "SANTAGATADEGOTI");
    EXPECT_EQ(qvfiscal::FoldPlaceName("stati uniti d'america"), qvfiscal::FoldPlaceName("STATI UNITI D'AMERICA"));
}

// ComparePlaceNames only has to match the sign of Qt's case-insensitive compare, in both argument
// orders. '_' and '[' lie between 'Z' and 'a', so "A_B" against "AAB" and "Z[" against "Za" order
// differently if letters are upper-cased instead of folded.
TEST(FiscalCode, PlaceNamesSortWithoutCaseAsTheCaseTablesSortThem)
{
    // Signs between the two cases of letters, prefixes, letters beyond ASCII
    // after an equal start and at the start.
    const char* const pairs[][2] = {
        {"ROMA", "roma"},          {"ROMA", "ROMANO"},       {"A_B", "AAB"},
        {"A_B", "Aab"},            {"Z[", "Za"},             {"FORLI'", "FORLÌ"},
        {"FORLÌ", "forlì"},        {"ÉVIAN", "EVIAN"},       {"ÀBANO", "ZOLA"},
        {"SAN DONÀ", "SAN DONATO"}, {"", "A"},               {"ĳssel", "ĲSSEL"},
    };
    // Reduces any compare result to -1, 0 or 1, since only the sign is specified.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& p : pairs) {
        const QString a = QString::fromUtf8(p[0]), b = QString::fromUtf8(p[1]);
        EXPECT_EQ(sign(qvfiscal::ComparePlaceNames(a, b)), sign(QString::compare(a, b, Qt::CaseInsensitive)))
            << p[0] << " / " << p[1];
        EXPECT_EQ(sign(qvfiscal::ComparePlaceNames(b, a)), sign(QString::compare(b, a, Qt::CaseInsensitive)))
            << p[1] << " / " << p[0];
    }
}

// ---------------------------------------------------------------------------
// The calculator window over a small reference database

void addMunicipality(orm::Database& db, const char* name, const char* province, const char* code)
{
    // ASSERT_GT in a void helper only leaves this helper on failure; the calling test carries on.
    TSQLComuni r;
    r.comune = QString::fromUtf8(name);
    r.provincia = province;
    r.codice_catastale = code;
    ASSERT_GT(db.add(r), 0);
}

void addState(orm::Database& db, const char* name, const char* code)
{
    TSQLPaesi_Esteri r;
    r.paese = QString::fromUtf8(name);
    r.codice_catastale = code;
    ASSERT_GT(db.add(r), 0);
}

// Same-name municipalities, an accented final letter, and two states.
void makeArchive(const QString& path)
{
    // The schema must be completed before rows are added. The handle goes out of scope at the end
    // of this function, and the fixture opens the file again on its own.
    auto model = CreateArchiveModel();
    auto db = orm::Database::open(path, *model, {});
    ASSERT_TRUE(db && db->completeSchema());
    // CASTRO appears in two provinces to exercise the "(province)" suffix, and FORLI' and AGLIE'
    // carry the apostrophe spelling that the folding tests rely on.
    addMunicipality(*db, "ROMA", "RM", "H501");
    addMunicipality(*db, "CASTRO", "LE", "M261");
    addMunicipality(*db, "CASTRO", "BG", "C337");
    addMunicipality(*db, "FORLI'", "FC", "D704");
    addMunicipality(*db, "AGLIE'", "TO", "A074");
    addState(*db, "FRANCIA", "Z110");
    addState(*db, "STATI UNITI D'AMERICA", "Z404");
}

class Calculator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database is built and then reopened with a fresh model. The form receives a raw
        // pointer to it and does not own it.
        makeArchive(dir.file("archive.db"));
        model = CreateArchiveModel();
        archive = orm::Database::open(dir.file("archive.db"), *model, {});
        ASSERT_NE(archive, nullptr);
        form = std::make_unique<TFiscalCodeForm>(archive.get());
    }

    // Finds a child widget by object name, and yields null if the form has no such child of type
    // T.
    template <class T>
    T* item(const char* name) const
    {
        return form->findChild<T*>(QString::fromLatin1(name));
    }
    QComboBox* country() const { return item<QComboBox>("cmbCountry"); }
    QComboBox* city() const { return item<QComboBox>("cmbCity"); }
    QString code() const { return form->FiscalCode(); }
    // Sex index 0 computes as a man and 1 as a woman: with index 1, "Maria" on 1 Jan 1980 gets day
    // 41.
    void fill(const char* last, const char* first, QDate date, int sex = 0)
    {
        item<QLineEdit>("edtLastName")->setText(QString::fromUtf8(last));
        item<QLineEdit>("edtFirstName")->setText(QString::fromUtf8(first));
        item<QDateEdit>("cmbDate")->setDate(date);
        item<QComboBox>("cmbSex")->setCurrentIndex(sex);
    }
    // Matches the text as shown, e.g. "CASTRO (BG)". An unknown text gives index -1, which clears
    // the choice.
    void chooseCity(const QString& shown) { city()->setCurrentIndex(city()->findText(shown)); }
    // Collects only the message boxes the scripted prompter recorded, in the order they were
    // shown.
    QStringList boxes() const
    {
        QStringList texts;
        for (const auto& s : prompter.shownOf(qvtest::ScriptedPrompter::What::Message))
            texts << s.text;
        return texts;
    }

    // The members are destroyed in reverse order, so the form goes before the database it points
    // to, and the database before its model and the temporary directory.
    qvtest::TempDir dir;
    qvtest::ScriptedPrompter prompter;
    std::unique_ptr<TSQLModel> model;
    std::unique_ptr<orm::Database> archive;
    std::unique_ptr<TFiscalCodeForm> form;
};

// ITALIA is not a row of Paesi_Esteri in the small archive, so the form adds it itself and sorts
// it among the states. Same-name municipalities carry their province.
TEST_F(Calculator, ListsTheArchiveWithItalySelectedAndNoMunicipality)
{
    EXPECT_EQ(form->windowTitle(), "Codice Fiscale");
    EXPECT_EQ(country()->currentText(), "ITALIA");
    QStringList states;
    for (int i = 0; i < country()->count(); ++i)
        states << country()->itemText(i);
    EXPECT_EQ(states, (QStringList{"FRANCIA", "ITALIA", "STATI UNITI D'AMERICA"}));
    QStringList places;
    for (int i = 0; i < city()->count(); ++i)
        places << city()->itemText(i);
    EXPECT_EQ(places, (QStringList{"AGLIE'", "CASTRO (BG)", "CASTRO (LE)", "FORLI'", "ROMA"}));
    EXPECT_EQ(city()->currentIndex(), -1);
    EXPECT_TRUE(city()->isEnabled());
    // Without a request the Insert button stays hidden and Cancel reads "Chiudi".
    EXPECT_FALSE(item<QPushButton>("btnInsert")->isVisibleTo(form.get()));
    EXPECT_EQ(item<QPushButton>("btnCancel")->text(), "Chiudi");
    auto* calendar = form->DateCalendar();
    ASSERT_EQ(calendar, item<QDateEdit>("cmbDate")->calendarWidget());
    EXPECT_EQ(calendar->locale().language(), QLocale::Italian);
    EXPECT_NE(calendar->findChild<QPushButton*>("btnToday"), nullptr);
}

TEST_F(Calculator, ComputesForAMunicipalityAStateAndSameNamePlaces)
{
    fill("Rossi", "Mario", QDate(1980, 1, 1));
    form->btnCalculateClick();
    // Calculating without a municipality raises a warning and leaves the code empty.
    EXPECT_EQ(boxes(), QStringList{"Selezionare il comune."});
    EXPECT_EQ(prompter.shown()[0].kind, qvi18n::MessageKind::Warning);
    EXPECT_EQ(code(), "");

    chooseCity("ROMA");
    form->btnCalculateClick();
    EXPECT_EQ(code(), "RSSMRA80A01H501U");

    chooseCity("CASTRO (BG)");
    form->btnCalculateClick();
    // Characters 11 to 14 are the place code, so the two CASTRO entries are told apart by their
    // own codes.
    EXPECT_EQ(code().mid(11, 4), "C337");
    chooseCity("CASTRO (LE)");
    form->btnCalculateClick();
    EXPECT_EQ(code().mid(11, 4), "M261");

    // Choosing a foreign state disables the municipality box, and the state's code takes the place
    // slot.
    country()->setCurrentText("STATI UNITI D'AMERICA");
    EXPECT_FALSE(city()->isEnabled());
    fill("Rossi", "Maria", QDate(1980, 1, 1), 1);
    form->btnCalculateClick();
    // Characters 9 to 14 hold the day and the place: 41 for a woman born on the 1st, then Z404.
    EXPECT_EQ(code().mid(9, 6), "41Z404");
    country()->setCurrentText("ITALIA");
    EXPECT_TRUE(city()->isEnabled());
    // Only the earlier "Selezionare il comune." warning has been shown so far.
    EXPECT_EQ(boxes().size(), 1);

    // A name that leaves nothing empties the box.
    fill("", "Mario", QDate(1980, 1, 1));
    form->btnCalculateClick();
    EXPECT_EQ(code(), "");
}

TEST_F(Calculator, APlaceGoneFromTheArchiveGivesItsErrorAndKeepsTheCode)
{
    fill("Rossi", "Mario", QDate(1980, 1, 1));
    chooseCity("ROMA");
    form->btnCalculateClick();
    ASSERT_EQ(code(), "RSSMRA80A01H501U");
    // The rows are deleted after the lists were filled. The form still offers them, but the lookup
    // made at Calculate no longer finds them.
    ASSERT_TRUE(archive->execute("DELETE FROM Comuni WHERE comune = ?", {"ROMA"}));
    ASSERT_TRUE(archive->execute("DELETE FROM Paesi_Esteri WHERE paese = ?", {"FRANCIA"}));

    // The first click uses ROMA and the second uses FRANCIA, giving the municipality error and
    // then the state error in that order.
    form->btnCalculateClick();
    country()->setCurrentText("FRANCIA");
    form->btnCalculateClick();
    EXPECT_EQ(boxes(), (QStringList{
                           "Impossibile trovare il codice del comune. Non è possibile calcolare il codice fiscale.",
                           "Impossibile trovare il codice dello stato. Non è possibile calcolare il codice fiscale."}));
    for (const auto& shown : prompter.shown()) {
        EXPECT_EQ(shown.kind, qvi18n::MessageKind::Error);
        EXPECT_EQ(shown.caption, "Quorvel");
    }
    // A failed lookup leaves the previously computed code in place.
    EXPECT_EQ(code(), "RSSMRA80A01H501U");
}

TEST_F(Calculator, AMissingArchiveIsReportedAtCalculate)
{
    // A form with no archive can still be built and shows ITALIA; the missing archive is only
    // reported when Calculate is clicked.
    TFiscalCodeForm orphan(nullptr);
    orphan.findChild<QLineEdit*>("edtLastName")->setText("Rossi");
    orphan.btnCalculateClick();
    EXPECT_EQ(boxes(), QStringList{"Impossibile trovare l'archivio. Non è possibile calcolare il codice fiscale."});
    EXPECT_EQ(orphan.findChild<QComboBox*>("cmbCountry")->currentText(), "ITALIA");
}

TEST_F(Calculator, TheEditorsPresetFindsPlacesByFoldedNames)
{
    struct Preset {
        const char* country;
        const char* city;
        const char* expectedCountry;
        const char* expectedCity;
    };
    // The given names are matched after folding, so "Forlì" finds FORLI' and lower case finds
    // upper case. A name held by two municipalities selects none, and an unknown country leaves
    // the country box empty.
    const Preset cases[] = {
        {"Italia", "Forlì", "ITALIA", "FORLI'"},
        {"italia", "aglie'", "ITALIA", "AGLIE'"},
        {"Italia", "Castro", "ITALIA", ""},  // two of them: neither is chosen
        {"Francia", "", "FRANCIA", ""},
        {"Atlantide", "Nowhere", "", ""},
    };
    for (const Preset& p : cases) {
        TFiscalCodeForm f(archive.get());
        TFiscalCodeRequest request;
        request.firstName = "Anna";
        request.lastName = "Bianchi";
        request.sex = "F";
        request.birthCountry = QString::fromUtf8(p.country);
        request.birthCity = QString::fromUtf8(p.city);
        request.birthDate = QDate(1975, 3, 9);
        f.SetRequest(request);
        EXPECT_EQ(f.findChild<QComboBox*>("cmbCountry")->currentText(), p.expectedCountry) << p.country;
        EXPECT_EQ(f.findChild<QComboBox*>("cmbCity")->currentText(), p.expectedCity) << p.city;
        EXPECT_EQ(f.findChild<QComboBox*>("cmbSex")->currentText(), "F");
        EXPECT_EQ(f.findChild<QDateEdit*>("cmbDate")->date(), QDate(1975, 3, 9));
        // Once a request is set, the Insert button is shown.
        EXPECT_TRUE(f.findChild<QPushButton*>("btnInsert")->isVisibleTo(&f));
    }
}

// The full archive as a person uses it at 840 x 640: the birth place picked
// from the drop-down by typing its name or by typing into the closed field,
// the names typed, Calculate clicked. The lists offered are the
// archive's rows as its own query gives them: sorted without case, then by
// province, a name shared by two provinces shown with its province.
TEST(CalculatorOnTheFullArchive, ListsEveryPlaceAndComputesFromWhatIsTyped)
{
    auto model = CreateArchiveModel();
    // QV_PROGRAM_DIR points at the archive built with the program, not at the small fixture
    // archive.
    auto built = orm::Database::open(QStringLiteral(QV_PROGRAM_DIR "/archive.db"), *model, {});
    ASSERT_NE(built, nullptr);
    struct Entry {
        QString name, province, code;
    };
    std::vector<Entry> expected;
    const auto rows = built->query("SELECT comune, provincia, codice_catastale FROM Comuni");
    ASSERT_TRUE(rows.has_value());
    for (int r = 0; r < rows->rowCount(); ++r)
        expected.push_back({rows->text(r, 0), rows->text(r, 1), rows->text(r, 2)});
    // The stable sort by case-insensitive name, then by province, gives the order the municipality
    // box must show.
    std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
        const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.province < b.province;
    });
    // The bound check lets the caller pass i + 1 at the last index, which then counts as "not the
    // same name".
    const auto sameName = [&](size_t i, size_t j) {
        return j < expected.size() && QString::compare(expected[i].name, expected[j].name, Qt::CaseInsensitive) == 0;
    };
    // ITALIA is expected in addition to the table rows, since the form adds it itself.
    QStringList expectedStates{"ITALIA"};
    const auto states = built->query("SELECT paese FROM Paesi_Esteri");
    ASSERT_TRUE(states.has_value());
    for (int r = 0; r < states->rowCount(); ++r)
        expectedStates << states->text(r, 0);
    std::sort(expectedStates.begin(), expectedStates.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });

    struct Pick {
        const char* how;
        bool dropDown;  // opened with a click first, or keys typed into the closed field
        const char* typed;
        const char* shown;
        const char* code;
    };
    // Typing "FORLI" into the open list lands on "FORLI'" by prefix. "ROMA" is typed straight into
    // the closed box.
    const Pick picks[] = {
        {"drop-down", true, "FORLI", "FORLI'", "RSSMRA80A01D704D"},
        {"closed field", false, "ROMA", "ROMA", "RSSMRA80A01H501U"},
    };
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.how);
        TFiscalCodeForm form(built.get());
        form.resize(840, 640);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto* city = form.findChild<QComboBox*>("cmbCity");
        auto* country = form.findChild<QComboBox*>("cmbCountry");
        if (p.dropDown) {
            QTest::mouseClick(city, Qt::LeftButton);
            ASSERT_TRUE(city->view()->isVisible());
            QTest::keyClicks(city->view(), QString::fromLatin1(p.typed));
            // Return must both accept the entry and close the pop-up list.
            QTest::keyClick(city->view(), Qt::Key_Return);
            EXPECT_FALSE(city->view()->isVisible());
        } else {
            city->setFocus();
            QTest::keyClicks(city, QString::fromLatin1(p.typed));
        }
        EXPECT_EQ(city->currentText(), p.shown);

        // Every entry is compared in order, including its code held as item data, with the
        // province appended only when a neighbour shares the name.
        ASSERT_EQ(size_t(city->count()), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Entry& e = expected[i];
            // The list is sorted by name, so a shared name always has its twin right before or
            // right after it.
            const bool shared = sameName(i, i + 1) || (i > 0 && sameName(i - 1, i));
            ASSERT_EQ(city->itemText(int(i)), shared ? e.name + " (" + e.province + ")" : e.name) << i;
            ASSERT_EQ(city->itemData(int(i)).toString(), e.code) << i;
        }
        QStringList offered;
        for (int i = 0; i < country->count(); ++i)
            offered << country->itemText(i);
        EXPECT_EQ(offered, expectedStates);

        for (const auto& [field, text] : {std::pair{"edtLastName", "Rossi"}, std::pair{"edtFirstName", "Mario"}}) {
            auto* edit = form.findChild<QLineEdit*>(field);
            // Each edit is clicked first so the typed keys go to it, as they would for a user.
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClicks(edit, text);
        }
        form.findChild<QDateEdit*>("cmbDate")->setDate(QDate(1980, 1, 1));
        QTest::mouseClick(form.findChild<QPushButton*>("btnCalculate"), Qt::LeftButton);
        EXPECT_EQ(form.FiscalCode(), QString::fromLatin1(p.code));
    }
}

TEST_F(Calculator, RunAnswersTheCodeOnlyToAnEditorThatInserts)
{
    TFiscalCodeRequest request;
    request.firstName = "Mario";
    request.lastName = "Rossi";
    request.sex = "M";
    request.birthCountry = "ITALIA";
    request.birthCity = "Roma";
    request.birthDate = QDate(1980, 1, 1);
    // The runner replaces the modal loop: it clicks Calculate, then the given button, and answers
    // the dialog's result.
    const auto press = [](const char* button) {
        return [button](QDialog& d) {
            d.findChild<QPushButton*>("btnCalculate")->click();
            d.findChild<QPushButton*>(button)->click();
            return d.result();
        };
    };
    // Only Insert hands the code back. Cancel gives nullopt even though a code was computed.
    EXPECT_EQ(RunFiscalCode(archive.get(), &request, press("btnInsert")), std::optional<QString>("RSSMRA80A01H501U"));
    EXPECT_EQ(RunFiscalCode(archive.get(), &request, press("btnCancel")), std::nullopt);
    bool insertShown = true;
    // With a null request the Insert button is hidden. The answer Accepted is ignored here, since
    // only the visibility is checked.
    RunFiscalCode(archive.get(), nullptr, [&](QDialog& d) {
        insertShown = d.findChild<QPushButton*>("btnInsert")->isVisibleTo(&d);
        return int(QDialog::Accepted);
    });
    EXPECT_FALSE(insertShown);
}

// ---------------------------------------------------------------------------
// In the main window and the contact editor

class FiscalCodeInTheWindow : public windowtest::InTheWindow {
protected:
    void SetUp() override
    {
        // The archive file is written before the base set-up, so it exists when the window is
        // built.
        makeArchive(dir.file("archive.db"));
        InTheWindow::SetUp();
        // Installs the mnuFiscalCode action triggered in the first test below.
        InstallFiscalCode(*window);
    }
};

TEST_F(FiscalCodeInTheWindow, ToolsFiscalCodeOpensTheCalculatorWithoutInsert)
{
    ASSERT_NE(window->ArchiveClient(), nullptr);
    QString result;
    bool insertShown = true;
    // inModal runs in place of the modal dialog loop, so the code can be read while the form is
    // still alive.
    inModal = [&](QDialog& d) {
        auto* form = qobject_cast<TFiscalCodeForm*>(&d);
        ASSERT_NE(form, nullptr);
        insertShown = form->findChild<QPushButton*>("btnInsert")->isVisible();
        form->findChild<QLineEdit*>("edtLastName")->setText("Rossi");
        form->findChild<QLineEdit*>("edtFirstName")->setText("Mario");
        form->findChild<QDateEdit*>("cmbDate")->setDate(QDate(1980, 1, 1));
        auto* city = form->findChild<QComboBox*>("cmbCity");
        city->setCurrentIndex(city->findText("ROMA"));
        form->findChild<QPushButton*>("btnCalculate")->click();
        result = form->FiscalCode();
    };
    window->findChild<QAction*>("mnuFiscalCode")->trigger();
    EXPECT_EQ(result, "RSSMRA80A01H501U");
    EXPECT_FALSE(insertShown);
}

TEST_F(FiscalCodeInTheWindow, TheContactEditorInsertsTheCode)
{
    TContactFormContext context;
    // The hooks connect the editor to the window, so its fiscal-code button opens the calculator
    // through inModal.
    SetContactEditorHooks(context, *window);
    TContactForm editor(context);
    // The preset reads the second-to-last letter: "Maria" is taken for a man.
    editor.findChild<QLineEdit*>("insItemPrivateFirstName")->setText("Maria");
    editor.findChild<QLineEdit*>("insItemPrivateLastName")->setText("Rossi");
    editor.findChild<QLineEdit*>("insItemPrivateBirthCity")->setText("Roma");
    editor.findChild<QComboBox*>("insItemPrivateBirthCountry")->setCurrentText("Italia");
    editor.SetItemDate("insItemPrivateBirthDate", QDate(1980, 1, 1));
    inModal = [](QDialog& d) {
        auto* form = qobject_cast<TFiscalCodeForm*>(&d);
        ASSERT_NE(form, nullptr);
        // The preset first shows "M" for "Maria". Switching to F moves the day from 01 to 41 in
        // the inserted code.
        EXPECT_EQ(form->findChild<QComboBox*>("cmbSex")->currentText(), "M");
        form->findChild<QComboBox*>("cmbSex")->setCurrentText("F");
        form->findChild<QPushButton*>("btnCalculate")->click();
        form->findChild<QPushButton*>("btnInsert")->click();
    };
    editor.insItemPersonalDataFiscalCodeButtonClick();
    EXPECT_EQ(editor.findChild<QLineEdit*>("insItemPersonalDataFiscalCode")->text(), "RSSMRA80A41H501Y");
    // Inserting must not raise any message box.
    EXPECT_TRUE(prompter.shown().isEmpty());
}

// ---------------------------------------------------------------------------
// The shipped reference data

struct SeedRows {
    QList<QStringList> municipalities;  // name, province, code
    QList<QStringList> states;          // name, code
};

SeedRows readSeed()
{
    SeedRows seed;
    QFile f(QStringLiteral(QV_SOURCE_DIR "/resources/archive-seed.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    QString table;
    QStringList columns;
    // The file holds "[Table]" headers, each followed by one tab-separated row of column names and
    // then data rows. Blank lines and lines starting with '#' are skipped.
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Drops the brackets, so "[Comuni]" gives "Comuni".
            table = line.mid(1, line.size() - 2);
            columns.clear();
            continue;
        }
        const QStringList cells = line.split('\t');
        // The first row after a header names the columns, so the data rows may list them in any
        // order.
        if (columns.isEmpty()) {
            columns = cells;
            continue;
        }
        // A column absent from the header gives index -1, and value() then returns an empty string
        // instead of failing.
        const auto cell = [&](const char* column) { return cells.value(int(columns.indexOf(column))); };
        // Rows of any other table are read and ignored.
        if (table == "Comuni")
            seed.municipalities << QStringList{cell("comune"), cell("provincia"), cell("codice_catastale")};
        else if (table == "Paesi_Esteri")
            seed.states << QStringList{cell("paese"), cell("codice_catastale")};
    }
    return seed;
}

TEST(ReferenceData, TheSeedsRowsAreWellFormedAndTheBuiltArchiveHoldsThem)
{
    const SeedRows seed = readSeed();
    ASSERT_FALSE(seed.municipalities.isEmpty());
    ASSERT_FALSE(seed.states.isEmpty());
    const QRegularExpression code("^[A-Z][0-9]{3}$");
    const QRegularExpression province("^[A-Z]{2}$");
    QSet<QString> places;
    bool rome = false;
    for (const QStringList& m : seed.municipalities) {
        EXPECT_TRUE(code.match(m[2]).hasMatch()) << m.join(' ').toStdString();
        EXPECT_TRUE(province.match(m[1]).hasMatch()) << m.join(' ').toStdString();
        EXPECT_NE(m[1], "EE");
        // The key is the upper-cased name plus the province, so one name may appear in several
        // provinces but only once in each.
        EXPECT_FALSE(places.contains(m[0].toUpper() + '/' + m[1])) << m.join(' ').toStdString();
        places.insert(m[0].toUpper() + '/' + m[1]);
        rome = rome || (m[0].toUpper() == "ROMA" && m[1] == "RM" && m[2] == "H501");
    }
    EXPECT_TRUE(rome);
    QSet<QString> states;
    for (const QStringList& s : seed.states) {
        EXPECT_TRUE(QRegularExpression("^Z[0-9]{3}$").match(s[1]).hasMatch()) << s.join(' ').toStdString();
        // ITALIA must not be a seed state, because the form adds it to the list itself.
        EXPECT_NE(s[0], "ITALIA");
        EXPECT_FALSE(states.contains(s[0])) << s[0].toStdString();
        states.insert(s[0]);
    }

    auto model = CreateArchiveModel();
    auto built = orm::Database::open(QStringLiteral(QV_PROGRAM_DIR "/archive.db"), *model, {});
    ASSERT_NE(built, nullptr);
    const auto counts = built->query("SELECT (SELECT COUNT(*) FROM Comuni), (SELECT COUNT(*) FROM Paesi_Esteri)");
    ASSERT_TRUE(counts.has_value());
    // The built archive must hold exactly as many rows as the seed lists, table by table.
    EXPECT_EQ(counts->int64(0, 0), seed.municipalities.size());
    EXPECT_EQ(counts->int64(0, 1), seed.states.size());
}

}  // namespace

namespace {

// The full lists, read from the built archive: every current municipality and
// every foreign state, with the names as the fiscal code's authorities write
// them (upper case, a final accent as an apostrophe) and compared exactly.
TEST(ReferenceData, TheBuiltArchiveHoldsEveryCurrentPlaceWithItsOwnCode)
{
    auto model = CreateArchiveModel();
    auto built = orm::Database::open(QStringLiteral(QV_PROGRAM_DIR "/archive.db"), *model, {});
    ASSERT_NE(built, nullptr);
    const auto counts = built->query("SELECT (SELECT COUNT(*) FROM Comuni), (SELECT COUNT(*) FROM Paesi_Esteri)");
    ASSERT_TRUE(counts.has_value());
    // These are lower bounds only, so added places do not break the test.
    EXPECT_GE(counts->int64(0, 0), 7800);
    EXPECT_GE(counts->int64(0, 1), 300);

    struct Place {
        const char* code;
        const char* name;
        const char* province;  // nullptr for a foreign state
    };
    const Place places[] = {
        {"H501", "ROMA", "RM"},
        {"A074", "AGLIE'", "TO"},
        {"D704", "FORLI'", "FC"},
        {"C337", "CASTRO", "BG"},
        {"M261", "CASTRO", "LE"},
        {"Z110", "FRANCIA", nullptr},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.code);
        // The state query selects a constant '' as its second column, so one comparison serves
        // both kinds of place.
        const auto rows = p.province
            ? built->query("SELECT comune, provincia FROM Comuni WHERE codice_catastale = ?", {QString(p.code)})
            : built->query("SELECT paese, '' FROM Paesi_Esteri WHERE codice_catastale = ?", {QString(p.code)});
        ASSERT_TRUE(rows.has_value());
        // Each code must map to exactly one row.
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_EQ(rows->text(0, 0), QString::fromUtf8(p.name));
        EXPECT_EQ(rows->text(0, 1), QString::fromUtf8(p.province ? p.province : ""));
    }
}

}  // namespace
