// Texts read whole as a person sees them: every page of the main window at
// 840 x 640 and at 1600 x 1000, reached with the mouse, shows each visible
// cell's text whole or gives it a tip that shows it whole (measured with the
// cell's own font); the month planner's bars keep their start time and the
// beginning of their title, the year planner shows its "+n" and the events'
// pictures; the alarm window shows its Duration without a scroll bar; the
// fiscal-code calendar shows its last week above "Oggi"; the reports' charts
// draw every axis label whole, however large the sums.
//
// With QV_SHOTS set to a folder, each page and window is also saved there as
// a picture at both sizes.

#include "accounting/accountingpages.h"
#include "agenda/agendapage.h"
#include "agenda/allarmform.h"
#include "contacts/contactspage.h"
#include "contacts/fiscalcodeform.h"
#include "data/moneysql.h"
#include "frame/listpage.h"
#include "network/sessionlog.h"
#include "platform/orm/database.h"
#include "platform/planner/cellplanners.h"
#include "platform/planner/dayplanner.h"
#include "projects/projectspage.h"
#include "records/documentspage.h"
#include "records/notespage.h"
#include "records/passwordspage.h"
#include "reports/reportspage.h"
#include "tests/app/test_app_support.h"
#include "tests/support/windowsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

namespace {

// The style option a delegate paints a cell with.
struct OptionOf : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Saves what a widget shows when QV_SHOTS names a folder.
void shoot(QWidget& w, const QString& name)
{
    const QString folder = qEnvironmentVariable("QV_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    w.grab().save(QDir(folder).filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(w.width()).arg(w.height())));
}

// The cells of the visible grids of a window that show less than their text
// and have no tip that shows it whole; one line per fault.
QStringList hiddenTexts(QWidget& window)
{
    QStringList faults;
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || !view->model() || view->visibleRegion().isEmpty() ||
            view->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QHeaderView* header = nullptr;
        if (auto* table = qobject_cast<QTableView*>(view))
            header = table->horizontalHeader();
        else if (auto* tree = qobject_cast<QTreeView*>(view))
            header = tree->header();
        if (!header)
            continue;
        const QRect seen = view->viewport()->rect();
        const QAbstractItemModel* model = view->model();
        // The rows in view: a tree's shown rows, a table's rows.
        QModelIndexList rows;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex index = model->index(r, 0, parent);
                rows << index;
                auto* tree = qobject_cast<QTreeView*>(view);
                if (tree && tree->isExpanded(index))
                    walk(index);
            }
        };
        walk(QModelIndex());
        for (const QModelIndex& row : rows) {
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                const QModelIndex cell = row.siblingAtColumn(c);
                const QRect rect = view->visualRect(cell);
                if (!rect.isValid() || !seen.intersects(rect))
                    continue;
                QStyleOptionViewItem option;
                option.initFrom(view);
                option.rect = rect;
                option.widget = view;
                option.font = view->font();
                auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegateForIndex(cell));
                if (!delegate)
                    continue;
                (delegate->*&OptionOf::initStyleOption)(&option, cell);
                const auto* table = qobject_cast<QTableView*>(view);
                const auto* tree = qobject_cast<QTreeView*>(view);
                if ((table && table->wordWrap()) || (tree && tree->wordWrap()))
                    option.features |= QStyleOptionViewItem::WrapText;
                if (option.text.isEmpty())
                    continue;
                // What a person sees of the cell: the part inside the viewport.
                // The list pages fit their columns to the window; a grid
                // that cannot (the reports' rows of sums) scrolls sideways,
                // and a column its edge crosses is read whole by scrolling.
                QStyleOptionViewItem inView = option;
                const bool scrolls = !qobject_cast<TListGridView*>(view) && view->horizontalScrollBar()->maximum() > 0;
                inView.rect = scrolls ? rect : rect.intersected(seen);
                const QRect room = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &inView, view);
                const QFontMetrics metrics(option.font);
                int widest = 0;
                const QStringList lines = option.text.split(QChar::LineSeparator).join('\n').split('\n');
                for (const QString& line : lines)
                    widest = std::max(widest, metrics.horizontalAdvance(line));
                bool whole = widest <= room.width() &&
                             int(lines.size()) * metrics.lineSpacing() <= rect.height() + metrics.leading() + 2;
                if (!whole && (option.features & QStyleOptionViewItem::WrapText)) {
                    // A wrapping cell shows its words on as many lines as it has room for.
                    const QRect wrapped = metrics.boundingRect(room, Qt::TextWordWrap, option.text);
                    whole = wrapped.width() <= room.width() && wrapped.height() <= rect.height();
                }
                if (whole)
                    continue;
                // A date or an amount is read whole in its cell; another text
                // may leave the rest to its tip.
                const QString tip = cell.data(Qt::ToolTipRole).toString();
                if (!ListTextIsFigure(option.text) && tip.contains(cell.data(Qt::DisplayRole).toString()) &&
                    !tip.isEmpty())
                    continue;
                faults << QStringLiteral("%1 \"%2\": \"%3\" cut at %4 px")
                              .arg(view->objectName(), model->headerData(c, Qt::Horizontal).toString(), option.text)
                              .arg(room.width());
                break;
            }
        }
    }
    return faults;
}

