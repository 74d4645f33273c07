// Two instances on one database: what a second instance adds and deletes
// over HTTP shows on the first one's pages at their next reload, and its
// hidden movements are written whole.

#include "tests/accounting/test_accounting_support.h"

namespace accountingtest {
namespace {

using namespace qvaccounting;

class AccountingOverHttp : public AccountingDatabase {};

TEST_F(AccountingOverHttp, ASecondInstancesWritesShowAtTheNextReload)
{
    const qint64 anna = addUser("Anna");
    const qint64 bruno = addUser("Bruno");
    std::unique_ptr<orm::RestClient> remote = served->client(true);
    ASSERT_NE(remote, nullptr);
    PageHarness<TMovementsPage> here(own.get());
    PageHarness<TMovementsBPage> hereB(own.get());
    here.page->Load(false);
    hereB.page->Load(false);

    TSQLMovements m;
    m.IDUserSender = qint32(anna);
    m.IDUserRecipient = qint32(bruno);
    m.Title = "from afar";
    m.Value = "3.00";
    const qint64 id = SaveMovement(*remote, m, -1).id;
    ASSERT_GT(id, 0);
    const TSaveResult b = SaveMovementB(*remote, {anna, bruno, QString::fromUtf8("Sig. \u00C9mile"), "01/02/2026", "-2"}, -1);
    ASSERT_GT(b.id, 0);
    here.page->Load(false);
    hereB.page->Load(false);
    EXPECT_EQ(here.column(clmMovementTitle), QStringList{"from afar"});
    EXPECT_EQ(hereB.column(clmMovementTitle), QStringList{QString::fromUtf8("Sig. \u00C9mile")});
    EXPECT_EQ(hereB.pictures(), QList<int>{2});

    ASSERT_TRUE(DeleteAccountingRows(*remote, TSQLMovements::info(), {id}));
    ASSERT_TRUE(DeleteAccountingRows(*remote, TSQLMovementsB::info(), {b.id}));
    here.page->Load(false);
    hereB.page->Load(false);
    EXPECT_EQ(here.grid().rowCount(), 0);
    EXPECT_EQ(hereB.grid().rowCount(), 0);
}

}  // namespace
}  // namespace accountingtest
