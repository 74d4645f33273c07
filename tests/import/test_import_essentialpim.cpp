// The EssentialPIM source: the packed FIELDSDATA text and the HTML of its
// texts as tables of cases, and the writer against real Firebird files made
// here through the client library's embedded engine (no server).

#include "data/codepage.h"
#include "data/richtextroutines.h"
#include "import/essentialpim.h"
#include "import/firebird.h"
#include "import/importsteps.h"
#include "import/librarytexts.h"
#include "tests/import/test_import_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace qvintake;

namespace {

// One FIELDSDATA entry with its length counted in characters.
QString entry(const char* id, const QString& value)
{
    // Each entry is an 8-character id, then the value's length as 4 upper-case hex digits, then
    // the value. For example, entry("00000002", "Rossi") gives "000000020005Rossi". The length
    // counts QString characters, so "Niè" is written as 0003.
    return QString::fromLatin1(id) + QStringLiteral("%1").arg(value.size(), 4, 16, QLatin1Char('0')).toUpper() +
           value;
}

// A text as an SQL literal of its bytes, so any byte reaches the column.
QString hexLiteral(const QByteArray& bytes)
{
    // toHex gives lower-case digits. The x'..' literal writes the bytes unchanged, whatever the
    // column's character set.
    return QStringLiteral("x'%1'").arg(QString::fromLatin1(bytes.toHex()));
}

QString quoted(const QString& text)
{
    // Single quotes are doubled, so O'Neil becomes 'O''Neil'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

TEST(FieldsData, EntriesAreCutAndBounded)
{
    struct Case {
        const char* name;
        QString text;
        QStringList values;  // the entries' values, in order
    };
    // Parsing stops at the first bad entry and keeps the ones before it. Bad entries include a
    // length that runs past the end, one that is not four hex digits (like " -01" or "+001"), and
    // a header cut short. A zero length gives an empty value. The length "000a" reads as 10.
    const QList<Case> cases = {
        {"two entries", "000000020005Rossi000000010004Anna", {"Rossi", "Anna"}},
        {"a zero length", "000000050000000000010002Al", {"", "Al"}},
        {"lower-case length", "00000063000aabcdefghij", {"abcdefghij"}},
        {"a length past the end", "000000010002Al000000020009short", {"Al"}},
        {"a length that is not hexadecimal", "000000010002Al00000002 -01x", {"Al"}},
        {"a signed length", "00000001+001x", {}},
        {"a cut header", "000000010002Al0000", {"Al"}},
        {"empty", "", {}},
        {"lengths count characters", "000000010003Niè000000020001x", {"Niè", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList values;
        for (const TFieldsDataEntry& e : ParseFieldsData(c.text))
            values << e.value;
        EXPECT_EQ(values, c.values);
    }
    // The id is the first 8 characters, and the length is kept as its 4-character text rather than
    // as a number.
    const auto e = ParseFieldsData(QStringLiteral("000000020005Rossi"));
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e[0].id, QStringLiteral("00000002"));
    EXPECT_EQ(e[0].length, QStringLiteral("0005"));
}

TEST(FieldsData, ALaterEntryReplacesAndAnEmptyOneEndsTheLookup)
{
    // Id 1 expects the later "Due". Id 2 holds X, an empty value, then Y, and expects an empty
    // result, so Y is never reached. Id 3 is absent and gives a null QString.
    const auto f = ParseFieldsData(entry("00000001", "Uno") + entry("00000001", "Due") + entry("00000002", "X") +
                                   entry("00000002", "") + entry("00000002", "Y"));
    EXPECT_EQ(FieldsDataValue(f, QStringLiteral("00000001")), QStringLiteral("Due"));
    EXPECT_EQ(FieldsDataValue(f, QStringLiteral("00000002")), QString());
    EXPECT_EQ(FieldsDataValue(f, QStringLiteral("00000003")), QString());
}

TEST(FieldsData, TagsGoAndReferencesAreDecoded)
{
    // A "<" starts a tag only when a ">" follows somewhere. That is why "a < b <i>c</i>" loses
    // everything from the first "<" to the first ">". References are decoded once, so &amp;lt;
    // stays &lt;. Unknown names, zero, surrogate or out-of-range code points and a bare & are left
    // as written.
    const QList<std::pair<QString, QString>> cases = {
        {"a <b>bold</b> word", "a bold word"},
        {"a < b", "a < b"},
        {"x <i>y", "x y"},
        {"<p>one</p>\r\n<p>two</p>", "one\r\ntwo"},
        {"open <b", "open <b"},
        {"a < b <i>c</i>", "a c"},
        {"&amp;lt; &lt;b&gt; &quot;q&quot; &#39;s&#39;", "&lt; <b> \"q\" 's'"},
        {"caf&#233; &#x41;&nbsp;z", "caf\u00E9 A\u00A0z"},
        {"&bogus; &#0; &#xD800; &#99999999; & ;", "&bogus; &#0; &#xD800; &#99999999; & ;"},
        {"<script>alert(1)</script>ok", "alert(1)ok"},
    };
    for (const auto& [html, text] : cases)
        EXPECT_EQ(StripTags(html), text) << html.toStdString();
}

TEST(FieldsData, ContactsAndPasswordsFromTheirEntries)
{
    // The ids used here are 2 for the last name, 1 for the first name, 0F for a day number, 15 for
    // the company and 63 for the note. FullName is built as last name, then first name.
    const TSQLContacts c = ContactFromFieldsData(entry("00000002", "Rossi") + entry("00000001", "Mario") +
                                                 entry("0000000F", "29221") + entry("00000015", "Acme") +
                                                 entry("00000063", "<b>VIP</b> &amp; friend"));
    EXPECT_EQ(c.FullName, QStringLiteral("Rossi Mario"));
    // The day number 29221 is expected as midnight on 1980-01-01.
    EXPECT_EQ(c.PrivateBirthDate, QStringLiteral("1980-01-01T00:00:00"));
    EXPECT_EQ(c.Note, QStringLiteral("VIP & friend"));
    // A zero, a non-number, an empty value or one too big all give no date.
    for (const char* day : {"0", "x12", "", "99999999999"})
        EXPECT_EQ(ContactFromFieldsData(entry("0000000F", QString::fromLatin1(day))).PrivateBirthDate, QString())
            << day;
    // With only a company, the company becomes the full name.
    EXPECT_EQ(ContactFromFieldsData(entry("00000015", "Solo Srl")).FullName, QStringLiteral("Solo Srl"));

    // Id 321 is the title and id 323 the password. The password is expected as Base64 of its
    // Latin-1 bytes.
    const TSQLPassword p = PasswordFromFieldsData(entry("00000321", "Bank") + entry("00000323", "sch\u00F6n"));
    EXPECT_EQ(QByteArray::fromBase64(p.Password.toLatin1()), QByteArray("sch\xF6n"));
    EXPECT_EQ(p.Kind, 1);
    EXPECT_EQ(p.Parent, -1);
}

namespace {

class ImportEssentialPim : public qvtest::ImportDatabase {
protected:
    void SetUp() override
    {
        ResetLibraryTexts();
        // The engine's lock files stay in a folder of this process: the
        // engine reads the place once, so it outlives every test's folder.
        static QTemporaryDir lock;
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock.path()));
        qputenv("FIREBIRD_TMP", QFile::encodeName(lock.path()));
        ImportDatabase::SetUp();
    }
    void TearDown() override
    {
        // This clears the library a bad-input case may have chosen, so later tests get the same
        // setting as a case with no library.
        TFirebirdDatabase::SetClientLibrary(QString());
        ImportDatabase::TearDown();
    }

    // A file as EssentialPIM writes it: UTF8 texts in VARCHAR columns, or
    // text BLOBs without a character set holding Windows-1252 bytes.
    QString makeFile(const QString& name, bool blobs, const QStringList& rows, bool withPasswords = true)
    {
        // Every text column gets this one type. Blob files get character set NONE and VARCHAR
        // files get UTF8, as passed at the create call below.
        const QString text = blobs ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("VARCHAR(4000)");
        QStringList sql = {
            QStringLiteral("CREATE TABLE CONTACTS (ID INTEGER, FIELDSDATA %1)").arg(text),
            QStringLiteral("CREATE TABLE TASKS (ID INTEGER, TITLE %1, LOCATION %1, TEXT %1, STARTTIME TIMESTAMP,"
                           " ENDTIME TIMESTAMP, ALLDAY SMALLINT)")
                .arg(text),
            QStringLiteral("CREATE TABLE NOTES (IDNOTE INTEGER, TITLE %1)").arg(text),
            QStringLiteral("CREATE TABLE NOTETABS (IDTAB INTEGER, IDNOTE INTEGER, NAME %1, TEXT %1)").arg(text),
        };
        // Leaving PASSENTRIES out lets a missing-table case be built.
        if (withPasswords)
            sql << QStringLiteral("CREATE TABLE PASSENTRIES (ID INTEGER, FIELDSDATA %1)").arg(text);
        // The caller's rows run after the CREATE statements, in the same list.
        sql << rows;
        const QString path = dir.file(name);
        // A name may hold a sub-folder, as "mine/mine.epim" does.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        // This is EXPECT, not ASSERT, because the function returns a value. A failure is still
        // reported, together with the engine's error text.
        EXPECT_TRUE(CreateFirebirdFile(path, blobs ? QStringLiteral("NONE") : QStringLiteral("UTF8"), sql, &error))
            << error.toStdString();
        return path;
    }

    TImportOutcome run(const QString& file, int destination)
    {
        // Only the destination, the source type and the file change from run to run. The writer
        // puts the rows into the test database, and only its outcome is returned.
        TImportSettings settings;
        settings.destination = destination;
        settings.inputType = itEssentialPim;
        settings.fileName = file;
        // The job refers to the fixture's client, grid and view, which live for the whole test.
        TImportJob job{*client, settings, grid, &view};
        return ImportHandlersOf(itEssentialPim).write(job).outcome;
    }

    // This reads back what an import wrote. Callers check the result is present before using it.
    std::optional<orm::ResultTable> table(const QString& sql) { return served->client(false)->query(sql); }

    TPreviewGrid grid;
    QTextEdit view;
};

QByteArray digest(const QString& file)
{
    QFile f(file);
    // A file that cannot be opened hashes to an empty array, which is why the caller asserts the
    // digest is non-empty before comparing.
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

}  // namespace

TEST_F(ImportEssentialPim, EachDestinationFromAUtf8File)
{
    // The contact has an empty id 5, a day "abc" that is not a number, work phone "06 1", and a
    // note with a tag and a bare "<".
    const QString contact = entry("00000002", "Rossi") + entry("00000001", "Mario") + entry("00000005", "") +
                            entry("0000000F", "abc") + entry("00000015", "Acme") + entry("00000018", "06 1") +
                            entry("00000063", "<b>Nicolò</b> 1 < 2");
    const QString password = entry("00000321", "Bank") + entry("00000322", "mario") + entry("00000323", "sch\u00F6n") +
                             entry("00000325", "bank.example") + entry("00000383", "<i>pin</i>");
    const QString file = makeFile(QStringLiteral("pim.epim"), false, {
        QStringLiteral("INSERT INTO CONTACTS VALUES (1, %1)").arg(quoted(contact)),
        QStringLiteral("INSERT INTO CONTACTS VALUES (2, %1)").arg(quoted(entry("00000015", "Solo Srl"))),
        QStringLiteral("INSERT INTO TASKS VALUES (1, 'Call', 'Roma', '<b>now</b>', '2024-03-05 09:30:15',"
                       " '2024-03-05 10:00:00', 1)"),
        QStringLiteral("INSERT INTO TASKS VALUES (2, 'Trip', NULL, NULL, '2024-03-06 00:00:00', NULL, 2)"),
        QStringLiteral("INSERT INTO PASSENTRIES VALUES (1, %1)").arg(quoted(password)),
        QStringLiteral("INSERT INTO NOTES VALUES (7, 'Casa')"),
        QStringLiteral("INSERT INTO NOTETABS VALUES (1, 7, 'Spesa', '<b>latte</b>\npane')"),
        QStringLiteral("INSERT INTO NOTETABS VALUES (2, 7, 'Conti', 'luce &amp; gas')"),
    });

    // Both contacts count, including the one that has only a company.
    EXPECT_EQ(run(file, dsContacts).FinishLines(), QStringList({"Imported 2/2 items.", "Import completed successfully."}));
    auto t = table(QStringLiteral("SELECT FullName, PrivateFirstName, PrivateLastName, PrivateBirthDate, WorkTelephone,"
                                  " Note, Role, PrivateEMail FROM Contacts ORDER BY ID"));
    ASSERT_TRUE(t && t->rowCount() == 2);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Rossi Mario"));
    EXPECT_EQ(t->text(0, 1), QStringLiteral("Mario"));
    EXPECT_TRUE(t->text(0, 3).isEmpty()) << "a birth day that is no integer is no date";
    EXPECT_EQ(t->text(0, 4), QStringLiteral("06 1"));
    EXPECT_EQ(t->text(0, 5), QStringLiteral("Nicolò 1 < 2"));
    EXPECT_EQ(t->int64(0, 6), 0);
    EXPECT_EQ(t->text(1, 0), QStringLiteral("Solo Srl"));

    EXPECT_FALSE(run(file, dsAgenda).failed);
    // In task 1 the text loses its tag, the priority is expected as 2 and the kind as 0, and the
    // timestamps come back in ISO form.
    t = table(QStringLiteral("SELECT Title, Place, Note, Priority, Kind, DateFrom, DateTo, AllDay FROM Agenda ORDER BY ID"));
    ASSERT_TRUE(t && t->rowCount() == 2);
    EXPECT_EQ((QStringList{t->text(0, 0), t->text(0, 1), t->text(0, 2), t->text(0, 3), t->text(0, 4), t->text(0, 5),
                           t->text(0, 6), t->text(0, 7)}),
              QStringList({"Call", "Roma", "now", "2", "0", "2024-03-05T09:30:15", "2024-03-05T10:00:00", "1"}));
    // Task 2 has no end time, so DateTo stays empty.
    EXPECT_EQ(t->int64(1, 7), 0) << "ALLDAY 2 is not all-day";
    EXPECT_TRUE(t->text(1, 6).isEmpty());

    // The file's one PASSENTRIES row gives one Password row.
    EXPECT_FALSE(run(file, dsPasswords).failed);
    t = table(QStringLiteral("SELECT Title, Username, Password, Site, Note, Kind, Parent FROM Password"));
    ASSERT_TRUE(t && t->rowCount() == 1);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Bank"));
    EXPECT_EQ(t->text(0, 1), QStringLiteral("mario"));
    EXPECT_EQ(QByteArray::fromBase64(t->text(0, 2).toLatin1()), QByteArray("sch\xF6n"));
    EXPECT_EQ(t->text(0, 3), QStringLiteral("bank.example"));
    EXPECT_EQ(t->text(0, 4), QStringLiteral("pin"));
    EXPECT_EQ(t->int64(0, 5), 1);
    EXPECT_EQ(t->int64(0, 6), -1);

    // Each NOTETABS row becomes its own note, so one note with two tabs gives 2 items.
    EXPECT_EQ(run(file, dsNotes).FinishLines(), QStringList({"Imported 2/2 items.", "Import completed successfully."}));
    // Titles are "note title - tab name", so ordering by title puts Conti before Spesa.
    t = table(QStringLiteral("SELECT Title, Text, Note, Parent, Kind FROM Notes ORDER BY Title"));
    ASSERT_TRUE(t && t->rowCount() == 2);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Casa - Conti"));
    EXPECT_EQ(t->text(0, 1), QStringLiteral("luce & gas"));
    EXPECT_EQ(t->text(1, 0), QStringLiteral("Casa - Spesa"));
    EXPECT_EQ(t->text(1, 1), QStringLiteral("latte\npane"));
    QTextEdit back;
    RtfToRichView(t->text(1, 2), &back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("latte\npane")) << "the text is loaded as text, not RTF";
    // Both tab notes expect Parent -1 and Kind 1.
    EXPECT_EQ(t->int64(1, 3), -1);
    EXPECT_EQ(t->int64(1, 4), 1);
}

TEST_F(ImportEssentialPim, BlobsWithoutACharacterSetHoldWindows1252)
{
    // The entries are made as Latin-1 bytes, which match Windows-1252 for these letters. Each
    // character is one byte, so the lengths still match the text.
    const QByteArray contact = entry("00000002", "Niccol\u00F2").toLatin1() + entry("00000001", "Jos\u00E9").toLatin1();
    const QByteArray password = entry("00000321", "Caff\u00E8").toLatin1() + entry("00000323", "\u00E0\u00E8").toLatin1();
    const QString file = makeFile(QStringLiteral("old.epim"), true, {
        QStringLiteral("INSERT INTO CONTACTS VALUES (1, %1)").arg(hexLiteral(contact)),
        QStringLiteral("INSERT INTO PASSENTRIES VALUES (1, %1)").arg(hexLiteral(password)),
        QStringLiteral("INSERT INTO NOTES VALUES (1, %1)").arg(hexLiteral("Citt\xE0")),
        QStringLiteral("INSERT INTO NOTETABS VALUES (1, 1, 'Uno', %1)").arg(hexLiteral("perch\xE9")),
    });
    EXPECT_FALSE(run(file, dsContacts).failed);
    auto t = table(QStringLiteral("SELECT FullName FROM Contacts"));
    ASSERT_TRUE(t && t->rowCount() == 1);
    // The bytes must be decoded as Windows-1252 for the accented names to come back right.
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Niccol\u00F2 Jos\u00E9"));
    EXPECT_FALSE(run(file, dsPasswords).failed);
    t = table(QStringLiteral("SELECT Title, Password FROM Password"));
    ASSERT_TRUE(t && t->rowCount() == 1);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Caff\u00E8"));
    // The password's bytes E0 E8 reach Base64 unchanged.
    EXPECT_EQ(QByteArray::fromBase64(t->text(0, 1).toLatin1()), QByteArray("\xE0\xE8"));
    EXPECT_FALSE(run(file, dsNotes).failed);
    t = table(QStringLiteral("SELECT Title, Text FROM Notes"));
    ASSERT_TRUE(t && t->rowCount() == 1);
    // The title comes from the Windows-1252 bytes of both the note and the tab.
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Citt\u00E0 - Uno"));
    EXPECT_EQ(t->text(0, 1), QStringLiteral("perch\u00E9"));
}

TEST_F(ImportEssentialPim, TheUsersFileStaysUntouchedAndMayBeReadOnly)
{
    const QString file = makeFile(QStringLiteral("mine/mine.epim"), false,
                                  {QStringLiteral("INSERT INTO CONTACTS VALUES (1, %1)").arg(quoted(entry("00000002", "Uno")))});
    const QByteArray before = digest(file);
    const QDateTime modified = QFileInfo(file).lastModified();
    ASSERT_FALSE(before.isEmpty());
    // Only read permission is left for owner and group, so any attempt to write the file would
    // fail.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    EXPECT_EQ(run(file, dsContacts).FinishLines(), QStringList({"Imported 1/1 items.", "Import completed successfully."}));
    // A second import from the same file must also open it read-only and succeed.
    EXPECT_EQ(run(file, dsContacts).FinishLines(), QStringList({"Imported 1/1 items.", "Import completed successfully."}));
    EXPECT_EQ(digest(file), before);
    // The file's content and its modification time must both be unchanged.
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList({"mine.epim"}))
        << "nothing is left beside the file";
}

TEST_F(ImportEssentialPim, BadInputEndsBeforeAnythingIsWritten)
{
    const QString noPasswords = makeFile(QStringLiteral("nopass.epim"), false,
                                         {QStringLiteral("INSERT INTO CONTACTS VALUES (1, 'x')")}, false);
    const QString text = dir.file(QStringLiteral("text.epim"));
    // This is a plain-text file of 8800 bytes, not a Firebird database.
    ASSERT_TRUE(qvtest::writeFile(text, QByteArray("not a database at all\n").repeated(400)));
    struct Case {
        const char* name;
        QString file;
        int destination;
        const char* library;
        QString contains;  // in the line that says why
    };
    // Each case ends with the reason line naming what went wrong: the file's path, the missing
    // table, or the library that would not load.
    const QList<Case> cases = {
        {"a text file", text, dsContacts, nullptr, text},
        {"a missing table", noPasswords, dsPasswords, nullptr, QStringLiteral("PASSENTRIES")},
        {"a missing file", dir.file(QStringLiteral("none.epim")), dsContacts, nullptr,
         dir.file(QStringLiteral("none.epim"))},
        {"a client library that does not load", noPasswords, dsContacts, "libfbclient-missing.so.2",
         QStringLiteral("libfbclient-missing.so.2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null library means an empty name.
        TFirebirdDatabase::SetClientLibrary(c.library ? QString::fromLatin1(c.library) : QString());
        const QStringList lines = run(c.file, c.destination).FinishLines();
        // The lines are joined with "|" so a wrong count shows every line in the failure message.
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines.mid(0, 2), QStringList({"Imported 0/0 items.", "Import completed with errors."}));
        EXPECT_FALSE(lines[2].isEmpty());
        if (!c.contains.isEmpty())
            EXPECT_TRUE(lines[2].contains(c.contains)) << lines[2].toStdString();
    }
    // No table receives a row from any case.
    for (const char* t : {"Contacts", "Password", "Agenda", "Notes"})
        EXPECT_EQ(rows(QString::fromLatin1(t)), 0) << t;
}

TEST_F(ImportEssentialPim, ABinaryBlobIsReadByItsDeclaredTypeAndLeavesTheContactWhole)
{
    // A picture in a binary BLOB beside the packed fields: the fields still
    // come in, and the picture's bytes are not taken for text.
    QByteArray picture("\x89PNG\r\n\x1a\n", 8);
    // The picture is 70008 bytes of varied values after the PNG signature. Only its first 30000
    // bytes are written below.
    for (int i = 0; i < 70000; ++i)
        picture += char(i * 31 % 256);
    const QString contact = entry("00000002", "Rossi") + entry("00000001", "Anna");
    QString error;
    const QString path = dir.file(QStringLiteral("photo.epim"));
    // PHOTO is declared as a binary BLOB and sits beside the text BLOB of packed fields, in a UTF8
    // file.
    ASSERT_TRUE(CreateFirebirdFile(
        path, QStringLiteral("UTF8"),
        {QStringLiteral("CREATE TABLE CONTACTS (ID INTEGER, PHOTO BLOB SUB_TYPE BINARY, FIELDSDATA BLOB SUB_TYPE TEXT)"),
         QStringLiteral("INSERT INTO CONTACTS VALUES (1, %1, %2)").arg(hexLiteral(picture.left(30000)), quoted(contact))},
        &error))
        << error.toStdString();
    EXPECT_EQ(run(path, dsContacts).FinishLines(), QStringList({"Imported 1/1 items.", "Import completed successfully."}));
    const auto t = table(QStringLiteral("SELECT FullName, PrivateFirstName FROM Contacts"));
    ASSERT_TRUE(t && t->rowCount() == 1);
    // The packed fields still give "Rossi Anna", so the picture's bytes did not break the row.
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Rossi Anna"));
    EXPECT_EQ(t->text(0, 1), QStringLiteral("Anna"));
}