// What the month and year planners of a window hide: a month bar that lost
// its time or its title with no tip showing it whole, a "+n" cut with no tip;
// `pictures` counts the bars that show pictures.
QStringList plannerFaults(QWidget& window, int* pictures)
{
    QStringList faults;
    for (TDayCellPlanner* planner : window.findChildren<TDayCellPlanner*>()) {
        if (!planner->isVisible())
            continue;
        const QString name = planner->objectName();
        const QFontMetrics metrics(planner->font());
        for (int day = 0; day < planner->DayCount(); ++day) {
            const TCellLayout& cell = planner->Cell(day);
            for (const TCellBar& bar : cell.bars) {
                const TDayCellPlanner::DrawnBar drawn = planner->BarDrawn(bar);
                *pictures += drawn.icons > 0 ? 1 : 0;
                if (drawn.text.isEmpty() && qobject_cast<TMonthPlanner*>(planner) == nullptr)
                    continue;
                const QString label = PlannerBarLabel(*bar.item);
                const QString time = bar.item->AllDay ? QString() : bar.item->Start.toString("hh:mm ");
                if (!drawn.text.startsWith(time + bar.item->Subject.left(1)))
                    faults << QStringLiteral("%1 bar \"%2\" drawn as \"%3\"").arg(name, label, drawn.text);
                if (metrics.horizontalAdvance(drawn.text) > drawn.textRect.width() + 1)
                    faults << QStringLiteral("%1 bar \"%2\" wider than its bar").arg(name, drawn.text);
                if (drawn.text != label && planner->ToolTipAt(bar.rect.center().toPoint()) != label)
                    faults << QStringLiteral("%1 bar \"%2\" cut without a tip").arg(name, label);
            }
            if (cell.hidden > 0) {
                const QString more = QStringLiteral("+%1").arg(cell.hidden);
                QFont f = planner->font();
                while (QFontMetricsF(f).horizontalAdvance(more) > cell.moreRect.width() && f.pointSizeF() > 6)
                    f.setPointSizeF(std::max(6.0, f.pointSizeF() - 0.5));
                const QString tip = planner->ToolTipAt(cell.moreRect.center().toPoint());
                if (QFontMetricsF(f).horizontalAdvance(more) > cell.moreRect.width() + 2 &&
                    tip.count('\n') + 1 != cell.hidden)
                    faults << QStringLiteral("%1 \"%2\" cut without a tip").arg(name, more);
                if (tip.count('\n') + 1 != cell.hidden)
                    faults << QStringLiteral("%1 \"%2\" tips %3 items").arg(name, more).arg(tip.count('\n') + 1);
            }
        }
    }
    return faults;
}

