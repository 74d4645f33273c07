// Stored dates the people's editors cannot read: the contact editor, opened
// over HTTP by a clerk who holds the contacts area alone, and the users
// manager, at 840 x 640, show the stored text marked as unreadable with a
// tooltip, never "None" or another day, and keep it as stored on OK; None
// clicked is a change like any other.

#include "contacts/contactform.h"
#include "data/dates.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "frame/listpage.h"
#include "users/usersform.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

QStringList messageTexts(const qvtest::ScriptedPrompter& prompter)
{
    QStringList texts;
    for (const auto& s : prompter.shownOf(qvtest::ScriptedPrompter::What::Message))
        texts << s.text;
    return texts;
}

class ExactValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("office.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        db = served->db.get();
        clerk = served->clientOf(true, "clerk", {{"AccessReadContacts", 1}, {"AccessWriteContacts", 1}});
        ASSERT_NE(clerk, nullptr);
    }

    QString stored(const QString& sql, qint64 id)
    {
        const auto t = db->query(sql, {id});
        return t && t->rowCount() ? t->text(0, 0) : QStringLiteral("<none>");
    }
    // Looks a child up by object name. EXPECT rather than ASSERT lets it return a value from a
    // template, and the name is streamed into the failure message.
    template <class T>
    static T* control(QWidget& window, const char* name)
    {
        auto* c = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void click(QWidget& window, const char* button)
    {
        QTest::mouseClick(control<QAbstractButton>(window, button), Qt::LeftButton);
    }
    // Focus and select-all come before typing so the keys replace the text instead of adding to
    // it, e.g. "Rossi" becomes "Bianchi" rather than "RossiBianchi".
    static void typeOver(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Declared first, so it is destroyed last, after the served database and the clerk's client
    // that use files inside it.
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    orm::Database* db = nullptr;
    std::unique_ptr<orm::RestClient> clerk;
    qvtest::ScriptedPrompter prompter;
};

TEST_F(ExactValues, TheContactEditorShowsAnUnreadableBirthDateAsStoredAndKeepsIt)
{
    // February has no 31st, so this text cannot become a QDate. It is also written day first,
    // unlike the ISO form stored for DocumentExpiry.
    const QString unreadable = QStringLiteral("31/02/1980");
    struct Case {
        const char* name;
        bool clickNone;
        QString kept;  // the birth date stored after OK
    };
    // Case one changes only the last name and expects the unreadable text back unchanged. Case two
    // clicks None and expects an empty string to be stored.
    const Case cases[] = {
        {"a name typed and OK", false, unreadable},
        {"None clicked and OK", true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSQLContacts contact;
        contact.FullName = "Rossi Mario";
        contact.PrivateLastName = "Rossi";
        contact.PrivateFirstName = "Mario";
        contact.PrivateBirthDate = unreadable;
        contact.DocumentExpiry = "2030-06-01T00:00:00";
        // Each pass adds its own contact, so the second case never sees the first case's edits.
        const qint64 id = db->add(contact);
        ASSERT_GT(id, 0);
        TContactFormContext context;
        context.client = clerk.get();
        TContactForm form(std::move(context));
        form.ContactID = id;
        form.resize(840, 640);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto* birth = control<QDateEdit>(form, "insItemPrivateBirthDate");
        // The expected display and tooltip come from the same helpers in data/dates.h, not from
        // literal strings.
        EXPECT_EQ(birth->text(), UnreadableDateText(unreadable));
        EXPECT_EQ(birth->toolTip(), UnreadableDateTip(unreadable));
        // A readable date in the same record still loads as a real date, so the mark belongs to
        // one item, not the whole form.
        EXPECT_EQ(control<QDateEdit>(form, "insItemDocumentExpiry")->date(), QDate(2030, 6, 1));
        if (c.clickNone) {
            click(form, "btnPrivateBirthDateNone");
            // "None" again, as the item says when it holds no date.
            EXPECT_EQ(birth->text(), control<QAbstractButton>(form, "btnPrivateBirthDateNone")->text().remove('&'));
            EXPECT_TRUE(birth->toolTip().isEmpty());
        } else {
            // Editing another field gives OK a change to save, while the birth date is left alone.
            typeOver(control<QLineEdit>(form, "insItemPrivateLastName"), "Bianchi");
        }
        click(form, "btnOK");
        // Any message box counts as a failure, and its texts are printed for diagnosis.
        EXPECT_TRUE(messageTexts(prompter).isEmpty()) << messageTexts(prompter).join('\n').toStdString();
        EXPECT_EQ(stored("SELECT PrivateBirthDate FROM Contacts WHERE ID = ?", id), c.kept);
        EXPECT_EQ(stored("SELECT DocumentExpiry FROM Contacts WHERE ID = ?", id), "2030-06-01T00:00:00");
        // In the None case the last name is untouched, so it must still be "Rossi".
        EXPECT_EQ(stored("SELECT PrivateLastName FROM Contacts WHERE ID = ?", id), c.clickNone ? "Rossi" : "Bianchi");
    }
}

// The manager shows one user after another in the same items: the mark
// goes with the user whose date it is.
TEST_F(ExactValues, TheUsersManagerShowsAnUnreadableBirthDateAsStoredAndKeepsIt)
{
    // ISO form, but February 30 does not exist, so the users manager cannot read it either.
    const QString unreadable = QStringLiteral("1980-02-30T00:00:00");
    // Adds an auth account, then a Users row linked to it through account.ID. It returns the Users
    // row id that the grid and the queries use.
    const auto addUser = [this](const char* logon, const QString& birth) {
        TSQLAuthUser account;
        account.LogonName = logon;
        account.DisplayName = logon;
        account.PasswordHashHexa = PasswordDigest("x");
        account.GroupRights = 3;
        EXPECT_GT(db->add(account), 0);
        return db->addValues(TSQLUsers::info(), {{"AuthUserID", account.ID}, {"FullName", QString::fromLatin1(logon)},
                                                 {"BirthDate", birth}});
    };
    const qint64 odd = addUser("odd", unreadable);
    const qint64 plain = addUser("plain", QStringLiteral("1975-04-12T00:00:00"));
    // An admin client opens the manager, unlike the clerk in the contact test.
    auto admin = served->client(true);
    ASSERT_NE(admin, nullptr);
    TUsersFormContext context;
    context.client = admin.get();
    context.programFolder = dir.path() + QLatin1Char('/');
    TUsersForm form(std::move(context));
    form.resize(840, 640);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* grid = control<QTableView>(form, "grdUsers");
    auto* birth = control<QDateEdit>(form, "insItemBirthDate");
    struct Step {
        qint64 id;
        QString shown;
        QString tip;
    };
    // The third step goes back to "odd" after "plain". This shows the mark and tooltip come back,
    // and that "plain" cleared them in between.
    const Step steps[] = {
        {odd, UnreadableDateText(unreadable), UnreadableDateTip(unreadable)},
        {plain, QStringLiteral("12/04/1975"), QString()},
        {odd, UnreadableDateText(unreadable), UnreadableDateTip(unreadable)},
    };
    for (const Step& s : steps) {
        // Rows are found by id through the grid model, not by position.
        ASSERT_TRUE(qvtest::clickRow(grid, form.UsersGrid().rowOfId(s.id)));
        ASSERT_EQ(form.ShownUserId(), s.id);
        EXPECT_EQ(birth->text(), s.shown);
        EXPECT_EQ(birth->toolTip(), s.tip);
    }
    // After the loop "odd" is shown, so this edit and Save write to that user's row.
    typeOver(control<QLineEdit>(form, "insItemFirstName"), "Oddo");
    click(form, "btnSave");
    EXPECT_EQ(stored("SELECT FirstName FROM Users WHERE ID = ?", odd), "Oddo");
    // The unreadable birth date must come back exactly as stored, not turned into another day.
    EXPECT_EQ(stored("SELECT BirthDate FROM Users WHERE ID = ?", odd), unreadable);
}

}  // namespace
