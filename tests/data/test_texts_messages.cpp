#include "data/messages.h"
#include "platform/i18n/languagefile.h"
#include "platform/i18n/languagemanager.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSet>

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
    ASSERT_EQ(catalogue.size(), 135u);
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
    EXPECT_EQ(names.size(), 135);
    EXPECT_EQ(texts.size(), 135);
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