// The day and week planners: a box that cannot show its whole label tips it.
QStringList dayPlannerFaults(QWidget& window)
{
    QStringList faults;
    for (TDayPlanner* planner : window.findChildren<TDayPlanner*>()) {
        if (!planner->isVisible())
            continue;
        for (const TDayBox& box : planner->Layout().boxes) {
            const QRect rect = planner->ItemRect(box.item->Key);
            if (!rect.isValid() || !planner->rect().contains(rect.center()))
                continue;
            const QString label = PlannerBarLabel(*box.item);
            if (planner->ToolTipAt(rect.center()) != label)
                faults << QStringLiteral("%1 box \"%2\" without its tip").arg(planner->objectName(), label);
        }
    }
    return faults;
}

// What the visible charts draw cut: an axis label, axis title or chart title
// ended with "..." or pushed past the chart's edge; a bucket number wider
// (in the axis's label font) than its room, half the way to each shown
// neighbour and the plot's edge; a legend item wider than the legend under
// the chart, or a legend whose rows its height does not hold. `labels`
// counts the value axis's texts and `numbers` the buckets' numbers.
QStringList chartFaults(QWidget& window, int* labels, int* numbers)
{
    QStringList faults;
    for (QChartView* view : window.findChildren<QChartView*>()) {
        if (!view->isVisible() || !view->chart())
            continue;
        QChart* chart = view->chart();
        const QString name = view->objectName();
        const QRectF room = chart->sceneBoundingRect();
        const QRectF plot = chart->mapRectToScene(chart->plotArea());
        QList<QGraphicsTextItem*> below;
        for (QGraphicsItem* item : view->scene()->items()) {
            auto* text = item->toGraphicsObject() ? qobject_cast<QGraphicsTextItem*>(item->toGraphicsObject()) : nullptr;
            if (!text || !text->isVisible() || text->toPlainText().trimmed().isEmpty())
                continue;
            const QString shown = text->toPlainText();
            const QRectF at = text->sceneBoundingRect();
            if (at.center().x() < plot.left())
                ++*labels;
            else if (at.top() >= plot.bottom() && !shown.contains(QLatin1String("Time")))
                below << text;
            if (shown.contains(QLatin1String("...")) || shown.contains(QChar(0x2026)))
                faults << QStringLiteral("%1 \"%2\" cut").arg(name, shown);
            else if (!room.contains(at))
                faults << QStringLiteral("%1 \"%2\" past the chart's edge").arg(name, shown);
        }
        // The buckets' numbers, left to right.
        std::sort(below.begin(), below.end(), [](QGraphicsTextItem* a, QGraphicsTextItem* b) {
            return a->sceneBoundingRect().center().x() < b->sceneBoundingRect().center().x();
        });
        const auto* axisX = chart->axes(Qt::Horizontal).value(0);
        const QFontMetricsF metrics(axisX ? axisX->labelsFont() : QFont());
        for (qsizetype i = 0; i < below.size(); ++i) {
            const QString shown = below[i]->toPlainText();
            bool number = false;
            shown.toInt(&number);
            if (!number) {
                faults << QStringLiteral("%1 bucket \"%2\" is no number").arg(name, shown);
                continue;
            }
            ++*numbers;
            const qreal x = below[i]->sceneBoundingRect().center().x();
            const qreal left = i > 0 ? (x - below[i - 1]->sceneBoundingRect().center().x()) / 2 : x - plot.left() + 8;
            const qreal right = i + 1 < below.size() ? (below[i + 1]->sceneBoundingRect().center().x() - x) / 2
                                                      : room.right() - x;
            if (metrics.horizontalAdvance(shown) / 2 > std::min(left, right))
                faults << QStringLiteral("%1 bucket \"%2\" wider than its room").arg(name, shown);
        }
        // The legend under the chart.
        auto* legend = view->parentWidget()->findChild<QLabel*>(name.mid(3).prepend("lbl") + "ChartLegend");
        if (!legend) {
            faults << QStringLiteral("%1 has no legend").arg(name);
            continue;
        }
        if (!legend->isVisible())
            continue;
        const QFontMetrics legendMetrics(legend->font());
        for (const QString& item : legend->toolTip().split('\n'))
            if (legendMetrics.horizontalAdvance(QStringLiteral("\u25a0 ") + item) > legend->contentsRect().width())
                faults << QStringLiteral("%1 legend \"%2\" wider than the legend").arg(name, item);
        if (legend->height() < legend->heightForWidth(legend->width()) ||
            !legend->parentWidget()->rect().contains(legend->geometry()))
            faults << QStringLiteral("%1 legend cut: %2 px high for %3").arg(name).arg(legend->height()).arg(
                legend->heightForWidth(legend->width()));
    }
    return faults;
}

