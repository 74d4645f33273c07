// Every page of the main window and every window with a grid, laid out as a
// person sees it, offscreen, at the default 840 x 640 and at 1600 x 1000:
// each date, time, number and "#" column shows its widest text and its
// title whole, and no column starts beyond the visible width of its grid
// unless a scroll bar leads to it. Each date field's calendar, opened with a
// click on its arrow, shows its weekday titles and day numbers whole.
//
// The office is the example database with a thousand more events, so that
// the running numbers reach four digits.

#include "accounting/accountingpages.h"
#include "agenda/agendapage.h"
#include "records/documentspage.h"
#include "records/notespage.h"
#include "records/passwordspage.h"
#include "reports/reportspage.h"
#include "search/searchform.h"
#include "frame/listpage.h"
#include "platform/orm/database.h"
#include "contacts/contactspage.h"
#include "invoicing/invoicelistform.h"
#include "invoicing/invoicingform.h"
#include "projects/projectsgrid.h"
#include "projects/projectspage.h"
#include "tests/app/test_app_support.h"
#include "tests/support/windowsupport.h"

#include <QAbstractItemView>
#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

namespace {

// A text that a person reads as a date, a time or a number.
bool isFigure(const QString& text)
{
    static const QRegularExpression figure(QStringLiteral(
        "^(?:[-+]?\\d[\\d.,]*%?|\\d{1,2}/\\d{1,2}/\\d{2,4}(?: \\d{1,2}:\\d{2}(?::\\d{2})?)?|\\d{1,2}:\\d{2}(?::\\d{2})?"
        "|\\d{4}-\\d{2}-\\d{2}(?:[ T]\\d{2}:\\d{2}(?::\\d{2})?)?)$"));
    return figure.match(text.trimmed()).hasMatch();
}

QHeaderView* columnHeader(QAbstractItemView* view)
{
    if (auto* table = qobject_cast<QTableView*>(view))
        return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->header();
    return nullptr;
}

// The shown rows of a grid: every row of a table, and the rows of a tree
// under expanded parents.
void shownRows(QAbstractItemView* view, const QModelIndex& parent, QModelIndexList& rows)
{
    auto* tree = qobject_cast<QTreeView*>(view);
    for (int r = 0; r < view->model()->rowCount(parent); ++r) {
        const QModelIndex index = view->model()->index(r, 0, parent);
        rows.append(index);
        if (tree && tree->isExpanded(index))
            shownRows(view, index, rows);
    }
}

QString displayed(QAbstractItemView* view, const QModelIndex& cell)
{
    const QVariant value = cell.data(Qt::DisplayRole);
    if (auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegateForIndex(cell)))
        return value.isValid() ? delegate->displayText(value, view->locale()) : QString();
    return value.toString();
}

// The style option a delegate paints a cell with, its text among it.
struct OptionOf : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

// What is wrong with a shown calendar: a weekday title or a day number that
// its cell cuts.
QStringList calendarFaults(QCalendarWidget& calendar, const QString& field)
{
    auto* view = calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return {field + QStringLiteral(" calendar without its grid")};
    QStringList faults;
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex cell = model->index(r, c);
            QStyleOptionViewItem option;
            option.rect = view->visualRect(cell);
            option.font = view->font();
            option.fontMetrics = QFontMetrics(option.font);
            if (auto* styled = qobject_cast<QStyledItemDelegate*>(view->itemDelegateForIndex(cell))) {
                (styled->*&OptionOf::initStyleOption)(&option, cell);
            } else {
                option.text = cell.data(Qt::DisplayRole).toString();
                const QVariant font = cell.data(Qt::FontRole);
                if (font.isValid())
                    option.font = font.value<QFont>();
            }
            const QFontMetrics metrics(option.font);
            if (option.text.isEmpty())
                continue;
            if (metrics.horizontalAdvance(option.text) + 2 * margin > option.rect.width() ||
                metrics.height() > option.rect.height())
                faults << QStringLiteral("%1 calendar cuts \"%2\" at %3 x %4 px")
                              .arg(field, option.text)
                              .arg(option.rect.width())
                              .arg(option.rect.height());
        }
    }
    return faults;
}

