// The advanced search in the main window: made at its first use and kept,
// a found contact opened on the contacts page with its row selected, and
// the results emptied when the database closes.

#include "search/searchform.h"
#include "search/searchitemform.h"
#include "data/records.h"
#include "frame/listpage.h"
#include "contacts/contactspage.h"
#include "tests/support/windowsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

class SearchInTheWindow : public windowtest::InTheWindow {};

TEST_F(SearchInTheWindow, AFoundContactOpensOnItsPage)
{
    TContactsPage* contacts = InstallContactsPage(*window);
    ASSERT_NE(contacts, nullptr);
    InstallSearchForm(*window);
    orm::RestClient* client = openNewDatabase();
    ASSERT_NE(client, nullptr);
    TSQLContacts first, second;
    first.FullName = "Bianchi";
    first.PrivateLastName = "Bianchi";
    first.WorkCompany = "Ferrari";
    second.FullName = "Verdi";
    second.PrivateLastName = "Verdi";
    second.WorkCompany = "Ferrari";
    ASSERT_GT(client->add(first), 0);
    ASSERT_GT(client->add(second), 0);
    window->LoadContacts(true);

    QList<QDialog*> shown;
    inModal = [&](QDialog& d) {
        shown << &d;
        auto* form = qobject_cast<TSearchForm*>(&d);
        ASSERT_NE(form, nullptr);
        if (shown.size() > 1)
            return;  // the second use only shows the same window
        TSearchAdvancedItemForm* row = form->Items()[0];
        row->ItemEntry(230)->trigger();
        row->findChild<QComboBox*>("cmbSearchHowConditions")->setCurrentIndex(6);
        row->findChild<QLineEdit*>("edtSearchWhatText")->setText("Ferrari");
        form->findChild<QPushButton*>("btnSearch")->click();
        // Both contacts share the company "Ferrari", so the search must return exactly two rows.
        ASSERT_EQ(form->Grid().rowCount(), 2);
        form->grdSearchResultCellDblClick(1);
        EXPECT_FALSE(form->isVisible());
    };
    // Starting on section 0 shows that the switch to section 2 comes from the double-click.
    window->ShowSection(0);
    window->mnuAdvancedSearchClick();
    EXPECT_EQ(window->CurrentSection(), 2);
    EXPECT_EQ(contacts->List().selectedId(), second.ID);
    window->mnuAdvancedSearchClick();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], shown[1]);

    auto* form = qobject_cast<TSearchForm*>(window->SearchForm());
    ASSERT_NE(form, nullptr);
    // The results survive the second use because the same form was kept.
    EXPECT_EQ(form->Grid().rowCount(), 2);
    // Closing the database must empty the results and disable Search, even on a form that stays
    // alive.
    window->Session().CloseDatabase();
    EXPECT_EQ(form->Grid().rowCount(), 0);
    EXPECT_FALSE(form->findChild<QPushButton*>("btnSearch")->isEnabled());
}

}  // namespace