class WindowsInUse : public apptest::EveryPageInTheWindow {
protected:
    // The reports' sums, as the program sets up before opening a database.
    static void SetUpTestSuite() { InstallMoneyFunction(); }

    void SetUp() override
    {
        InTheWindow::SetUp();
        installEveryPage();
        InstallFiscalCode(*window);
        openExampleOffice();
        if (HasFatalFailure())
            return;
        // Today's month full: a dozen timed events a day on its first days,
        // some with long titles, three with alarms due now.
        // From today on: the agenda leaves past events out.
        const QDate first = QDate::currentDate();
        ASSERT_TRUE(db->beginTransaction());
        for (int i = 0; i < 60; ++i) {
            const QDate day = first.addDays(i % 5);
            const QString from = day.toString("yyyy-MM-dd'T'") + QStringLiteral("%1:00:00").arg(8 + i % 10, 2, 10, QChar('0'));
            const QString to = day.toString("yyyy-MM-dd'T'") + QStringLiteral("%1:30:00").arg(8 + i % 10, 2, 10, QChar('0'));
            const QString title = i % 3 == 0 ? QStringLiteral("Sopralluogo cantiere via Garibaldi %1").arg(i)
                                             : QStringLiteral("Riunione %1").arg(i);
            ASSERT_TRUE(db->execute("INSERT INTO Agenda (Title, Place, DateFrom, DateTo, Color, Allarm, AllarmWhen, "
                                    "AllarmWhenKind, Priority, Kind) VALUES (?, ?, ?, ?, '#FFFFFF', 0, 2, 2, ?, ?)",
                                    {title, QStringLiteral("Sala riunioni"), from, to, i % 3, i % 2}));
        }
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(db->execute(
                "INSERT INTO Agenda (Title, Place, DateFrom, DateTo, Color, Allarm, AllarmWhen, AllarmWhenKind) "
                "VALUES (?, ?, ?, ?, '#FFFFFF', 1, 2, 2)",
                {QStringLiteral("Consegna progetto esecutivo %1").arg(i), QStringLiteral("Ufficio tecnico comunale"),
                 now.addSecs(60).toString("yyyy-MM-dd'T'HH:mm:ss"),
                 now.addDays(2).addSecs(3 * 3600 + 17 * 60).toString("yyyy-MM-dd'T'HH:mm:ss")}));
        // The accounting's largest amounts and long titles.
        for (int i = 0; i < 4; ++i) {
            const QString day = first.addDays(-i).toString("yyyy-MM-dd'T'00:00:00");
            const QString amount = (i % 2 ? QStringLiteral("-") : QString()) + QStringLiteral("123456789012.") +
                                   QString::number(10 + i);
            ASSERT_TRUE(db->execute("INSERT INTO Movements (IDUserSender, IDUserRecipient, Title, Date, Value) "
                                    "VALUES (1, 2, ?, ?, ?)",
                                    {QStringLiteral("Rimborso spese trasferta cantiere di Bergamo %1").arg(i), day, amount}));
            ASSERT_TRUE(db->execute("INSERT INTO CommonCashFlows (IDUser, SKU, Title, Date, Value, Kind) "
                                    "VALUES (1, ?, ?, ?, ?, '0')",
                                    {QStringLiteral("SKU-2026-000%1").arg(i),
                                     QStringLiteral("Canone annuale manutenzione impianti %1").arg(i), day, amount}));
        }
        // The reports' largest figures: a user with a long name whose flows,
        // transfers and invoices add up to 18-digit sums, and a project of
        // them with a long title in the warnings' period.
        ASSERT_TRUE(db->execute("INSERT INTO Users (FullName) VALUES (?)",
                                {QStringLiteral("Bartolomeo Giovanni Maria Cavalcanti della Rovere di Montefeltro")}));
        const qint64 rich = db->query("SELECT last_insert_rowid()")->int64(0, 0);
        ASSERT_TRUE(db->execute("INSERT INTO Projects (Title, Status, DateFrom, DateTo) VALUES (?, 4, ?, ?)",
                                {QStringLiteral("Ristrutturazione e ampliamento del complesso residenziale "
                                                "di via Giuseppe Garibaldi a Bergamo Alta"),
                                 first.addDays(-20).toString("yyyy-MM-dd'T'00:00:00"),
                                 first.addDays(-1).toString("yyyy-MM-dd'T'00:00:00")}));
        const qint64 big = db->query("SELECT last_insert_rowid()")->int64(0, 0);
        const QString day = first.addDays(-2).toString("yyyy-MM-dd'T'00:00:00");
        ASSERT_TRUE(db->execute("INSERT INTO ProjectsInvoices (IDProject, Title, Date, TotalWithdrawals, "
                                "TotalDeposits, Fee, ParameterValue1) VALUES (?, 'Fattura', ?, ?, ?, ?, ?)",
                                {big, day, QStringLiteral("-9999999999999999.99"),
                                 QStringLiteral("9999999999999999.99"), QStringLiteral("9999999999999999.99"),
                                 QStringLiteral("9999999999999999.99")}));
        const qint64 invoice = db->query("SELECT last_insert_rowid()")->int64(0, 0);
        ASSERT_TRUE(db->execute("INSERT INTO InvoicesUsers (IDInvoice, IDUser) VALUES (?, ?)", {invoice, rich}));
        for (const char* value : {"4999999999999999.99", "4999999999999999.99", "-4999999999999999.99",
                                  "-4999999999999999.99"}) {
            ASSERT_TRUE(db->execute("INSERT INTO ProjectsFlows (IDProject, IDUser, IDInvoice, Title, Date, Value) "
                                    "VALUES (?, ?, ?, 'Acconto', ?, ?)",
                                    {big, rich, invoice, day, QString::fromLatin1(value)}));
            ASSERT_TRUE(db->execute("INSERT INTO Movements (IDUserSender, IDUserRecipient, Title, Date, Value) "
                                    "VALUES (?, 1, 'Giroconto', ?, ?)",
                                    {rich, day, QString::fromLatin1(value).remove('-')}));
            ASSERT_TRUE(db->execute("INSERT INTO CommonCashFlows (IDUser, SKU, Title, Date, Value, Kind) "
                                    "VALUES (?, 'SKU', 'Canone', ?, ?, '0')",
                                    {rich, day, QString::fromLatin1(value).remove('-')}));
        }
        // Users whose sums are small and 7-digit, for the charts' value axes.
        for (const auto& [name, amount] : {std::pair{"Piccoli Anna", "12.50"}, std::pair{"Mediani Carla", "1234567.89"}}) {
            ASSERT_TRUE(db->execute("INSERT INTO Users (FullName) VALUES (?)", {QString::fromLatin1(name)}));
            const qint64 id = db->query("SELECT last_insert_rowid()")->int64(0, 0);
            const QString value = QString::fromLatin1(amount);
            ASSERT_TRUE(db->execute("INSERT INTO ProjectsInvoices (IDProject, Title, Date, TotalWithdrawals, "
                                    "TotalDeposits, Fee, ParameterValue1) VALUES (?, 'Fattura', ?, ?, ?, ?, ?)",
                                    {big, day, "-" + value, value, value, value}));
            const qint64 bill = db->query("SELECT last_insert_rowid()")->int64(0, 0);
            ASSERT_TRUE(db->execute("INSERT INTO InvoicesUsers (IDInvoice, IDUser) VALUES (?, ?)", {bill, id}));
            ASSERT_TRUE(db->execute("INSERT INTO ProjectsFlows (IDProject, IDUser, IDInvoice, Title, Date, Value) "
                                    "VALUES (?, ?, ?, 'Acconto', ?, ?)",
                                    {big, id, bill, day, value}));
            ASSERT_TRUE(db->execute("INSERT INTO Movements (IDUserSender, IDUserRecipient, Title, Date, Value) "
                                    "VALUES (?, 1, 'Giroconto', ?, ?)",
                                    {id, day, value}));
            ASSERT_TRUE(db->execute("INSERT INTO CommonCashFlows (IDUser, SKU, Title, Date, Value, Kind) "
                                    "VALUES (?, 'SKU', 'Canone', ?, ?, '0')",
                                    {id, day, value}));
        }
        ASSERT_TRUE(db->commit());
        db->noteWrite();
        window->mnuForceDataUpdateClick();
    }