// Opens the calendar of every date field a person can reach with a click on
// the field's arrow, and answers what its calendar cuts.
QStringList datePopupFaults(QWidget& window)
{
    QStringList faults;
    for (QDateTimeEdit* field : window.findChildren<QDateTimeEdit*>()) {
        if (!field->calendarPopup() || !field->isVisible() || !field->isEnabled() || field->isReadOnly() ||
            field->visibleRegion().isEmpty())
            continue;
        const QString name = field->objectName();
        QStyleOptionComboBox box;
        box.initFrom(field);
        box.editable = true;
        box.subControls = QStyle::SC_All;
        const QRect arrow = field->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxArrow, field);
        QTest::mouseClick(field, Qt::LeftButton, {}, arrow.center());
        QCalendarWidget* calendar = field->calendarWidget();
        if (!calendar || !calendar->isVisible()) {
            faults << name + QStringLiteral(": a click on the arrow shows no calendar");
            continue;
        }
        QApplication::processEvents();
        faults << calendarFaults(*calendar, name);
        calendar->window()->close();
    }
    return faults;
}

// What is wrong with the grids of a window, one line per fault; empty when
// all is well. withinViewport: also the rule of the columns beyond the
// visible width; everyTitle: every column's title whole, not only those of
// the figures.
QStringList layoutFaults(QWidget& window, bool withinViewport, bool everyTitle = false)
{
    QStringList faults;
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        QHeaderView* header = columnHeader(view);
        if (!view->isVisible() || !header || !view->model() || header->isHidden())
            continue;
        const QString grid = view->objectName().isEmpty() ? QStringLiteral("(grid)") : view->objectName();
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int headerMargin = view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        QModelIndexList rows;
        shownRows(view, QModelIndex(), rows);
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
            const int width = header->sectionSize(c);
            // What a person sees of the grid: a page wider than its window
            // is cut by the window, not by the grid.
            const int seen = view->viewport()->visibleRegion().boundingRect().right() + 1;
            const QScrollBar* bar = view->horizontalScrollBar();
            const bool scrolls = bar->isVisible() && !bar->visibleRegion().isEmpty();
            if (withinViewport && header->sectionPosition(c) >= seen && !scrolls)
                faults << QStringLiteral("%1 column \"%2\" starts at %3, beyond the %4 px seen, without a scroll bar")
                              .arg(grid, title)
                              .arg(header->sectionPosition(c))
                              .arg(seen);
            QStringList texts;
            bool figures = true;
            for (const QModelIndex& row : rows) {
                const QString text = displayed(view, row.siblingAtColumn(c));
                if (text.isEmpty())
                    continue;
                figures = figures && isFigure(text);
                texts << text;
            }
            const bool figure = title == QLatin1String("#") || (figures && !texts.isEmpty());
            const QFontMetrics headerMetrics(header->font());
            if ((figure || everyTitle) && headerMetrics.horizontalAdvance(title) + 2 * headerMargin > width)
                faults << QStringLiteral("%1 title \"%2\" cut at %3 px").arg(grid, title).arg(width);
            if (!figure)
                continue;
            for (const QModelIndex& row : rows) {
                const QModelIndex cell = row.siblingAtColumn(c);
                const QString text = displayed(view, cell);
                const QVariant font = cell.data(Qt::FontRole);
                const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view->font());
                if (!text.isEmpty() && metrics.horizontalAdvance(text) + 2 * margin > width) {
                    faults << QStringLiteral("%1 column \"%2\" cuts \"%3\" at %4 px").arg(grid, title, text).arg(width);
                    break;
                }
            }
        }
    }
    return faults;
}

