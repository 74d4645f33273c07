#include "data/messages.h"
#include "platform/i18n/languagefile.h"
#include "platform/i18n/languagemanager.h"
#include "platform/os/showntexts.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <gtest/gtest.h>

using qvi18n::LanguageFile;

namespace {

QString shippedFolder()
{
    return qEnvironmentVariable("QV_SOURCE_DIR", QStringLiteral(QV_TEST_SOURCE_DIR)) + QStringLiteral("/resources/languages");
}

void restoreEnglish()
{
    for (const MessageText& m : messageCatalogue())
        *m.text = QString::fromUtf8(m.englishText);
}

bool hasEscape(const QString& text)
{
    return text.contains(QLatin1String("\\n")) || text.contains(QLatin1String("\\t"));
}

}  // namespace

TEST(MessageCatalogue, HoldsEveryNameOnceInOrderWithRealLineBreaks)
{
    restoreEnglish();
    const auto catalogue = messageCatalogue();
    ASSERT_EQ(catalogue.size(), 255u);
    QSet<QString> names;
    QSet<const QString*> texts;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const QString name = QString::fromLatin1(catalogue[i].name);
        EXPECT_TRUE(name.startsWith(QLatin1String("MSG_"))) << catalogue[i].name;
        if (i > 0)
            EXPECT_LT(QString::fromLatin1(catalogue[i - 1].name), name);
        names.insert(name);
        texts.insert(catalogue[i].text);
        EXPECT_FALSE(hasEscape(*catalogue[i].text)) << catalogue[i].name;
        EXPECT_FALSE(catalogue[i].text->isEmpty()) << catalogue[i].name;
    }
    EXPECT_EQ(names.size(), 255);
    EXPECT_EQ(texts.size(), 255);
    EXPECT_EQ(MSG_ADMINDEL, QStringLiteral("The selected user is an administrator!\nYou cannot delete an administrator."));
    // Two names, one text, two entries.
    EXPECT_EQ(MSG_DECRYPTOK, MSG_ENCRYPTOK);
    EXPECT_NE(&MSG_DECRYPTOK, &MSG_ENCRYPTOK);
    EXPECT_TRUE(names.contains(QStringLiteral("MSG_DECRYPTFALIED")));
    EXPECT_TRUE(names.contains(QStringLiteral("MSG_SEELECTITEMORCREATE")));
}

class LanguageRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        restoreEnglish();
        for (const char* code : {"en", "it"})
            ASSERT_TRUE(QFile::copy(shippedFolder() + QStringLiteral("/qvmain.%1.lng").arg(QLatin1String(code)),
                                    dir.file(QStringLiteral("qvmain.%1.lng").arg(QLatin1String(code)))));
        // A language whose file lacks most names, one of them in other case.
        ASSERT_TRUE(qvtest::writeFile(dir.file("qvmain.xx.lng"),
                                      "[Language]\nName=Partial\n[Constants]\nmsg_deleteitems=Partial\\tdelete?\n"));
        qvi18n::languageManager().setFolder(dir.path());
    }
    void TearDown() override { restoreEnglish(); }

    // The language-change steps that touch the catalogue.
    void change(const char* code)
    {
        ASSERT_TRUE(qvi18n::languageManager().setLanguage(QString::fromLatin1(code)))
            << qvi18n::languageManager().LastError().toStdString();
        UpdateLanguageConstants();
        qvi18n::languageManager().releaseConstants();
        for (const MessageText& m : messageCatalogue())
            EXPECT_FALSE(hasEscape(*m.text)) << code << " " << m.name;
    }

    qvtest::TempDir dir;
};

TEST_F(LanguageRefresh, ANameTheNewFileLacksKeepsThePreviousLanguagesText)
{
    const QString italianNotOpen = QStringLiteral("Database non ancora aperto. Apri un database e riprova.");
    struct Step {
        const char* code;
        QString dbNotOpen;
        QString deleteItems;
        QString adminDel;
    };
    const Step steps[] = {
        {"en", QStringLiteral("Database not yet opened. Open a database and try again."),
         QStringLiteral("Delete the selected items?"),
         QStringLiteral("The selected user is an administrator!\nYou cannot delete an administrator.")},
        {"it", italianNotOpen, QStringLiteral("Eliminare gli elementi selezionati?"),
         QStringLiteral("L'utente selezionato è un amministratore!\nNon è possibile eliminare un amministratore.")},
        {"xx", italianNotOpen, QStringLiteral("Partial\tdelete?"),
         QStringLiteral("L'utente selezionato è un amministratore!\nNon è possibile eliminare un amministratore.")},
        {"en", QStringLiteral("Database not yet opened. Open a database and try again."),
         QStringLiteral("Delete the selected items?"),
         QStringLiteral("The selected user is an administrator!\nYou cannot delete an administrator.")},
    };
    for (const Step& s : steps) {
        change(s.code);
        EXPECT_EQ(MSG_DBNOTOPEN, s.dbNotOpen) << s.code;
        EXPECT_EQ(MSG_DELETEITEMS, s.deleteItems) << s.code;
        EXPECT_EQ(MSG_ADMINDEL, s.adminDel) << s.code;
    }

    // The manager let its constants go: a second refresh changes nothing.
    change("it");
    const QString italian = MSG_DBNOTOPEN;
    UpdateLanguageConstants();
    EXPECT_EQ(MSG_DBNOTOPEN, italian);
}