    // Both charts, each on its tab, for every user: small sums, 7-digit ones,
    // 18-digit ones, and all of them together (the 18-digit ones shown in
    // units of a power of ten). The pointer at the plot's top reads a sum of
    // the user's size, not the axis's units.
    void chartsWhole(const QSize& size)
    {
        struct Drawn {
            const char* user;
            double least, most;  // the sum read at the plot's top
        };
        const Drawn users[] = {
            {"Piccoli", 1, 1e3},
            {"Mediani", 1e6, 1e8},
            {"Bartolomeo", 1e15, 1e18},
            {"All", 1e15, 1e18},
        };
        auto* tabs = window->findChild<QTabWidget*>("pcSummary");
        ASSERT_NE(tabs, nullptr);
        for (int tab = 0; tab < tabs->count(); ++tab) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
            settle();
            const QString prefix = tab == 0 ? QStringLiteral("SummaryInvoices") : QStringLiteral("SummaryProjects");
            auto* view = tabs->widget(tab)->findChild<QChartView*>();
            auto* value = tabs->widget(tab)->findChild<QLineEdit*>("insItem" + prefix + "ChartValue");
            auto* user = tabs->widget(tab)->findChild<QComboBox*>("insItem" + prefix + "User");
            ASSERT_TRUE(view && value && user);
            for (const Drawn& d : users) {
                SCOPED_TRACE(QStringLiteral("%1 %2x%3 %4").arg(prefix).arg(size.width()).arg(size.height()).arg(d.user).toStdString());
                // The user chosen with the arrow keys in the box.
                const int entry = user->findText(QString::fromLatin1(d.user), Qt::MatchStartsWith);
                ASSERT_GE(entry, 0) << d.user;
                user->setFocus();
                QTest::keyClick(user, Qt::Key_Home);
                for (int i = 0; i < entry; ++i)
                    QTest::keyClick(user, Qt::Key_Down);
                settle();
                ASSERT_TRUE(user->currentText().startsWith(QString::fromLatin1(d.user))) << user->currentText().toStdString();
                // The name in the box reads whole, or its tip does.
                QStyleOptionComboBox box;
                box.initFrom(user);
                const QRect field = user->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, user);
                if (user->fontMetrics().horizontalAdvance(user->currentText()) > field.width())
                    EXPECT_EQ(user->toolTip(), user->currentText()) << "cut in a box " << field.width() << " px wide";
                int texts = 0, numbers = 0;
                const QStringList cut = chartFaults(*window, &texts, &numbers);
                EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
                EXPECT_GT(texts, 2) << "no value axis";
                EXPECT_GE(numbers, size.width() > 1000 ? 10 : 5) << "too few buckets numbered";
                const QRectF plot = view->chart()->plotArea();
                const QPointF top = view->chart()->mapToScene(QPointF(plot.center().x(), plot.top() + 1));
                QTest::mouseMove(view->viewport(), view->mapFromScene(top));
                settle();
                EXPECT_GE(value->text().toDouble(), d.least) << value->text().toStdString();
                EXPECT_LE(value->text().toDouble(), d.most) << value->text().toStdString();
                shoot(*window, QStringLiteral("reports-chart-%1-%2").arg(prefix, QString::fromLatin1(d.user)));
            }
        }
    }

    // A click on a section of the bar, then on one of its links.
    void go(int section, const char* link)
    {
        auto* bar = window->findChild<QListWidget*>("outSections");
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, bar->visualItemRect(bar->item(section)).center());
        settle();
        if (link) {
            auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(link));
            ASSERT_NE(button, nullptr) << link;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        settle();
    }
};

