// The contact editor: every column through its items and back, the full
// name and the fiscal-code preset, the document picture, the save in one
// transaction with the window kept open when it fails, the settings file's
// defaults, the projects list, the note and picture files, and both
// windows' texts in the shipped languages.

#include "users/settingsfile.h"
#include "platform/i18n/languagefile.h"
#include "platform/i18n/languagemanager.h"
#include "contacts/contactformlogic.h"
#include "tests/contacts/test_contacts_support.h"
#include "tests/support/windowsupport.h"

#include <QBuffer>
#include <QCompleter>
#include <QSet>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace contactstest {
namespace {

using namespace qvcontacts;

// Builds a solid-colour test image of the given size; the fill carries no meaning, it only makes
// the picture non-null, and RGB32 has no alpha channel for the JPEG encoder to drop.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x80, 0xC0));
    return image;
}

// Reads only the declared size of encoded bytes, and also fails the test when the bytes are not
// recognised as JPEG, so callers check format and dimensions in one call.
QSize jpegSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    return reader.size();
}

// Fixture that opens contact forms on the test database and records what the form asks of its
// host: access checks, reloads, and the optional helpers that individual tests script.
class ContactFormTest : public ContactsDatabase {
protected:
    // Builds a fresh context on every call; the std::function members are copied into it here, so
    // a test must assign fiscalCode, tagString, readVariable, showProject or askPrinter before
    // calling open() for that form to see them. An id of -1 opens a new contact.
    std::unique_ptr<TContactForm> open(qint64 id)
    {
        TContactFormContext context;
        context.client = own.get();
        // Each access check is logged with its code and answered with the current value of
        // granted, so a test can deny permission by flipping that field before pressing OK.
        context.checkAccess = [this](int code) {
            gateCodes << code;
            return granted;
        };
        // Only the force flag is logged; the number of entries tells how many times the contacts
        // page would have been reloaded.
        context.reloadContacts = [this](bool force) { reloads << force; };
        context.readVariable = readVariable;
        context.fiscalCode = fiscalCode;
        context.tagString = tagString;
        context.showProject = showProject;
        context.askPrinter = askPrinter;
        auto form = std::make_unique<TContactForm>(std::move(context));
        form->ContactID = id;
        form->show();
        return form;
    }