class WindowLayout : public apptest::EveryPageInTheWindow {
protected:
    void SetUp() override
    {
        InTheWindow::SetUp();
        installEveryPage();
        InstallSearchForm(*window);
        openExampleOffice();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(db->beginTransaction());
        for (int i = 0; i < 1100; ++i) {
            const QString from = QDateTime::currentDateTime().addDays(i % 30).toString("yyyy-MM-dd'T'10:00:00");
            const QString to = QDateTime::currentDateTime().addDays(i % 30 + 3).toString("yyyy-MM-dd'T'23:59:59");
            ASSERT_TRUE(db->execute("INSERT INTO Agenda (Title, Place, DateFrom, DateTo, Color, Allarm, AllarmWhen, "
                                    "AllarmWhenKind) VALUES (?, ?, ?, ?, '#FFFFFF', ?, 2, 2)",
                                    {QStringLiteral("Event %1").arg(i), QStringLiteral("Sala riunioni"), from, to,
                                     i < 3 ? 1 : 0}));
        }
        ASSERT_TRUE(db->commit());
        window->mnuForceDataUpdateClick();
    }

    // Shows the window at a size, lets it settle, and answers its faults,
    // its date fields' calendars among them.
    QStringList faultsAt(QWidget& w, QSize size, bool everyTitle = false)
    {
        w.resize(size);
        w.show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        return layoutFaults(w, size.width() <= 840, everyTitle) + datePopupFaults(w);
    }
};