TEST_F(WindowsInUse, EveryPageShowsItsTextsWholeOrTipsThemAtBothSizes)
{
    struct Page {
        const char* name;
        int section;
        const char* link;
    };
    const Page pages[] = {
        {"home", 0, nullptr},
        {"projects", 1, nullptr},
        {"contacts", 2, nullptr},
        {"agenda-list", 3, "lnkAgendaList"},
        {"agenda-day", 3, "lnkAgendaDay"},
        {"agenda-week", 3, "lnkAgendaWeek"},
        {"agenda-month", 3, "lnkAgendaMonth"},
        {"agenda-year", 3, "lnkAgendaYear"},
        {"reports-summary", 4, "lnkSummary"},
        {"reports-warning", 4, "lnkWarning"},
        {"common-cash-flows", 5, "lnkCommonCashFlows"},
        {"movements", 5, "lnkMovements"},
        {"documents", 6, "lnkDocuments"},
        {"passwords", 6, "lnkPasswords"},
        {"notes", 6, "lnkNotes"},
    };
    for (const QSize size : {QSize(840, 640), QSize(1600, 1000)}) {
        window->resize(size);
        window->show();
        settle();
        int pictures = 0;
        for (const Page& p : pages) {
            SCOPED_TRACE(p.name);
            go(p.section, p.link);
            const QStringList faults =
                hiddenTexts(*window) + plannerFaults(*window, &pictures) + dayPlannerFaults(*window);
            EXPECT_TRUE(faults.isEmpty()) << size.width() << "x" << size.height() << "\n"
                                          << faults.join('\n').toStdString();
            shoot(*window, QString::fromLatin1(p.name));
            // The reports show the rows of the largest figures, not an empty grid.
            for (const char* grid : {"grdSummaryInvoices", "grdSummaryProjects", "grdReportsInvoices"}) {
                auto* g = window->findChild<QTableWidget*>(QLatin1String(grid));
                if (!g || !g->isVisible())
                    continue;
                const QString wanted = QString::fromLatin1(grid) == "grdReportsInvoices" ? QStringLiteral("Ristrutturazione")
                                                                                          : QStringLiteral("Bartolomeo");
                EXPECT_FALSE(g->findItems(wanted, Qt::MatchStartsWith).isEmpty())
                    << grid << " lacks the row of " << wanted.toStdString() << "\n"
                    << window->SessionLog().text().toStdString();
            }
            if (QString::fromLatin1(p.name) == "agenda-year")
                EXPECT_GT(pictures, 0) << "the year shows no event's pictures";
            if (QString::fromLatin1(p.name) == "reports-summary")
                chartsWhole(size);
        }
    }
}