TEST_F(LanguageRefresh, ALanguageMissingNamesFromTheStartKeepsTheEnglishTexts)
{
    change("xx");
    EXPECT_EQ(MSG_DBNOTOPEN, QStringLiteral("Database not yet opened. Open a database and try again."));
    EXPECT_EQ(MSG_SEARCHNOT, QStringLiteral("No item found!\nTry changing your search criteria and try again."));
    EXPECT_EQ(MSG_DELETEITEMS, QStringLiteral("Partial\tdelete?"));
}

// A failure's reason is the system's: in the Italian interface the common
// causes are told in Italian, whether the number comes straight from errno,
// through the layers below the catalogue or as a file's reason; any other
// stays the system's own text, and English comes back with English.
TEST_F(LanguageRefresh, SystemReasonsAreToldInTheInterfacesLanguage)
{
    const struct {
        int error;
        const char* italian;
    } reasons[] = {
        {ENOENT, "File o cartella inesistente"},
        {EACCES, "Permesso negato"},
        {EPERM, "Permesso negato"},
        {ENOSPC, "Spazio esaurito sull'unità"},
        {EROFS, "File system di sola lettura"},
        {EEXIST, "Il file esiste già"},
        {EMFILE, "Troppi file aperti"},
        {ENFILE, "Troppi file aperti"},
        {EIO, "Errore di lettura o scrittura sul dispositivo"},
        {ENOTDIR, "Non è una cartella"},
        {EISDIR, "È una cartella"},
        {ENAMETOOLONG, "Nome del file troppo lungo"},
        {EDQUOT, "Quota del disco superata"},
        {EBUSY, "Dispositivo o risorsa occupati"},
        {EADDRINUSE, "Indirizzo già in uso: un altro programma occupa la porta"},
    };
    change("it");
    for (const auto& r : reasons) {
        EXPECT_EQ(SystemReasonText(r.error), QString::fromUtf8(r.italian)) << r.error;
        EXPECT_EQ(qvos::SystemReason(r.error), QString::fromUtf8(r.italian)) << r.error;
    }
    // Causes the catalogue does not name keep the system's words.
    for (int other : {EPIPE, ECONNRESET, EXDEV, 0})
        EXPECT_EQ(qvos::SystemReason(other), QString::fromLocal8Bit(std::strerror(other))) << other;

    // A file's reason as Qt gives it.
    QFile missing(dir.file("no/such/file"));
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(qvos::FileReason(missing), QStringLiteral("File o cartella inesistente"));
    QFile unnamed;  // Qt's own reason, "No file name specified"
    EXPECT_FALSE(unnamed.open(QIODevice::ReadOnly));
    EXPECT_EQ(qvos::FileReason(unnamed), unnamed.errorString());

    // A lower layer's text the catalogue holds is worded by it; one it does
    // not hold stays as written.
    EXPECT_EQ(qvos::ShownText(QStringLiteral("Cannot create the folder %1: %2")).arg("/x", SystemReasonText(ENOTDIR)),
              QStringLiteral("Impossibile creare la cartella /x: Non è una cartella"));
    EXPECT_EQ(qvos::ShownText(QStringLiteral("not in the catalogue")), QStringLiteral("not in the catalogue"));

    change("en");
    EXPECT_EQ(qvos::SystemReason(ENOENT), QStringLiteral("No such file or folder"));
    EXPECT_EQ(qvos::SystemReason(EADDRINUSE), QStringLiteral("Address already in use: another program holds the port"));
    EXPECT_EQ(qvos::ShownText(QStringLiteral("Cannot create the folder %1: %2")),
              QStringLiteral("Cannot create the folder %1: %2"));
}