// Every page at both sizes; each dialog with a grid as its command opens it
// over the page, at the size it opens with, then stretched to the larger one.
TEST_F(WindowLayout, EveryGridShowsItsFiguresWholeAndReachesEveryColumn)
{
    struct Page {
        const char* name;
        std::function<void()> show;
    };
    const Page pages[] = {
        {"home", [&] { window->ShowSection(0); }},
        {"projects", [&] { window->ShowSection(1); }},
        {"projects, expanded", [&] { window->ShowSection(1); window->lnkProjectsExpandClick(); }},
        {"contacts", [&] { window->ShowSection(2); }},
        {"agenda list", [&] { window->ShowSection(3); window->lnkAgendaListClick(); }},
        {"agenda day", [&] { window->ShowSection(3); window->lnkAgendaDayClick(); }},
        {"agenda week", [&] { window->ShowSection(3); window->lnkAgendaWeekClick(); }},
        {"agenda month", [&] { window->ShowSection(3); window->lnkAgendaMonthClick(); }},
        {"agenda year", [&] { window->ShowSection(3); window->lnkAgendaYearClick(); }},
        {"reports summary", [&] { window->ShowSection(4); window->lnkSummaryClick(); }},
        {"reports statistics", [&] { window->ShowSection(4); window->lnkWarningClick(); }},
        {"common cash flows", [&] { window->ShowSection(5); window->lnkCommonCashFlowsClick(); }},
        {"movements", [&] { window->ShowSection(5); window->lnkMovementsClick(); }},
        {"documents", [&] { window->ShowSection(6); window->lnkDocumentsClick(); }},
        {"passwords", [&] { window->ShowSection(6); window->lnkPasswordsClick(); }},
        {"notes", [&] { window->ShowSection(6); window->lnkNotesClick(); }},
    };
    for (const QSize size : {QSize(840, 640), QSize(1600, 1000)}) {
        for (const Page& p : pages) {
            SCOPED_TRACE(p.name);
            window->resize(size);
            window->show();
            p.show();
            const QStringList faults = faultsAt(*window, size);
            EXPECT_TRUE(faults.isEmpty()) << size.width() << "x" << size.height() << "\n"
                                          << faults.join('\n').toStdString();
        }
    }

    // The dialogs: each is checked where it opens, through inModal, or, for
    // a window a module runs in its own modal loop, once it shows.
    struct Dialog {
        const char* name;
        std::function<void()> open;
        std::function<void(QDialog&)> fill;  // what a person does before looking
        const char* ownLoop = nullptr;        // the object name of a module's window
        bool everyTitle = false;              // every column's title whole
    };
    const auto tabsOf = [](QDialog& d) { return d.findChildren<QTabWidget*>(); };
    QStringList checked;
    const auto look = [&](QDialog& d, const char* name, bool everyTitle) {
        QList<QTabWidget*> tabs = tabsOf(d);
        const QSize opened = d.size();
        for (const QSize size : {opened, QSize(1600, 1000)}) {
            if (size != opened && d.minimumSize() == d.maximumSize())
                continue;  // a window of fixed size
            const auto checkHere = [&](const QString& where) {
                const QStringList faults = faultsAt(d, size, everyTitle);
                EXPECT_TRUE(faults.isEmpty()) << name << " " << where.toStdString() << " " << size.width() << "x"
                                              << size.height() << "\n"
                                              << faults.join('\n').toStdString();
            };
            if (tabs.isEmpty()) {
                checkHere(QString());
                continue;
            }
            for (int t = 0; t < tabs[0]->count(); ++t) {
                if (!tabs[0]->isTabVisible(t))
                    continue;
                tabs[0]->setCurrentIndex(t);
                checkHere(tabs[0]->tabText(t));
            }
        }
        checked << QString::fromLatin1(name);
    };
    // The import wizard: a file of contacts read as CSV; in its preview a
    // person clicks a column and picks the field it goes to, the longest
    // names among them.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_IMPORT_LIBRARY), dir.file(QStringLiteral("libqvintake.so"))));
    const QString people = dir.file(QStringLiteral("people.csv"));
    ASSERT_TRUE(qvtest::writeFile(people, "Anna;Rossi;12/05/1980;1234567.50;Roma\n"
                                          "Ugo;Bassi;31/12/1975;-0.25;Lu\n"));
    const auto previewImport = [&](QDialog& d) {
        const auto pick = [&](const char* name, const QString& text) {
            auto* combo = d.findChild<QComboBox*>(QString::fromLatin1(name));
            ASSERT_NE(combo, nullptr) << name;
            combo->setCurrentIndex(combo->findText(text));
            emit combo->activated(combo->currentIndex());
        };
        const auto press = [&](const char* name) {
            auto* button = d.findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            QTest::mouseClick(button, Qt::LeftButton);
        };
        pick("cmbFormatDestination", QStringLiteral("Contacts"));
        pick("cmbFormatInputType", QStringLiteral("CSV files (*.csv; *.txt)"));
        auto* file = d.findChild<QLineEdit*>(QStringLiteral("edtFormatFilename"));
        ASSERT_NE(file, nullptr);
        file->setFocus();
        QTest::keyClicks(file, people);
        press("btnNext");
        press("btnNext");
        auto* preview = d.findChild<QTableWidget*>(QStringLiteral("grdPreview"));
        auto* field = d.findChild<QComboBox*>(QStringLiteral("cmbAssingTo"));
        ASSERT_TRUE(preview && field && preview->isVisible());
        ASSERT_EQ(preview->columnCount(), 5);
        const std::pair<int, const char*> assigned[] = {
            {0, "Private - First name"}, {2, "Private - Birthdate"}, {3, "Private - Birth country"}};
        for (const auto& [column, name] : assigned) {
            QTest::mouseClick(preview->viewport(), Qt::LeftButton, {},
                              preview->visualRect(preview->model()->index(0, column)).center());
            // The field's list opens and the field is clicked.
            const int target = field->findText(QString::fromLatin1(name));
            ASSERT_GT(target, 0) << name;
            field->showPopup();
            QAbstractItemView* list = field->view();
            const QModelIndex item = list->model()->index(target, 0);
            list->scrollTo(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        }
        for (const auto& [column, name] : assigned)
            ASSERT_EQ(preview->model()->headerData(column, Qt::Horizontal).toString(), name);
    };
    const Dialog dialogs[] = {
        {"event editor",
         [&] {
             window->ShowSection(3);
             window->lnkAgendaListClick();
             agenda->List().selectRow(0);
             agenda->btnAgendaEditClick();
         },
         {}},
        {"alarm window", [&] { window->mnuViewAllarmsClick(); }, {}},
        {"project editor",
         [&] {
             window->ShowSection(1);
             projects->View().setCurrentIndex(projects->Grid().indexOfFlatRow(0));
             projects->btnProjectEditClick();
         },
         {}},
        {"advanced search",
         [&] { window->mnuAdvancedSearchClick(); },
         [](QDialog& d) {
             if (auto* form = qobject_cast<TSearchForm*>(&d))
                 form->btnSearchClick();
         }},
        {"users manager", [&] { window->mnuUsersManagerClick(); }, {}},
        {"contact editor",
         [&] {
             window->ShowSection(2);
             contacts->List().selectRow(0);
             window->btnContactEditClick();
         },
         {}},
        {"invoice builder", [&] { ShowInvoicingForm(*window, projects->Grid().flat().rowId(0), -1, window.get()); }, {}},
        {"invoice list",
         [&] {
             ShowInvoiceList(*window, 0, QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                             QDateTime(QDate(2100, 1, 1), QTime(0, 0)), {}, {});
         },
         {}},
        {"database properties", [&] { window->mnuDatabasePropertiesClick(); }, {}},
        {"settings", [&] { window->mnuSettingsClick(); }, {}},
        {"lan view", [&] { window->mnuLanViewClick(); }, {}},
        {"import wizard's preview", [&] { window->mnuImportClick(); }, previewImport, "ImportForm", true},
    };
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        bool opened = false;
        inModal = [&](QDialog& d) {
            if (opened)
                return;  // a dialog the looked-at one opens
            opened = true;
            if (dialog.fill)
                dialog.fill(d);
            look(d, dialog.name, dialog.everyTitle);
        };
        QTimer poll;
        if (dialog.ownLoop) {
            QObject::connect(&poll, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* d = qobject_cast<QDialog*>(w);
                    if (d && d->isVisible() && d->objectName() == QLatin1String(dialog.ownLoop)) {
                        poll.stop();
                        inModal(*d);
                        d->reject();
                        return;
                    }
                }
            });
            poll.start(10);
        }
        dialog.open();
        EXPECT_TRUE(opened) << dialog.name << " did not open";
        inModal = {};
    }
}

}  // namespace