// The month bars keep the time and the title's start where the pictures
// would have taken the room; the mouse resting on a bar shows it whole.
TEST_F(WindowsInUse, AMonthBarShowsTimeAndTitleAndTipsTheWholeOfIt)
{
    window->resize(840, 640);
    window->show();
    go(3, "lnkAgendaMonth");
    TMonthPlanner* month = window->findChild<TMonthPlanner*>();
    ASSERT_TRUE(month && month->isVisible());
    const TCellBar* longest = nullptr;
    for (int day = 0; day < month->DayCount() && !longest; ++day)
        for (const TCellBar& bar : month->Cell(day).bars)
            if (bar.item->Subject.startsWith("Sopralluogo"))
                longest = &bar;
    ASSERT_NE(longest, nullptr);
    const TDayCellPlanner::DrawnBar drawn = month->BarDrawn(*longest);
    EXPECT_TRUE(drawn.text.startsWith(longest->item->Start.toString("hh:mm ") + "Sop")) << drawn.text.toStdString();
    const QPoint at = longest->rect.center().toPoint();
    QHelpEvent help(QEvent::ToolTip, at, month->mapToGlobal(at));
    QApplication::sendEvent(month, &help);
    EXPECT_EQ(QToolTip::text(), PlannerBarLabel(*longest->item));
    QToolTip::hideText();
}