namespace {

struct Shipped {
    QString name;
    LanguageFile file;
};

QList<Shipped> shippedFiles()
{
    QList<Shipped> files;
    const QStringList names = QDir(shippedFolder()).entryList({QStringLiteral("qvmain.*.lng")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        Shipped s{name, {}};
        QString error;
        EXPECT_TRUE(s.file.load(shippedFolder() + QLatin1Char('/') + name, &error)) << error.toStdString();
        files.append(std::move(s));
    }
    return files;
}

// "Section/Key" in upper case for every entry of a file.
QStringList keysOf(const LanguageFile& file)
{
    QStringList keys;
    for (const auto& section : file.sections())
        for (const auto& e : section.entries)
            keys << (section.name + QLatin1Char('/') + e.key).toUpper();
    return keys;
}

}  // namespace

TEST(ShippedLanguages, HoldOnlyKnownKeysAndTheEnglishFileHoldsEveryKey)
{
    const QList<Shipped> files = shippedFiles();
    QStringList codes;
    for (const Shipped& s : files)
        codes << s.name;
    ASSERT_TRUE(codes.contains(QStringLiteral("qvmain.en.lng"))) << shippedFolder().toStdString();
    ASSERT_TRUE(codes.contains(QStringLiteral("qvmain.it.lng")));
    const LanguageFile& english = files[codes.indexOf(QStringLiteral("qvmain.en.lng"))].file;

    // What the program asks of the files: its name, the dialog texts, the
    // catalogue; window sections are whatever the English file describes.
    QSet<QString> required{QStringLiteral("LANGUAGE/NAME")};
    for (qvi18n::DialogText t : qvi18n::allDialogTexts())
        required.insert((QStringLiteral("Dialogs/") + qvi18n::dialogTextKey(t)).toUpper());
    for (const MessageText& m : messageCatalogue())
        required.insert((QStringLiteral("Constants/") + QString::fromLatin1(m.name)).toUpper());
    const QStringList englishKeys = keysOf(english);
    QSet<QString> known = required;
    for (const QString& k : englishKeys) {
        const QString section = k.section(QLatin1Char('/'), 0, 0);
        if (section != QLatin1String("LANGUAGE") && section != QLatin1String("DIALOGS")
            && section != QLatin1String("CONSTANTS"))
            known.insert(k);
    }

    for (const QString& k : required)
        EXPECT_TRUE(englishKeys.contains(k)) << "qvmain.en.lng lacks " << k.toStdString();
    for (const Shipped& s : files) {
        const QStringList keys = keysOf(s.file);
        QSet<QString> seen;
        for (const QString& k : keys) {
            EXPECT_TRUE(known.contains(k)) << s.name.toStdString() << ": unknown key " << k.toStdString();
            EXPECT_FALSE(seen.contains(k)) << s.name.toStdString() << ": twice " << k.toStdString();
            seen.insert(k);
        }
        for (const QString& k : known)
            EXPECT_TRUE(seen.contains(k)) << s.name.toStdString() << " lacks " << k.toStdString();
    }

    // The English file says what the catalogue starts with.
    for (const MessageText& m : messageCatalogue()) {
        const auto* e = english.entry(QStringLiteral("Constants"), QString::fromLatin1(m.name));
        ASSERT_NE(e, nullptr) << m.name;
        EXPECT_EQ(qvi18n::expandEscapes(e->value), QString::fromUtf8(m.englishText)) << m.name;
    }
}

namespace {

// A text written in the program's code where it reaches the screen.
struct CodeText {
    QString where;  // file:line
    QString file;
    QString text;   // as the program holds it, escapes resolved
};

// What a C++ string literal holds.
QString literalText(const QString& written)
{
    QString out;
    for (int i = 0; i < written.size(); ++i) {
        const QChar c = written[i];
        if (c != QLatin1Char('\\') || i + 1 == written.size()) {
            out += c;
            continue;
        }
        const QChar e = written[++i];
        if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (e == QLatin1Char('u') && i + 4 < written.size())
            out += QChar(written.mid(i + 1, 4).toUShort(nullptr, 16)), i += 4;
        else
            out += e;
    }
    return out;
}

// The texts the program's windows get from code without the message
// catalogue: literals of words handed straight to what shows them (a message
// or input box, a tooltip, a label, a button, a menu item, a caption),
// returned by a routine that makes a shown text (named ...Text, ...Tip or
// Refused...), or set as a failure's detail that a window puts in its box
// (assigned to an error, why or reason, handed to a fail(), failed(), bad()
// or abandon() helper, added to a list of errors, kept as a fault, or worded
// by the catalogue through ShownText).
// Texts looked up by name carry their English default as such a literal too;
// the caller checks those against the English file.
QList<CodeText> textsShownFromCode(const QString& root)
{
    static const QStringList folders = {"accounting", "agenda", "app",     "contacts", "data",
                                        "database",   "frame",  "invoicing", "network", "platform",
                                        "projects",   "records", "reports", "richedit", "search", "users"};
    static const QRegularExpression sink(QStringLiteral(
        R"((setToolTip|setText|setWindowTitle|setPlaceholderText|setStatusTip|\.text\s*=|\.prompt\s*=|)"
        R"(\.caption\s*=|message\(|say\(|addAction\(|setItemText\(|QLabel\(|QCheckBox\(|QPushButton\(|)"
        R"(QGroupBox\(|QRadioButton\(|\b(?:\w*[Ee]rror|why|reason)_?\s*=[^=]|\b(?:fail|failed|bad|abandon)\(|)"
        R"(errors\.append\(|errors\s*<<|fault_\s*=|\.message\s*=|ShownText\(|\breturn\b))"));
    static const QRegularExpression literal(
        QStringLiteral(R"re((?:QStringLiteral|QLatin1String|QString::fromUtf8|tr)\(\s*"((?:[^"\\]|\\.)*)")re"));
    // Two words or more: a name, a key or a format is not a text.
    static const QRegularExpression words(QStringLiteral(R"(\p{L}\p{Ll}*[ ,]+\p{Ll}+)"));
    static const QRegularExpression format(QStringLiteral(R"(^[dMyhHmsz/:.' ]+$)"));
    static const QRegularExpression function(QStringLiteral(R"(^[A-Za-z][\w:<>,\s\*&]*?\b(\w+)\s*\()"));
    static const QRegularExpression control(QStringLiteral(R"(^(if|for|while|return|switch|else)\b)"));
    static const QRegularExpression textMaker(QStringLiteral(R"((Text|Tip|Reason)$|^Refused)"));
    static const QRegularExpression statementEnd(QStringLiteral(R"([;{}]\s*$)"));

    QList<CodeText> found;
    for (const QString& folder : folders) {
        QDirIterator it(root + QLatin1Char('/') + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = path.mid(root.size() + 1);
            if (file == QLatin1String("data/messages.h"))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            QString routine, statement;
            int first = 0;
            for (int n = 0; n < lines.size(); ++n) {
                const QString& line = lines[n];
                if (const auto m = function.match(line); m.hasMatch() && !control.match(line).hasMatch())
                    routine = m.captured(1);
                if (statement.isEmpty())
                    first = n + 1;
                statement += QLatin1Char(' ') + line.trimmed();
                if (!statementEnd.match(line).hasMatch())
                    continue;
                const QString whole = std::exchange(statement, QString());
                // The first place the statement shows a text from: a return
                // counts only in a routine that makes one.
                qsizetype from = -1;
                for (auto at = sink.globalMatch(whole); at.hasNext() && from < 0;) {
                    const auto m = at.next();
                    if (m.captured(1) != QLatin1String("return") || textMaker.match(routine).hasMatch())
                        from = m.capturedStart();
                }
                if (from < 0)
                    continue;
                for (auto l = literal.globalMatch(whole, from); l.hasNext();) {
                    const QString text = literalText(l.next().captured(1));
                    if (words.match(text).hasMatch() && !text.startsWith(QLatin1Char('<')) && !format.match(text).hasMatch())
                        found.append({QStringLiteral("%1:%2").arg(file).arg(first), file, text});
                }
            }
        }
    }
    return found;
}

}  // namespace

// Every text the program's windows show from code reaches the screen in the
// interface's language: it is a catalogue text, or the English default of a
// text looked up by name, so both files carry it (the test above holds the
// Italian file to the English file's keys). The only others are Italian in
// every language, as the program is (the fiscal-code window, the hidden
// movements' editor, a few captions), or shown before a language is read.
TEST(ShippedLanguages, EveryTextShownFromCodeIsInBothLanguageFiles)
{
    LanguageFile english;
    QString error;
    ASSERT_TRUE(english.load(shippedFolder() + QStringLiteral("/qvmain.en.lng"), &error)) << error.toStdString();
    QSet<QString> englishTexts;
    for (const auto& section : english.sections())
        for (const auto& e : section.entries)
            englishTexts.insert(qvi18n::expandEscapes(e.value));

    // The store names the step that failed in front of SQLite's own words,
    // which stay English; a refusal of the system is named in the user's
    // language by lastFailureReason(), which the windows show instead.
    static const char* const kSqliteStep = "a step of the store in front of SQLite's words";
    static const char* const kNeverMet = "a backup runs on an open file and waits out a transaction";
    struct Kept {
        const char* file;
        const char* start;  // empty: every text of the file
        const char* why;
    };
    static const Kept kept[] = {
        {"contacts/fiscalcodeform.cpp", "", "the fiscal-code window is Italian, never translated"},
        {"accounting/movementform.cpp", "Il valore memorizzato", "the hidden movements' editor is Italian"},
        {"accounting/movementform.cpp", "La data memorizzata", "the hidden movements' editor is Italian"},
        {"accounting/movementform.cpp", "%1: \u201C%2\u201D non \u00E8 un importo", "the hidden movements' editor is Italian"},
        {"accounting/movementform.cpp", "%1: \u201C%2\u201D ha pi\u00F9", "the hidden movements' editor is Italian"},
        {"contacts/contactform.cpp", "Carica testo", "an Italian caption in every language"},
        {"contacts/contactform.cpp", "Salva testo", "an Italian caption in every language"},
        {"frame/documentpicture.cpp", "Carica immagine", "an Italian caption in every language"},
        {"frame/documentpicture.cpp", "Salva immagine", "an Italian caption in every language"},
        {"invoicing/invoicingform.cpp", "Esporta fattura", "an Italian caption in every language"},
        {"projects/projectspage.cpp", "Comprimi progetti", "an Italian caption in every language"},
        {"projects/projectspage.cpp", "Espandi progetti", "an Italian caption in every language"},
        {"projects/projectspagelogic.cpp", "Il lavoro risulta chiuso", "an Italian prompt in every language"},
        {"frame/programentry.cpp", "You cannot start more than one instance", "shown before a language is read"},
        // Failures' details that no window shows: they go to the log or to
        // standard error, or answer a peer over the wire, whose client shows the
        // catalogue's message for them (data/requestfailure.h).
        {"data/databasefile.cpp", "", "the encipher and decipher commands write their detail to the log only"},
        {"database/databasecommands.cpp", "%1 is the file itself", "Save As writes its detail to the log only"},
        {"database/databasecommands.cpp", "%1 has no Version row", "a changed password's detail goes to the log only"},
        {"network/networkbrowser.cpp", "\"%1\" is not", "the environment's scan ranges are refused on standard error"},
        {"network/networkbrowser.cpp", "more than %1 addresses", "the environment's scan ranges are refused on standard error"},
        {"platform/orm/readpool.cpp", "", "a server's answer to a peer"},
        {"platform/orm/restserver.cpp", "%1; the whole transaction was rolled back", "a server's answer to a peer"},
        {"frame/modulebridge.cpp", "unknown exception", "a module's own failure goes to the log; its box is the catalogue's"},
        {"platform/orm/restclient.cpp", "", "the client's own failures, shown as the catalogue's message"},
        {"platform/orm/database.cpp", "backup: no connection", kNeverMet},
        {"platform/orm/database.cpp", "backup: a transaction is open", kNeverMet},
        {"platform/orm/database.cpp", "no connection", kSqliteStep},
        {"platform/orm/database.cpp", "complete schema", kSqliteStep},
        {"platform/orm/database.cpp", "read schema", kSqliteStep},
        {"platform/orm/database.cpp", "create table", kSqliteStep},
        {"platform/orm/database.cpp", "add column", kSqliteStep},
        {"platform/orm/database.cpp", "built-in accounts", kSqliteStep},
        {"platform/orm/database.cpp", "update: ", kSqliteStep},
        {"platform/orm/database.cpp", "retrieve: ", kSqliteStep},
        {"platform/orm/database.cpp", "no blob", kSqliteStep},
        {"platform/orm/database.cpp", "no column", kSqliteStep},
        {"platform/os/userstore.cpp", "", "the remembered login's failure shows its own message without the detail"},
        {"platform/os/autostart.cpp", "", "the autostart entry's failure is not shown"},
    };
    const QString root = qEnvironmentVariable("QV_SOURCE_DIR", QStringLiteral(QV_TEST_SOURCE_DIR));
    const QList<CodeText> texts = textsShownFromCode(root);
    ASSERT_GT(texts.size(), 10) << "the walk found almost no sources under " << root.toStdString();
    QStringList missing;
    for (const CodeText& t : texts) {
        if (englishTexts.contains(t.text))
            continue;
        const bool allowed = std::any_of(std::begin(kept), std::end(kept), [&](const Kept& k) {
            return t.file == QLatin1String(k.file) && t.text.startsWith(QString::fromUtf8(k.start));
        });
        if (!allowed)
            missing << t.where + QStringLiteral(": ") + t.text;
    }
    EXPECT_TRUE(missing.isEmpty()) << "shown from code, in no language file:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}
