/*
 * Before each test the fixture opens a database file in a temporary folder behind a server and
 * makes a client of its own; teardown frees that client before the server. Helpers write rows
 * through the database handle, not through a client, to set up contacts and the three links that
 * count as use. PageHarness builds a contacts page whose client, access gate, project reloads and
 * modal runs are lambdas reading its own public fields. Tests therefore change those fields
 * between actions and read the counters afterwards.
 */
#pragma once

// What the contacts tests share: a database with its server on an ephemeral
// port, clients in-process and over HTTP, rows made directly in the file,
// and a contacts page over a client with a recorded gate and reloads.

#include "data/messages.h"
#include "data/models.h"
#include "data/newdatabase.h"
#include "data/records.h"
#include "frame/databaseserver.h"
#include "frame/listpage.h"
#include "frame/pagequerycache.h"
#include "platform/orm/database.h"
#include "platform/orm/httpserver.h"
#include "platform/orm/restclient.h"
#include "contacts/contactform.h"
#include "contacts/contactspage.h"
#include "contacts/contactspagelogic.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace contactstest {

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using What = qvtest::ScriptedPrompter::What;

class ContactsDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("contacts.qdb"));
        // ASSERT in SetUp stops this test and prints the server's error text.
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        db = served->db.get();
        // Built with false, against httpClient's true.
        own = served->client(false);
    }

    void TearDown() override
    {
        // The client goes first so it never outlives the server and database it talks to.
        own.reset();
        served.reset();
    }

    std::unique_ptr<orm::RestClient> httpClient() { return served->client(true); }

    qint64 addContact(const QString& last, const QString& first, const QString& company = {}, int role = 1,
                      const std::function<void(TSQLContacts&)>& more = {})
    {
        TSQLContacts c;
        c.PrivateLastName = last;
        c.PrivateFirstName = first;
        c.WorkCompany = company;
        c.Role = role;
        // Trimmed so a missing first name leaves no trailing space: "Rossi" and "" give "Rossi".
        c.FullName = (last + QLatin1Char(' ') + first).trimmed();
        // Runs after the defaults above, so it may overwrite any of them, FullName included.
        if (more)
            more(c);
        const qint64 id = db->add(c);
        // EXPECT rather than ASSERT because gtest's ASSERT needs a void function; the id is
        // returned even when the insert failed.
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }

    qint64 addProject(const QString& title, int status = 0)
    {
        TSQLProjects p;
        p.Title = title;
        p.Status = status;
        return db->add(p);
    }

    // The three ways a contact is in use.
    void nameInProject(qint64 contact)
    {
        TSQLProjectsCustomers pc;
        // Each call makes a new project named after the contact, e.g. contact 7 gives "Project of
        // 7".
        pc.IDProject = qint32(addProject(QStringLiteral("Project of %1").arg(contact)));
        pc.IDCustomer = qint32(contact);
        ASSERT_GT(db->add(pc), 0);
    }
    void nameInInvoice(qint64 contact)
    {
        TSQLInvoicesCustomers ic;
        // Invoice 1 is not created here; only the link row is written.
        ic.IDInvoice = 1;
        ic.IDCustomer = qint32(contact);
        ASSERT_GT(db->add(ic), 0);
    }
    void nameInFlow(qint64 contact)
    {
        TSQLProjectsFlows f;
        // Project 1 is not created here either.
        f.IDProject = 1;
        f.IDCustomer = qint32(contact);
        f.Value = QStringLiteral("10.00");
        ASSERT_GT(db->add(f), 0);
    }

    // Reads the single cell of the count query, row 0 column 0.
    qint64 count(const QString& table) { return db->query(QStringLiteral("SELECT count(*) FROM ") + table)->int64(0, 0); }
    bool exists(qint64 contact)
    {
        // True only when exactly one contact row has this ID.
        return db->query(QStringLiteral("SELECT count(*) FROM Contacts WHERE ID = ?"), {contact})->int64(0, 0) == 1;
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    orm::Database* db = nullptr;
    std::unique_ptr<orm::RestClient> own;
};

// A contacts page on its own, over a client of the test's database, with
// the side panel's role filter and map link beside it.
struct PageHarness {
    explicit PageHarness(orm::RestClient* client)
    {
        TContactsPageContext context;
        // Read at every call, so assigning clientNow later switches the page's client without
        // rebuilding it.
        context.client = [this] { return clientNow; };
        // Logs each code asked for and answers with granted as it stands at that moment.
        context.checkAccess = [this](int code) {
            gateCodes << code;
            return granted;
        };
        context.cache = &cache;
        context.reloadProjects = [this] { ++projectReloads; };
        // The editor is shown as exec() would show it, then the test acts in it.
        context.runModal = [this](QDialog& dialog) {
            ++modals;
            // Reset to 0 first, so a dialog that whileModal leaves alone reports as rejected.
            dialog.setResult(0);
            dialog.show();
            if (whileModal)
                whileModal(dialog);
            const int result = dialog.result();
            dialog.hide();
            return result;
        };
        clientNow = client;
        // Index 0 is "all" and 1 is "none", the indexes the window test selects.
        role.addItems({QStringLiteral("all"), QStringLiteral("none"), QStringLiteral("Customers"),
                       QStringLiteral("Suppliers"), QStringLiteral("Professionals"), QStringLiteral("Technical"),
                       QStringLiteral("Institutions")});
        // The lambdas capture this, so the page must not outlive the harness.
        page = std::make_unique<TContactsPage>(std::move(context));
        page->AttachSidePanel(&role, &map);
    }

    TListGridModel& grid() const { return page->Grid(); }
    TListPage& list() const { return page->List(); }
    template <class T = QWidget>
    T* control(const char* name) const
    {
        // A missing child records a test failure but still returns nullptr to the caller.
        T* c = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    int rowOf(const QString& lastName) const
    {
        // First row whose last name matches, or -1 when none does.
        for (int r = 0; r < grid().rowCount(); ++r)
            if (grid().text(r, qvcontacts::clmContactLastName) == lastName)
                return r;
        return -1;
    }
    QStringList lastNames() const
    {
        QStringList names;
        for (int r = 0; r < grid().rowCount(); ++r)
            names << grid().text(r, qvcontacts::clmContactLastName);
        return names;
    }

    orm::RestClient* clientNow = nullptr;
    bool granted = true;
    QList<int> gateCodes;
    int projectReloads = 0;
    int modals = 0;
    std::function<void(QDialog&)> whileModal;
    TPageQueryCache cache;
    QComboBox role;
    QPushButton map;
    // Declared last, so it is destroyed before the fields its lambdas read.
    std::unique_ptr<TContactsPage> page;
};

// Types a text into an item as a user would, ending with a key release.
inline void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->setText(text);
    // setText sends no key event; this release lets code that listens for key releases see the new
    // text.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(edit, &release);
}

inline QStringList messageTexts(const qvtest::ScriptedPrompter& prompter)
{
    QStringList texts;
    // Only message prompts are kept, in the order the prompter returns them.
    for (const auto& s : prompter.shownOf(What::Message))
        texts << s.text;
    return texts;
}

}  // namespace contactstest