TEST_F(WindowsInUse, TheAlarmWindowShowsItsDurationWithoutAScrollBar)
{
    window->resize(840, 640);
    window->show();
    bool opened = false;
    inModal = [&](QDialog& d) {
        if (!qobject_cast<TAllarmForm*>(&d))
            return;
        opened = true;
        settle();
        auto* grid = d.findChild<QTableView*>("grdAllarms");
        ASSERT_NE(grid, nullptr);
        ASSERT_GT(grid->model()->rowCount(), 0);
        const int last = grid->model()->columnCount() - 1;
        EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width())
            << "Duration ends beyond the grid's view";
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        EXPECT_EQ(hiddenTexts(d), QStringList());
        shoot(d, "alarm-window");
    };
    window->mnuViewAllarmsClick();
    EXPECT_TRUE(opened);
}

TEST_F(WindowsInUse, TheFiscalCodeCalendarShowsItsLastWeekAboveToday)
{
    bool opened = false;
    inModal = [&](QDialog& d) {
        if (!qobject_cast<TFiscalCodeForm*>(&d))
            return;
        opened = true;
        auto* field = d.findChild<QDateTimeEdit*>("cmbDate");
        ASSERT_NE(field, nullptr);
        // A month of six weeks: the last one is the one "Oggi" covered.
        field->setDate(QDate(2026, 8, 15));
        QApplication::setActiveWindow(&d);
        settle();
        QStyleOptionComboBox box;
        box.initFrom(field);
        box.editable = true;
        box.subControls = QStyle::SC_All;
        const QRect arrow = field->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxArrow, field);
        QTest::mouseClick(field, Qt::LeftButton, {}, arrow.center());
        settle();
        QCalendarWidget* calendar = field->calendarWidget();
        ASSERT_TRUE(calendar && calendar->isVisible());
        auto* days = calendar->findChild<QTableView*>("qt_calendar_calendarview");
        auto* today = calendar->findChild<QPushButton*>("btnToday");
        ASSERT_TRUE(days && today);
        const QAbstractItemModel* model = days->model();
        const QRect lastWeek = days->visualRect(model->index(model->rowCount() - 1, 1));
        const QRect inCalendar(days->viewport()->mapTo(calendar, lastWeek.topLeft()), lastWeek.size());
        EXPECT_LE(lastWeek.bottom(), days->viewport()->height()) << "the last week is cut by its grid";
        EXPECT_LE(inCalendar.bottom(), today->geometry().top()) << "\"Oggi\" covers the last week";
        EXPECT_TRUE(today->isVisible());
        shoot(*calendar->window(), "fiscal-code-calendar");
        calendar->window()->close();
    };
    window->mnuFiscalCodeClick();
    EXPECT_TRUE(opened);
}

}  // namespace