namespace {

// The side panels and the reports' period as designed: the agenda's views
// under "Navigation" in the order List, Day, Week, Month, Year; the projects'
// links in a "Tools" panel; each report period in an "Options" box.
class DesignedPanels : public windowtest::InTheWindow {};

TEST_F(DesignedPanels, LinksInTheirOrderUnderTheirCaptions)
{
    window->resize(840, 640);
    window->show();
    window->ShowSection(3);
    QApplication::processEvents();
    const auto top = [&](const char* name) {
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w ? w->mapTo(window.get(), QPoint()).y() : -1;
    };
    EXPECT_EQ(window->findChild<QLabel*>("lblAgendaNavigation")->text(), "Navigation");
    const QList<int> order = {top("lblAgendaNavigation"), top("lnkAgendaList"), top("lnkAgendaDay"),
                              top("lnkAgendaWeek"), top("lnkAgendaMonth"), top("lnkAgendaYear")};
    for (qsizetype i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1], order[i]) << i;

    window->ShowSection(1);
    QApplication::processEvents();
    auto* tools = window->findChild<QAbstractButton*>("lblProjectsTools");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->text(), "Tools");
    auto* panel = window->findChild<QWidget*>("grpProjectsTools");
    for (const char* link : {"lnkProjectsHighlights", "lnkProjectsExpand"})
        EXPECT_EQ(window->findChild<QWidget*>(link)->parentWidget(), panel) << link;
    tools->click();  // folds the panel away and back
    EXPECT_TRUE(panel->isHidden());
    tools->click();
    EXPECT_FALSE(panel->isHidden());

    for (const char* prefix : {"SummaryInvoices", "SummaryProjects", "WarningInvoices"}) {
        auto* box = window->findChild<QGroupBox*>(QStringLiteral("grp%1Options").arg(prefix));
        ASSERT_NE(box, nullptr) << prefix;
        EXPECT_EQ(box->title(), "Options");
        EXPECT_TRUE(box->isAncestorOf(window->findChild<QWidget*>(QStringLiteral("insItem%1From").arg(prefix))));
        EXPECT_TRUE(box->isAncestorOf(window->findChild<QWidget*>(QStringLiteral("insItem%1To").arg(prefix))));
    }
}

}  // namespace
