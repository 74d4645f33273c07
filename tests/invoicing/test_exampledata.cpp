// The example database that ships beside the program: opened at the first
// start, it lets a new user make an invoice at once, so the invoice builder
// must find in it a project with an invoicing user, a customer to bill and
// flows not yet billed that it can offer.

#include "data/models.h"
#include "platform/orm/database.h"
#include "platform/orm/resulttable.h"
#include "platform/orm/timestamp.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ExampleDatabase, OffersTheInvoiceBuilderAProjectToBill)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("example.qdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/example.qdb"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto model = CreateDatabaseModel();
    QString error;
    auto db = orm::Database::open(path, *model, {}, &error);
    ASSERT_TRUE(db) << error.toStdString();

    const auto names = db->query(QStringLiteral(
        "SELECT InvoiceParameter1, InvoiceParameter2, InvoiceParameter3, InvoiceParameter4 FROM Version WHERE ID = 1"));
    ASSERT_TRUE(names && names->rowCount() == 1);
    EXPECT_EQ(names->text(0, 0), "Cassa");
    EXPECT_EQ(names->text(0, 1), "IVA");
    EXPECT_EQ(names->text(0, 2), "Ritenuta");
    EXPECT_EQ(names->text(0, 3), "");

    // Per project: its users that may invoice, its customers that the
    // builder offers as recipients (contacts of the customer role), and the
    // invoicing users' flows not yet billed, dated before now, whose user and
    // customer have full names.
    const auto projects = db->query(
        QStringLiteral(
            "SELECT Projects.Title, "
            "(SELECT count(*) FROM ProjectsUsers JOIN Users ON Users.ID = ProjectsUsers.IDUser "
            " WHERE ProjectsUsers.IDProject = Projects.ID AND Users.InvoiceUse = 1), "
            "(SELECT count(*) FROM ProjectsCustomers JOIN Contacts ON Contacts.ID = ProjectsCustomers.IDCustomer "
            " WHERE ProjectsCustomers.IDProject = Projects.ID AND Contacts.Role = 1), "
            "(SELECT count(*) FROM ProjectsFlows JOIN Users ON Users.ID = ProjectsFlows.IDUser "
            " JOIN Contacts ON Contacts.ID = ProjectsFlows.IDCustomer "
            " WHERE ProjectsFlows.IDProject = Projects.ID AND ProjectsFlows.IDInvoice = 0 AND Users.InvoiceUse = 1 "
            " AND Users.FullName <> '' AND Contacts.FullName <> '' AND ProjectsFlows.Date <= ?), "
            "(SELECT count(*) FROM ProjectsFlows WHERE ProjectsFlows.IDProject = Projects.ID AND "
            " CAST(ProjectsFlows.Value AS REAL) < 0) "
            "FROM Projects ORDER BY Projects.ID"),
        {orm::toIsoText(QDateTime::currentDateTime())});
    ASSERT_TRUE(projects);
    ASSERT_GE(projects->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(projects->text(r, 0).toStdString());
        EXPECT_EQ(projects->int64(r, 1), 1);
        EXPECT_EQ(projects->int64(r, 2), 1);
        EXPECT_GE(projects->int64(r, 3), 2);
        // Lines of both kinds: work billed and an advance received.
        EXPECT_GE(projects->int64(r, 4), 1);
    }

    // The invoicing user starts from a template that ships, with its rates.
    const auto user = db->query(QStringLiteral(
        "SELECT InvoiceTemplate, InvoiceParameter1, InvoiceParameter2, InvoiceParameter3, Variable1 FROM Users "
        "WHERE InvoiceUse = 1"));
    ASSERT_TRUE(user && user->rowCount() == 1);
    EXPECT_TRUE(QFile::exists(QStringLiteral(QV_PROGRAM_DIR "/templates/") + user->text(0, 0)));
    EXPECT_EQ(user->int64(0, 1), 4);
    EXPECT_EQ(user->int64(0, 2), 22);
    EXPECT_EQ(user->int64(0, 3), 20);
    EXPECT_FALSE(user->text(0, 4).isEmpty());

    const auto kinds = db->query(QStringLiteral("SELECT count(*) FROM ListInvoicesTypes"));
    ASSERT_TRUE(kinds);
    EXPECT_GE(kinds->int64(0, 0), 1);
}

}  // namespace