    template <class T = QWidget>
    static T* item(TContactForm& form, const QString& name)
    {
        // Looks a control up by object name; a missing name is reported with that name so the
        // failure points at the control.
        T* w = form.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    static QLineEdit* line(TContactForm& form, const char* name) { return item<QLineEdit>(form, name); }

    // Every column of the contact, field by field, as stored now.
    QVariantMap stored(qint64 id)
    {
        // Loads both the plain columns and the blobs, so the Document picture bytes take part in
        // before/after comparisons.
        TSQLContacts c;
        EXPECT_TRUE(db->retrieve(id, c));
        EXPECT_TRUE(db->retrieveBlobs(c));
        QVariantMap m;
        const orm::TableInfo& t = TSQLContacts::info();
        // Keys the map by column name, so two snapshots can be compared as whole rows or column by
        // column.
        for (int i = 0; i < t.fieldCount(); ++i)
            m.insert(t.field(i).name, c.value(i));
        return m;
    }

    // Supplies scripted answers to message boxes and file dialogs and records what was shown;
    // tests clear it between cases.
    qvtest::ScriptedPrompter prompter;
    // Returned by the checkAccess callback; true unless a case sets it to false.
    bool granted = true;
    QList<int> gateCodes;
    QList<bool> reloads;
    std::function<QString(const QString&, const QString&)> readVariable;
    std::function<std::optional<QString>(const TFiscalCodeRequest&)> fiscalCode;
    std::function<std::optional<QString>(const QString&)> tagString;
    std::function<bool(qint64)> showProject;
    std::function<bool(QPrinter&)> askPrinter;
};

// Every item holds one column, and none is held twice.
TEST(ContactItems, CoverEveryColumnButTheOnesHandledApart)
{
    // Collects the column and control names of every item so that duplicates can be detected by
    // size.
    QStringList columns, controls;
    for (const TContactItem& i : ContactItems()) {
        columns << QString::fromLatin1(i.column);
        controls << QString::fromLatin1(i.control);
    }
    columns.removeDuplicates();
    controls.removeDuplicates();
    // After removeDuplicates, an unchanged size proves that no column, and below no control,
    // appears in two items.
    EXPECT_EQ(columns.size(), qsizetype(ContactItems().size()));
    EXPECT_EQ(controls.size(), qsizetype(ContactItems().size()));
    const orm::TableInfo& t = TSQLContacts::info();
    // Columns written by dedicated code instead of by an item: timestamps, the category index, the
    // note, the picture and the full name.
    const QStringList apart = {"RecordCreated", "RecordModified", "Role", "Note", "Document", "FullName"};
    ASSERT_EQ(t.fieldCount(), 47);
    for (int i = 0; i < t.fieldCount(); ++i) {
        const QString name = t.field(i).name;
        // The comparison acts as an exclusive or: each of the 47 columns must be either in an item
        // or in the apart list, never both and never neither.
        EXPECT_NE(columns.contains(name), apart.contains(name)) << name.toStdString();
    }
}

// All 47 columns of an existing contact through the items and back: texts
// outside ASCII, empty dates and dates with a time of day, the picture's
// bytes kept as they were read.
TEST_F(ContactFormTest, EveryColumnRoundTripsThroughTheItems)
{
    struct Case {
        const char* what;
        const char* birth;
        const char* expiry;
    };
    // One case leaves both dates empty, the other gives them a time of day, so both the empty and
    // the time-bearing stored forms must survive a save unchanged.
    const Case cases[] = {
        {"empty dates", "", ""},
        {"dates with a time of day", "1980-05-04T10:30:00", "2031-12-31T00:00:00"},
    };
    // The picture is stored already encoded, so the round trip can check that its bytes are
    // written back exactly as read.
    QByteArray jpeg = EncodeDocumentPicture(picture(40, 30));
    ASSERT_FALSE(jpeg.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSQLContacts contact;
        const orm::TableInfo& t = TSQLContacts::info();
        // Every text column gets its own name plus characters outside ASCII, so a value moved to
        // the wrong column or mangled by an encoding shows up in the comparison below.
        for (int i = 0; i < t.fieldCount(); ++i)
            if (t.field(i).kind == orm::FieldKind::RawUTF8)
                contact.setValue(i, QStringLiteral("%1 · àèìòù ß € ñ «日本» Ω").arg(t.field(i).name));
        contact.Role = 3;
        contact.PrivateBirthDate = QString::fromLatin1(c.birth);
        contact.DocumentExpiry = QString::fromLatin1(c.expiry);
        contact.Note = QStringLiteral("prima riga — è\nseconda riga\n\nquarta «riga»");
        contact.Document = jpeg;
        const qint64 id = db->add(contact, true);
        ASSERT_GT(id, 0);
        // Snapshot of the full row before the form touches it.
        const QVariantMap before = stored(id);

        auto form = open(id);
        EXPECT_EQ(line(*form, "insItemPrivateCity")->text(), contact.PrivateCity);
        EXPECT_EQ(item<QComboBox>(*form, "insItemWorkCountry")->currentText(), contact.WorkCountry);
        EXPECT_EQ(item<QComboBox>(*form, "insItemCategory")->currentIndex(), 3);
        EXPECT_EQ(form->DocumentPicture().size(), QSize(40, 30));
        // An existing contact with a stored full name opens with that name fixed, so the save
        // below must keep it unchanged.
        EXPECT_TRUE(form->FullNameFixed());
        ASSERT_TRUE(form->btnOKClick());
        EXPECT_EQ(form->result(), int(QDialog::Accepted));
        EXPECT_EQ(form->SavedFullName, contact.FullName);
        EXPECT_EQ(form->ContactID, id);

        QVariantMap after = stored(id);
        // RecordModified may move forward with the save, so it is taken out of the new row and
        // removed from the expected one; every other column, RecordCreated and the picture bytes
        // included, must match exactly.
        EXPECT_GE(after.take("RecordModified").toLongLong(), before.value("RecordModified").toLongLong());
        QVariantMap expected = before;
        expected.remove("RecordModified");
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST_F(ContactFormTest, ANewContactIsWrittenFromTheItemsWithItsPicture)
{
    auto form = open(-1);
    // A new contact opens on the personal page with category index 1 and the expiry date preset,
    // while the birth date starts empty.
    EXPECT_EQ(form->findChild<QTabWidget*>("pcContact")->currentWidget()->objectName(), "pagPersonal");
    EXPECT_EQ(item<QComboBox>(*form, "insItemCategory")->currentIndex(), 1);
    EXPECT_EQ(form->ItemDate("insItemDocumentExpiry"), QDate(2011, 1, 13));
    EXPECT_FALSE(form->ItemDate("insItemPrivateBirthDate").isValid());
    for (const TContactItem& i : ContactItems()) {
        const QString control = QString::fromLatin1(i.control);
        // Dates are skipped here and set through SetItemDate, since they have no text to type.
        if (i.kind == TContactItemKind::Date)
            continue;
        const QString value = QString::fromLatin1(i.column) + QStringLiteral(" ÄÖÜ ✓");
        // A line edit whose parent is a combo box is that combo's own editor, so those controls
        // are filled through setCurrentText instead.
        if (auto* l = form->findChild<QLineEdit*>(control); l && !qobject_cast<QComboBox*>(l->parentWidget()))
            l->setText(value);
        else
            item<QComboBox>(*form, control)->setCurrentText(value);
    }
    form->SetItemDate("insItemPrivateBirthDate", QDate(1975, 2, 28));
    item<QComboBox>(*form, "insItemCategory")->setCurrentIndex(5);
    item<QPlainTextEdit>(*form, "memNote")->setPlainText("nota\nè");
    line(*form, "insItemFullName")->setText("Nome Completo");
    form->SetDocumentPicture(picture(3000, 1000));
    const qint64 before = count("Contacts");
    ASSERT_TRUE(form->btnOKClick());
    EXPECT_EQ(count("Contacts"), before + 1);
    ASSERT_GT(form->ContactID, 0);
    // One successful save of a new contact asks for a single forced reload and one access check
    // with code 31.
    EXPECT_EQ(reloads, QList<bool>{true});
    EXPECT_EQ(gateCodes, QList<int>{31});

    const QVariantMap row = stored(form->ContactID);
    for (const TContactItem& i : ContactItems()) {
        if (i.kind == TContactItemKind::Date)
            continue;
        EXPECT_EQ(row.value(i.column).toString(), QString::fromLatin1(i.column) + QStringLiteral(" ÄÖÜ ✓")) << i.column;
    }
    // A date set on the form is stored as an ISO date with a midnight time.
    EXPECT_EQ(row.value("PrivateBirthDate").toString(), "1975-02-28T00:00:00");
    EXPECT_EQ(row.value("DocumentExpiry").toString(), "2011-01-13T00:00:00");
    EXPECT_EQ(row.value("Role").toInt(), 5);
    EXPECT_EQ(row.value("Note").toString(), "nota\nè");
    EXPECT_EQ(row.value("FullName").toString(), "Nome Completo");
    EXPECT_GT(row.value("RecordCreated").toLongLong(), 0);
    // The longest side is capped at 1500: 3000 by 1000 is halved to 1500 by 500, keeping the
    // aspect ratio.
    EXPECT_EQ(jpegSize(row.value("Document").toByteArray()), QSize(1500, 500));
}

TEST(ContactPicture, IsStoredAsAJpegOfAtMost1500Pixels)
{
    struct Case {
        QSize in;
        QSize out;
    };
    // Downscaling applies to whichever side is longer (1000 by 3000 gives 500 by 1500), while
    // pictures already within 1500, including exactly 1500 by 1500, keep their size.
    const Case cases[] = {
        {{3000, 1000}, {1500, 500}},
        {{1000, 3000}, {500, 1500}},
        {{800, 600}, {800, 600}},
        {{1500, 1500}, {1500, 1500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.width());
        const QByteArray bytes = EncodeDocumentPicture(picture(c.in.width(), c.in.height()));
        // The bytes must begin with the JPEG start-of-image marker.
        ASSERT_TRUE(bytes.startsWith("\xFF\xD8"));
        EXPECT_EQ(jpegSize(bytes), c.out);
    }
    // A null image encodes to no bytes, which is what an absent picture stores.
    EXPECT_TRUE(EncodeDocumentPicture(QImage()).isEmpty());
}

TEST(ContactFullName, FollowsTheNamesUnlessFixedOnAnExistingContact)
{
    struct Case {
        const char* current;
        bool fixed;
        qint64 id;
        const char *last, *first, *company;
        const char* expected;
    };
    // Last and first name are joined with a space; the company is used only when both names are
    // empty; with nothing to build from, the current text is kept. The fixed flag holds only for
    // an existing contact whose current name is not empty: with id -1, or with an empty current
    // name as in the last row, the names are followed.
    const Case cases[] = {
        {"", false, -1, "Rossi", "Anna", "", "Rossi Anna"},
        {"", false, -1, "", "", "ACME", "ACME"},
        {"", false, -1, "Rossi", "", "ACME", "Rossi"},
        {"", false, -1, "", "Anna", "ACME", "Anna"},
        {"kept", false, -1, "", "", "", "kept"},
        {"Typed", true, -1, "Rossi", "Anna", "", "Rossi Anna"},  // a new contact always follows
        {"Stored", true, 7, "Rossi", "Anna", "", "Stored"},
        {"Stored", false, 7, "Rossi", "Anna", "", "Rossi Anna"},
        {"", true, 7, "Rossi", "Anna", "", "Rossi Anna"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestFullName(c.current, c.fixed, c.id, c.last, c.first, c.company), QString(c.expected))
            << c.current << " " << c.id << " " << c.last << " " << c.first;
}

// The rule as the user meets it: keys on the pages of names, keys in the
// full name on the settings page.
TEST_F(ContactFormTest, TheFullNameFollowsKeysOnThePagesOfNames)
{
    auto form = open(-1);
    QLineEdit* fullName = line(*form, "insItemFullName");
    // With only the company typed, the full name shows the company.
    typeInto(line(*form, "insItemWorkCompany"), "ACME");
    EXPECT_EQ(fullName->text(), "ACME");
    typeInto(line(*form, "insItemPrivateLastName"), "Rossi");
    typeInto(line(*form, "insItemPrivateFirstName"), "Anna");
    // Once names are present they replace the company, as in the table above.
    EXPECT_EQ(fullName->text(), "Rossi Anna");
    typeInto(fullName, "Mine");
    EXPECT_TRUE(form->FullNameFixed());
    typeInto(line(*form, "insItemPrivateFirstName"), "Anna Maria");
    EXPECT_EQ(fullName->text(), "Rossi Anna Maria");

    const qint64 id = addContact("Verdi", "Luca", {}, 1, [](TSQLContacts& c) { c.FullName = "Dott. Verdi"; });
    auto existing = open(id);
    QLineEdit* stored = line(*existing, "insItemFullName");
    typeInto(line(*existing, "insItemPrivateLastName"), "Bianchi");
    // On an existing contact the stored full name stays put while the names change.
    EXPECT_EQ(stored->text(), "Dott. Verdi");
    // Clearing the full name removes the fixed state, so the next key in a name field rebuilds it.
    typeInto(stored, "");
    EXPECT_FALSE(existing->FullNameFixed());
    typeInto(line(*existing, "insItemPrivateLastName"), "Neri");
    EXPECT_EQ(stored->text(), "Neri Luca");
}

TEST_F(ContactFormTest, TheFiscalCodeCalculatorStartsWithTheSexOfTheFirstName)
{
    struct Case {
        const char* name;
        const char* sex;
    };
    // Upper and lower case give different presets (LUCAS versus Lucas, A versus a), and an empty
    // name gets M.
    const Case cases[] = {{"LUCAS", "F"}, {"Lucas", "M"}, {"Luca", "M"}, {"ANNA", "M"}, {"MARIAA", "F"},
                          {"A", "F"},     {"a", "M"},     {"", "M"},     {"GIÀA", "M"}};
    for (const Case& c : cases)
        EXPECT_EQ(FiscalCodeSexPreset(QString::fromUtf8(c.name)), QString(c.sex)) << c.name;

    std::optional<TFiscalCodeRequest> asked;
    // The stub records the request the form builds and hands back a code, which the form must then
    // write into the fiscal code field.
    fiscalCode = [&](const TFiscalCodeRequest& r) -> std::optional<QString> {
        asked = r;
        return QStringLiteral("RSSLCS80E04H501X");
    };
    auto form = open(-1);
    line(*form, "insItemPrivateFirstName")->setText("LUCAS");
    line(*form, "insItemPrivateLastName")->setText("Rossi");
    line(*form, "insItemPrivateBirthCity")->setText("Roma");
    item<QComboBox>(*form, "insItemPrivateBirthCountry")->setCurrentText("Italy");
    form->SetItemDate("insItemPrivateBirthDate", QDate(1980, 5, 4));
    item<QToolButton>(*form, "insItemPersonalDataFiscalCodeButton")->click();
    ASSERT_TRUE(asked);
    // The request starts with the preset for the typed first name and carries the other birth
    // details exactly as entered.
    EXPECT_EQ(asked->sex, "F");
    EXPECT_EQ(asked->firstName, "LUCAS");
    EXPECT_EQ(asked->lastName, "Rossi");
    EXPECT_EQ(asked->birthCity, "Roma");
    EXPECT_EQ(asked->birthCountry, "Italy");
    EXPECT_EQ(asked->birthDate, QDate(1980, 5, 4));
    EXPECT_EQ(line(*form, "insItemPersonalDataFiscalCode")->text(), "RSSLCS80E04H501X");

    // The tag string generator fills the variable it was opened from.
    tagString = [](const QString& text) -> std::optional<QString> { return text + "[City]"; };
    auto other = open(-1);
    line(*other, "insItemInvoiceVariable2")->setText("x ");
    item<QToolButton>(*other, "insItemInvoiceVariable2Button")->click();
    EXPECT_EQ(line(*other, "insItemInvoiceVariable2")->text(), "x [City]");
}

// A save that cannot be made keeps the window open with what was typed and
// leaves the database as it was; the same OK works once the cause is gone.
TEST_F(ContactFormTest, ASaveThatFailsKeepsTheWindowOpenAndTheDatabaseUnchanged)
{
    const qint64 existing = addContact("Verdi", "Luca");
    struct Case {
        const char* what;
        qint64 id;  // 0: a new contact
        bool granted;
        bool failingPicture;
        const char* fullName;
        QStringList messages;
    };
    // The connection message is what the user sees when the database rejects the write, here
    // forced by the trigger.
    const QString noConnection = MSG_DBNOTCONNECTION;
    // The failing-picture cases cover a new and an existing contact; the other two fail before any
    // write, one with a message and one, the denied permission, silently.
    const Case cases[] = {
        {"new contact, picture write fails", 0, true, true, "Rossi Anna", {noConnection}},
        {"existing contact, picture write fails", existing, true, true, "Verdi Luca", {noConnection}},
        {"empty full name", 0, true, false, "", {"Enter the full name of the contact."}},
        {"no permission", 0, false, false, "Rossi Anna", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The trigger aborts any update of the Document column, so the save fails only when the
        // picture is written, after the other columns.
        if (c.failingPicture)
            ASSERT_TRUE(db->execute("CREATE TRIGGER no_pictures BEFORE UPDATE OF Document ON Contacts "
                                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        granted = c.granted;
        reloads.clear();
        prompter.clear();
        const qint64 contacts = count("Contacts");
        // A new contact has no row yet, so only existing ones are snapshotted.
        const QVariantMap before = c.id ? stored(c.id) : QVariantMap();

        auto form = open(c.id ? c.id : -1);
        line(*form, "insItemPrivateLastName")->setText("Typed");
        line(*form, "insItemFullName")->setText(c.fullName);
        form->SetDocumentPicture(picture(20, 20));
        // Each failing case must return false, keep the window open and not accepted, and keep
        // what was typed.
        EXPECT_FALSE(form->btnOKClick());
        EXPECT_TRUE(form->isVisible());
        EXPECT_NE(form->result(), int(QDialog::Accepted));
        EXPECT_EQ(messageTexts(prompter), c.messages);
        EXPECT_EQ(line(*form, "insItemPrivateLastName")->text(), "Typed");
        // A new contact that failed to save keeps id -1, so the later OK inserts a row instead of
        // updating one.
        EXPECT_EQ(form->ContactID, c.id ? c.id : -1);
        EXPECT_TRUE(form->SavedFullName.isEmpty());
        EXPECT_TRUE(reloads.isEmpty());
        // Even when the insert itself passed and only the picture update failed, the contact count
        // is unchanged, so the row written before the failure is undone with it.
        EXPECT_EQ(count("Contacts"), contacts);
        if (c.id)
            EXPECT_EQ(stored(c.id), before);
        // An empty full name moves the user to the settings page, where that field lives.
        if (!*c.fullName)
            EXPECT_EQ(form->findChild<QTabWidget*>("pcContact")->currentWidget()->objectName(), "pagSettings");

        // The cause gone, the same window saves.
        if (c.failingPicture)
            ASSERT_TRUE(db->execute("DROP TRIGGER no_pictures"));
        granted = true;
        if (!*c.fullName)
            line(*form, "insItemFullName")->setText("Now Named");
        // The same window, without reopening, now saves and closes; a new contact gains exactly
        // one row and a positive id.
        ASSERT_TRUE(form->btnOKClick());
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(count("Contacts"), contacts + (c.id ? 0 : 1));
        EXPECT_GT(form->ContactID, 0);
        EXPECT_EQ(stored(form->ContactID).value("PrivateLastName").toString(), "Typed");
        EXPECT_FALSE(form->SavedFullName.isEmpty());
        // The picture set before the failure is still held by the form and reaches the database.
        EXPECT_FALSE(stored(form->ContactID).value("Document").toByteArray().isEmpty());
    }
}

TEST_F(ContactFormTest, FromAProjectASaveDoesNotReloadTheContactsPage)
{
    for (bool fromProject : {false, true}) {
        SCOPED_TRACE(fromProject);
        reloads.clear();
        auto form = open(-1);
        // Set after open() but before OK; a form opened from a project saves without asking the
        // contacts page to reload.
        form->FromProject = fromProject;
        line(*form, "insItemFullName")->setText("Cliente Nuovo");
        ASSERT_TRUE(form->btnOKClick());
        EXPECT_EQ(reloads.size(), fromProject ? 0 : 1);
        if (!reloads.isEmpty())
            EXPECT_TRUE(reloads[0]);  // forced
        EXPECT_EQ(form->SavedFullName, "Cliente Nuovo");
    }
}

TEST_F(ContactFormTest, ANewContactTakesItsInvoiceVariablesFromTheSettingsFile)
{
    const QString ini = dir.file("quorvel.ini");
    // Reads the Variables section of the settings file, passing the form's fallback through, so
    // the file decides the presets.
    readVariable = [&](const QString& key, const QString& fallback) {
        return TSettingsFile(ini).ReadString("Variables", key, fallback);
    };
    struct Case {
        const char* what;
        QByteArray file;
        QStringList variables;
    };
    // Without a file, variable 1 gets the built-in default and 2 and 3 are empty; with a file,
    // Contact1 replaces the default and a missing Contact2 falls back to empty.
    const Case cases[] = {
        {"no settings file", {}, {DefaultContactVariable(1), "", ""}},
        {"keys of the file", "[Variables]\nContact1=[FullName]\nContact3=[WorkVATID][/n]x\n",
         {"[FullName]", "", "[WorkVATID][/n]x"}},
    };
    EXPECT_EQ(DefaultContactVariable(1),
              "[PrivateFirstName] [PrivateLastName] - F.C. [PrivateFiscalCode] - VAT-ID [WorkVATID][/n]        "
              "[PrivateAddress] - [PrivatePostalCode] [PrivateCity] ([PrivateProvince])");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is removed before each case so that a previous case's file cannot leak in.
        QFile::remove(ini);
        if (!c.file.isEmpty())
            ASSERT_TRUE(qvtest::writeFile(ini, c.file));
        auto form = open(-1);
        EXPECT_EQ((QStringList{line(*form, "insItemInvoiceVariable1")->text(),
                               line(*form, "insItemInvoiceVariable2")->text(),
                               line(*form, "insItemInvoiceVariable3")->text()}),
                  c.variables);
    }
    // An existing contact shows its own.
    const qint64 id = addContact("Rossi", "Anna", {}, 1, [](TSQLContacts& c) { c.Variable1 = "own"; });
    auto form = open(id);
    EXPECT_EQ(line(*form, "insItemInvoiceVariable1")->text(), "own");
    // An existing contact keeps its own variables, including the empty ones, instead of the
    // settings file's presets.
    EXPECT_EQ(line(*form, "insItemInvoiceVariable2")->text(), "");
}

TEST_F(ContactFormTest, TheProjectsListShowsTheContactsProjectsAndOpensOne)
{
    const qint64 id = addContact("Rossi", "Anna");
    const qint64 other = addContact("Verdi", "Luca");
    const qint64 zeta = addProject("Zeta works", 2), alpha = addProject("Alpha survey", 1);
    // One project linked to nobody and one linked to another contact must both stay out of this
    // contact's list.
    addProject("Not hers", 3);
    for (qint64 project : {zeta, alpha}) {
        TSQLProjectsCustomers pc;
        pc.IDProject = qint32(project);
        pc.IDCustomer = qint32(id);
        ASSERT_GT(db->add(pc), 0);
    }
    TSQLProjectsCustomers pc;
    pc.IDProject = qint32(addProject("His", 0));
    pc.IDCustomer = qint32(other);
    ASSERT_GT(db->add(pc), 0);

    QList<qint64> shown;
    bool found = true;
    showProject = [&](qint64 project) {
        shown << project;
        return found;
    };
    struct Case {
        const char* what;
        MessageButton answer;
        bool found;
        QStringList messages;
        bool closed;
    };
    const Case cases[] = {
        {"No", MessageButton::No, true, {MSG_OPENITEM}, false},
        {"Yes, not on the projects page", MessageButton::Yes, false, {MSG_OPENITEM, MSG_ITEMNOTFOUND}, false},
        {"Yes", MessageButton::Yes, true, {MSG_OPENITEM}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = open(id);
        TListGridModel& grid = form->ProjectsGrid();
        // Only the two linked projects are listed, ordered by title, so Alpha comes first even
        // though it was added after Zeta.
        ASSERT_EQ(grid.rowCount(), 2);
        EXPECT_EQ(grid.text(0, 3), "Alpha survey");
        EXPECT_EQ(grid.text(1, 3), "Zeta works");
        EXPECT_EQ(grid.rowId(0), alpha);
        EXPECT_EQ((QList<int>{grid.picture(0), grid.picture(1)}), (QList<int>{1, 2}));
        shown.clear();
        prompter.clear();
        found = c.found;
        prompter.answerMessage(c.answer);
        form->ProjectsList().selectRow(0);
        // A double click on a row asks whether to open the item; only a Yes calls showProject with
        // that row's project id.
        Q_EMIT form->ProjectsList().view()->doubleClicked(grid.index(0, 3));
        EXPECT_EQ(messageTexts(prompter), c.messages);
        // When showProject reports false, the form shows the not-found message and stays open;
        // when it reports true, the form closes.
        EXPECT_EQ(shown, c.answer == MessageButton::Yes ? QList<qint64>{alpha} : QList<qint64>{});
        EXPECT_EQ(form->isVisible(), !c.closed);
        // Closing the form this way saves nothing: the contact count stays at the two added above.
        EXPECT_EQ(count("Contacts"), 2);
    }
}

TEST_F(ContactFormTest, TheNoteIsReadFromAndWrittenToTextFiles)
{
    auto form = open(-1);
    auto* note = item<QPlainTextEdit>(*form, "memNote");
    const QString in = dir.file("in.txt"), out = dir.file("out.txt");
    ASSERT_TRUE(qvtest::writeFile(in, QByteArray("caff\xE8 corretto\r\nriga due\r\n")));  // Windows-1252
    prompter.answerFile(in);
    item<QPushButton>(*form, "btnNoteLoad")->click();
    // Loading decodes the file, turns CRLF into LF and drops the final line break.
    EXPECT_EQ(note->toPlainText(), "caffè corretto\nriga due");
    const auto asked = prompter.shownOf(What::OpenFile);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, "Carica testo");
    EXPECT_EQ(asked[0].filter, "File di testo TXT (*.txt)");

    prompter.answerFile(out);
    item<QPushButton>(*form, "btnNoteExport")->click();
    // Export writes UTF-8 with LF line ends and adds a final line break again.
    EXPECT_EQ(qvtest::readFile(out), QByteArray("caff\xC3\xA8 corretto\nriga due\n"));
    EXPECT_EQ(prompter.shownOf(What::SaveFile)[0].caption, "Salva testo");

    // A path that cannot be read leaves the note as it was.
    prompter.answerFile(dir.file("missing.txt"));
    item<QPushButton>(*form, "btnNoteLoad")->click();
    EXPECT_EQ(note->toPlainText(), "caffè corretto\nriga due");
    item<QPushButton>(*form, "btnNoteRemove")->click();
    EXPECT_TRUE(note->toPlainText().isEmpty());
}

TEST_F(ContactFormTest, ThePictureIsLoadedExportedAsABitmapAndPrinted)
{
    auto form = open(-1);
    const QString png = dir.file("card.png");
    ASSERT_TRUE(picture(64, 40).save(png));
    prompter.answerFile(png);
    item<QPushButton>(*form, "btnDocumentLoad")->click();
    // A loaded picture keeps its full size in the form; only the stored copy is downscaled.
    EXPECT_EQ(form->DocumentPicture().size(), QSize(64, 40));
    EXPECT_EQ(prompter.shownOf(What::OpenFile)[0].caption, "Carica immagine");

    const QString notAPicture = dir.file("notes.txt");
    ASSERT_TRUE(qvtest::writeFile(notAPicture, "plain text"));
    prompter.answerFile(notAPicture);
    item<QPushButton>(*form, "btnDocumentLoad")->click();
    // A file that is not a picture gives one message, and the picture already loaded is kept.
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_TEXTEDITORNOIMAGE});
    EXPECT_EQ(form->DocumentPicture().size(), QSize(64, 40));

    struct Case {
        const char* what;
        QDate expiry;
        const char* chosen;
        MessageButton answer;
        const char* written;  // null: nothing written
        bool asked;
    };
    // Dates are relative to today so that the valid and expired cases keep holding whenever the
    // test runs.
    const QDate future = QDate::currentDate().addYears(1), past = QDate::currentDate().addDays(-1);
    // The .bmp extension is added unless the chosen name already ends in it, in any case:
    // scan4.png becomes scan4.png.bmp. Only an expiry date in the past triggers the question, and
    // a No skips the save dialog altogether.
    const Case cases[] = {
        {"valid, no extension", future, "scan", MessageButton::None, "scan.bmp", false},
        {"valid, upper-case extension", future, "scan2.BMP", MessageButton::None, "scan2.BMP", false},
        {"expired, No", past, "scan3", MessageButton::No, nullptr, true},
        {"expired, Yes", past, "scan4.png", MessageButton::Yes, "scan4.png.bmp", true},
        {"no expiry date", QDate(), "scan5", MessageButton::None, "scan5.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        form->SetItemDate("insItemDocumentExpiry", c.expiry);
        if (c.answer != MessageButton::None)
            prompter.answerMessage(c.answer);
        // A file answer is scripted only for cases that reach the save dialog.
        if (c.written)
            prompter.answerFile(dir.file(c.chosen));
        item<QPushButton>(*form, "btnDocumentExport")->click();
        EXPECT_EQ(messageTexts(prompter), c.asked ? QStringList{MSG_DOCUMENTEXPIRED} : QStringList{});
        if (c.written) {
            const QByteArray bytes = qvtest::readFile(dir.file(c.written));
            EXPECT_TRUE(bytes.startsWith("BM"));
            EXPECT_EQ(QImage::fromData(bytes).size(), QSize(64, 40));
        } else {
            EXPECT_TRUE(prompter.shownOf(What::SaveFile).isEmpty());
        }
    }

    // Printing, here to a PDF file in place of a printer.
    const QString pdf = dir.file("card.pdf");
    // The printer callback redirects output to a PDF file and returns true, meaning the user
    // accepted the print dialog.
    askPrinter = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    };
    auto printing = open(-1);
    printing->SetDocumentPicture(picture(64, 40));
    item<QPushButton>(*printing, "btnDocumentPrint")->click();
    EXPECT_TRUE(qvtest::readFile(pdf).startsWith("%PDF"));

    // Removing the picture empties it and shows the placeholder text in the image label.
    item<QPushButton>(*form, "btnDocumentRemove")->click();
    EXPECT_TRUE(form->DocumentPicture().isNull());
    EXPECT_EQ(item<QLabel>(*form, "imgDocument")->text(), "no document");
}

TEST(ContactPicture, PrintsCentredAtSeventyPixelsPerInch)
{
    struct Case {
        QSize page;
        int dpiX, dpiY;
        QSize picture;
        QRect expected;
    };
    // The picture is scaled by dpi over 70 on each axis and centred. Row one: 140/70 = 2, so 200
    // by 100 at ((1000-200)/2, (800-100)/2) = (400, 350). Row two: 140/70 and 70/70 give 200 by
    // 50, and 400.5 and 375.5 round to 401 and 376. Row three: 700·600/70 = 6000, which is wider
    // than the 4960 page, so x = (4960-6000)/2 = -520 and the rectangle is not clipped.
    const Case cases[] = {
        {{1000, 800}, 140, 140, {100, 50}, QRect(400, 350, 200, 100)},
        {{1001, 801}, 140, 70, {100, 50}, QRect(401, 376, 200, 50)},  // halves round away from zero
        {{4960, 7016}, 600, 600, {700, 350}, QRect(-520, 2008, 6000, 3000)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentPrintRect(c.page, c.dpiX, c.dpiY, c.picture), c.expected) << c.page.width();
}

TEST_F(ContactFormTest, CountryItemsSuggestNamesAndStartOnEntry113)
{
    const QStringList& names = CountryNames();
    ASSERT_EQ(names.size(), 249);
    EXPECT_EQ(names.first(), "Afghanistan");
    EXPECT_EQ(names[108], "Italy");
    EXPECT_EQ(names[112], "Jemen");
    EXPECT_EQ(names.last(), "Zimbabwe");
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(sorted, names);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 249);

    TContactFormContext context;
    // A form with an empty context is enough here, since only its country controls are examined.
    TContactForm form(context);
    auto* home = form.findChild<QComboBox*>("insItemPrivateCountry");
    auto* birth = form.findChild<QComboBox*>("insItemPrivateBirthCountry");
    ASSERT_TRUE(home && birth && home->completer() && birth->completer());
    // The completer offers all 249 names even though the drop-down itself starts empty.
    EXPECT_EQ(home->completer()->model()->rowCount(), 249);
    // As designed the drop-down lists are empty; a list a language file
    // fills with more than 113 entries starts on entry 113.
    birth->addItems(names);
    form.show();
    EXPECT_EQ(birth->currentText(), names[113]);
    EXPECT_EQ(home->currentText(), "");
}

// Every designed text of both windows is in the English file as designed,
// and both shipped languages translate the windows without a failure.
TEST(ContactWindows, TranslateInEveryShippedLanguage)
{
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    // Language files are read from the source tree, so the test uses the files that ship.
    languages.setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
    ASSERT_TRUE(languages.setLanguage("en"));
    qvtest::ScriptedPrompter prompter;
    TContactForm form{TContactFormContext()};
    PageHarness page(nullptr);
    struct Window {
        QWidget* window;
        const char* section;
        int texts;
    };
    // The design-time texts are counted and compared with the English file before any translation
    // is applied, 84 for the form and 8 for the page.
    for (const Window& w : {Window{&form, "ContactForm", 84}, Window{page.page.get(), "ContactsPage", 8}}) {
        SCOPED_TRACE(w.section);
        const auto texts = windowtest::DesignedTexts(*w.window);
        EXPECT_EQ(texts.size(), w.texts);
        windowtest::ExpectTextsAsInTheEnglishFile(w.section, texts);
    }
    // Grid headers are checked before translating, as a baseline for the English case below.
    EXPECT_EQ(page.grid().headerData(qvcontacts::clmContactLastName, Qt::Horizontal, Qt::DisplayRole), "Last Name");

    // Italian comes first and English second, so the loop checks that switching back restores
    // every English text, not only that Italian applies.
    for (const char* code : {"it", "en"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(languages.setLanguage(code));
        for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(page.page.get())})
            EXPECT_TRUE(languages.translateWindow(w)) << languages.LastError().toStdString();
        // Grid headers and the date edit's empty-value text are expected in the new language only
        // after the change is announced.
        qvi18n::notifyLanguageChanged();
        // A failed translation would show a message, so an empty message list is part of the
        // success check.
        EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
        const bool italian = QString(code) == "it";
        EXPECT_EQ(form.windowTitle(), italian ? "Gestione contatto" : "Contact Manager");
        EXPECT_EQ(page.grid().headerData(qvcontacts::clmContactLastName, Qt::Horizontal, Qt::DisplayRole),
                  italian ? "Cognome" : "Last Name");
        EXPECT_EQ(form.ProjectsGrid().headerData(3, Qt::Horizontal, Qt::DisplayRole), italian ? "Titolo" : "Title");
        EXPECT_EQ(form.findChild<QDateEdit*>("insItemPrivateBirthDate")->specialValueText(),
                  italian ? "Nessuna" : "None");
    }
}

}  // namespace
}  // namespace contactstest
