// Typed values a control cannot hold are refused with a message naming the
// field, and nothing is stored: the project editor driven with keys at
// 840 x 640 by a clerk who holds the projects and contacts areas only, over
// HTTP; task hours the column cannot hold and a day the month lacks, in the
// header and in a task's date cell. Beside them the guard of every spin,
// date and time box on its own.

#include "data/dates.h"
#include "data/passworddigest.h"
#include "frame/typedvalues.h"
#include "projects/projectformlogic.h"
#include "tests/projects/test_projects_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QContextMenuEvent>

#include <functional>
#include <QMenu>
#include <QMimeData>
#include <QDropEvent>

namespace projectstest {
namespace {

using namespace qvprojects;

enum { tcDate = 6, tcHours = 7 };

class ExactValues : public ProjectsDatabase {
protected:
    void SetUp() override
    {
        ProjectsDatabase::SetUp();
        rossi = addContact("Rossi", "Mario");
        anna = addUser("Anna User");
        project = addProjectRow("Bridge", 1, "2025-02-10T00:00:00", "2025-03-20T00:00:00");
        linkCustomer(project, rossi);
        linkUser(project, anna);
        task = addTask(project, anna, "Drawings", 0, "2025-02-12T00:00:00");
        ASSERT_TRUE(db->execute("UPDATE ProjectsTasks SET Hours = 3 WHERE ID = ?", {task}));
        TSQLAuthUser account;
        account.LogonName = "clerk";
        account.DisplayName = "clerk";
        account.PasswordHashHexa = PasswordDigest("clerk secret");
        account.GroupRights = 3;
        ASSERT_GT(db->add(account), 0);
        ASSERT_GT(db->addValues(TSQLUsers::info(), {{"AuthUserID", account.ID}, {"FullName", "Clerk"},
                                                    {"AccessReadProject", 1}, {"AccessWriteProject", 1},
                                                    {"AccessReadContacts", 1}}),
                  0);
        clerk = served->client(true, "clerk", "clerk secret");
        ASSERT_NE(clerk, nullptr);
    }
    void TearDown() override
    {
        clerk.reset();
        ProjectsDatabase::TearDown();
    }

    // The editor shown at 840 x 640 and active, as a person has it.
    std::unique_ptr<FormHarness> openEditor()
    {
        auto h = std::make_unique<FormHarness>(clerk.get(), project);
        h->form->resize(840, 640);
        h->form->show();
        h->form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(h->form.get()));
        return h;
    }
    // A click on a task's cell, F2, and keys typed over what it shows; the
    // editor that took them.
    static QWidget* typeIntoTaskCell(FormHarness& h, int column, const QString& keys)
    {
        h.control<QTabWidget>("pcProject")->setCurrentWidget(h.control<QWidget>("pagTasks"));
        QTableWidget& g = h.form->TasksGrid();
        g.scrollToItem(g.item(0, column));
        qvtest::mouseClick(g.viewport(), g.visualItemRect(g.item(0, column)).center());
        QTest::keyClick(&g, Qt::Key_F2);
        QWidget* editor = g.viewport()->findChild<QLineEdit*>();
        if (auto* date = g.viewport()->findChild<QDateEdit*>())
            editor = date;
        if (!editor)
            return nullptr;
        if (auto* date = qobject_cast<QDateEdit*>(editor)) {
            selectFirstSection(date);
        } else {
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        }
        QTest::keyClicks(editor, keys);
        return editor;
    }
    // A click into a box's text and a double click on its first number,
    // which selects it (the click lands on the text, as a person's does).
    static void selectFirstSection(QAbstractSpinBox* box)
    {
        auto* line = box->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        const QPoint at(6, line->height() / 2);
        QTest::mouseClick(line, Qt::LeftButton, {}, at);
        QTest::mouseDClick(line, Qt::LeftButton, {}, at);
    }
    // A window at 840 x 640 with the box labelled "Amount" and a line edit
    // "Note" below it, guarded, shown and active.
    static QAbstractSpinBox* showGuarded(QWidget& window, const std::function<QAbstractSpinBox*(QWidget*)>& make)
    {
        window.resize(840, 640);
        auto* layout = new QFormLayout(&window);
        QAbstractSpinBox* box = make(&window);
        layout->addRow("Amount", box);
        auto* note = new QLineEdit(&window);
        note->setObjectName("note");
        layout->addRow("Note", note);
        qvitems::GuardTypedValues(&window);
        window.show();
        window.activateWindow();
        return box;
    }
    // A right click into the box's text and a click on Paste in the menu it
    // opens. The test's mouse events go straight to the widget, so the menu
    // event a window makes of a right click is sent as the window sends it.
    static bool pasteFromMenu(QLineEdit* line)
    {
        bool clicked = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || clicked)
                return;
            for (QAction* a : menu->actions())
                if (a->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) {
                    clicked = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                }
        });
        poll.start();
        const QPoint at(6, line->height() / 2);
        QTest::mousePress(line, Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, line->mapToGlobal(at));
        QCoreApplication::sendEvent(line, &menu);
        QTest::mouseRelease(line, Qt::RightButton, {}, at);
        QApplication::processEvents();
        return clicked;
    }
    static void commit(QWidget* editor)
    {
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits from a queued call, which queues the grid's
        // redraw in its turn.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    QString stored(const char* sql, qint64 id)
    {
        const auto t = db->query(QString::fromLatin1(sql), {id});
        return t && t->rowCount() ? t->text(0, 0) : QStringLiteral("<none>");
    }

    qvtest::ScriptedPrompter prompter;
    std::unique_ptr<orm::RestClient> clerk;
    qint64 rossi = 0, anna = 0, project = 0, task = 0;
};

TEST_F(ExactValues, TaskHoursTheColumnCannotHoldAreRefusedAtOkAndNothingIsStored)
{
    struct Case {
        const char* typed;
        const char* stored;  // null: refused, the stored 3 stays
    };
    const Case cases[] = {
        {"-7.5", nullptr}, {"99999999999", nullptr}, {"abc", nullptr}, {"100001", nullptr},
        {"12", "12"},      {"2.5", "2"},  // halves to even, as the column has always taken them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(db->execute("UPDATE ProjectsTasks SET Hours = 3 WHERE ID = ?", {task}));
        prompter.clear();
        auto h = openEditor();
        QWidget* editor = typeIntoTaskCell(*h, tcHours, QString::fromLatin1(c.typed));
        ASSERT_NE(editor, nullptr);
        // Every keystroke is kept: nothing is dropped on the way.
        EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), c.typed);
        commit(editor);
        EXPECT_EQ(h->draft().tasks[0].hours, c.typed);

        const bool saved = h->form->btnOKClick();
        EXPECT_EQ(saved, c.stored != nullptr);
        EXPECT_EQ(stored("SELECT Hours FROM ProjectsTasks WHERE ID = ?", task), c.stored ? c.stored : "3");
        if (c.stored) {
            EXPECT_TRUE(messageTexts(prompter).isEmpty());
            continue;
        }
        EXPECT_EQ(messageTexts(prompter), QStringList{HoursRefusedText("Hours", c.typed)});
        // The cell is shown with what was typed, for the user to correct.
        EXPECT_EQ(h->form->TasksGrid().currentColumn(), int(tcHours));
        EXPECT_EQ(h->form->TasksGrid().item(0, tcHours)->text(), c.typed);
    }
}

TEST_F(ExactValues, ADayTheMonthLacksIsRefusedWhereItIsTypedAndTheStoredDateStays)
{
    // The header's From: a click on the day and the keys of 29/02/2025.
    {
        auto h = openEditor();
        auto* from = h->control<QDateEdit>("cbbFrom");
        selectFirstSection(from);
        ASSERT_TRUE(from->hasFocus());
        QTest::keyClicks(from, "29022025");
        EXPECT_EQ(messageTexts(prompter),
                  QStringList{qvitems::TypedValueRefusedText("From", "29/02/2025", "10/02/2025")});
        EXPECT_EQ(from->date(), QDate(2025, 2, 10));
        ASSERT_TRUE(h->form->btnOKClick());
        EXPECT_EQ(stored("SELECT DateFrom FROM Projects WHERE ID = ?", project), "2025-02-10T00:00:00");
    }
    // The same day typed with its separators, in a task's date cell.
    prompter.clear();
    {
        auto h = openEditor();
        QWidget* editor = typeIntoTaskCell(*h, tcDate, "29/02/2025");
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(messageTexts(prompter),
                  QStringList{qvitems::TypedValueRefusedText("Date", "29/02/2025", "12/02/2025")});
        commit(editor);
        ASSERT_TRUE(h->form->btnOKClick());
        EXPECT_EQ(stored("SELECT Date FROM ProjectsTasks WHERE ID = ?", task), "2025-02-12T00:00:00");
    }
    // A day the month has, typed with its separators, is taken as typed.
    prompter.clear();
    {
        auto h = openEditor();
        auto* to = h->control<QDateEdit>("cbbTo");
        selectFirstSection(to);
        QTest::keyClicks(to, "28/02/2025");
        EXPECT_TRUE(messageTexts(prompter).isEmpty()) << messageTexts(prompter).join('\n').toStdString();
        EXPECT_EQ(to->date(), QDate(2025, 2, 28));
        ASSERT_TRUE(h->form->btnOKClick());
        EXPECT_EQ(stored("SELECT DateTo FROM Projects WHERE ID = ?", project), "2025-02-28T00:00:00");
    }
}

// The guard on its own: each box keeps its value, the run's later keys are
// not typed into it, and the message names the field by its label.
TEST_F(ExactValues, EveryGuardedBoxRefusesWhatItWouldDropOrRewrite)
{
    const auto spinOf4 = [](QWidget* p) -> QAbstractSpinBox* {
        auto* b = new QSpinBox(p);
        b->setRange(0, 100);
        b->setValue(4);
        return b;
    };
    struct Case {
        const char* name;
        std::function<QAbstractSpinBox*(QWidget*)> make;
        const char* keys;  // "paste:" and a text: the text pasted with Ctrl+V
        const char* refused;  // the text refused; null when every key is taken
        const char* shown;    // what the box shows afterwards
    };
    const Case cases[] = {
        {"a negative number in a box of 0 to 100", spinOf4, "-7", "-", "4"},
        {"a number past the top, typed over what the box shows", spinOf4, "1234", "123", "4"},
        {"a number the box holds", spinOf4, "99", nullptr, "99"},
        {"an hour past 23",
         [](QWidget* p) -> QAbstractSpinBox* {
             auto* b = new QTimeEdit(QTime(9, 30), p);
             b->setDisplayFormat("hh:mm");
             return b;
         },
         "25", "25:30", "09:30"},
        {"a day of a leap year",
         [](QWidget* p) -> QAbstractSpinBox* {
             auto* b = new QDateEdit(QDate(2024, 1, 15), p);
             b->setDisplayFormat("dd/MM/yyyy");
             return b;
         },
         "29/02/2024", nullptr, "29/02/2024"},
        {"a day the month lacks, pasted over the date",
         [](QWidget* p) -> QAbstractSpinBox* {
             auto* b = new QDateEdit(QDate(2024, 1, 15), p);
             b->setDisplayFormat("dd/MM/yyyy");
             return b;
         },
         "paste:29/02/2025", "29/02/2025", "15/01/2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        QWidget window;
        QAbstractSpinBox* box = showGuarded(window, c.make);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // A number is selected whole with Ctrl+A, as a person does.
        selectFirstSection(box);
        ASSERT_TRUE(box->hasFocus());
        if (!qobject_cast<QDateTimeEdit*>(box))
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        const QString keys = QString::fromLatin1(c.keys);
        if (keys.startsWith("paste:")) {
            QApplication::clipboard()->setText(keys.mid(6));
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keySequence(box, QKeySequence::Paste);
        } else {
            QTest::keyClicks(box, keys);
        }
        EXPECT_EQ(box->text(), c.shown);
        if (c.refused)
            EXPECT_EQ(messageTexts(prompter), QStringList{qvitems::TypedValueRefusedText("Amount", c.refused, c.shown)});
        else
            EXPECT_TRUE(messageTexts(prompter).isEmpty()) << messageTexts(prompter).join('\n').toStdString();
    }
}

// The same guard where the text does not come from keys: Paste chosen in the
// box's right-click menu, and a text left half typed when a click moves the
// focus to another field (which the box would reset without a word). A
// refused text leaves the value the box held, and the message names the
// field; a text the box takes goes in as it came. A text dragged onto the
// box changes nothing.
TEST_F(ExactValues, APasteFromTheMenuAndAHalfTypedBoxAreJudgedLikeKeysAndADropChangesNothing)
{
    const auto spin = [](int low, int value) {
        return [low, value](QWidget* p) -> QAbstractSpinBox* {
            auto* b = new QSpinBox(p);
            b->setRange(low, 100);
            b->setValue(value);
            return b;
        };
    };
    const auto date = [](QWidget* p) -> QAbstractSpinBox* {
        auto* b = new QDateEdit(QDate(2024, 1, 15), p);
        b->setDisplayFormat("dd/MM/yyyy");
        return b;
    };
    enum How { MenuPaste, Drop, TypeAndLeave, EmptyDayAndLeave };
    struct Case {
        const char* name;
        std::function<QAbstractSpinBox*(QWidget*)> make;
        How how;
        const char* text;     // pasted, dropped or typed
        const char* refused;  // the text refused; null when it is taken
        const char* shown;    // what the box shows afterwards
    };
    const Case cases[] = {
        {"a number past the top pasted from the menu", spin(0, 4), MenuPaste, "1234", "1234", "4"},
        {"a number pasted from the menu", spin(0, 4), MenuPaste, "87", nullptr, "87"},
        {"a day the month lacks pasted from the menu", date, MenuPaste, "29/02/2025", "29/02/2025", "15/01/2024"},
        // A box takes no drop at all: nothing to refuse, nothing changed.
        {"a negative number dragged onto the box", spin(0, 4), Drop, "-7", nullptr, "4"},
        {"a date dragged onto the box", date, Drop, "29/02/2025", nullptr, "15/01/2024"},
        {"a number begun below the range, left", spin(10, 40), TypeAndLeave, "5", "5", "40"},
        {"a number of the range typed, left", spin(10, 40), TypeAndLeave, "55", nullptr, "55"},
        {"a date's day emptied, left", date, EmptyDayAndLeave, "", "", "15/01/2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        QWidget window;
        QAbstractSpinBox* box = showGuarded(window, c.make);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto* other = window.findChild<QLineEdit*>("note");
        auto* line = box->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        QString typed = QString::fromLatin1(c.text);
        switch (c.how) {
        case MenuPaste: {
            QApplication::clipboard()->setText(typed);
            selectFirstSection(box);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            ASSERT_TRUE(pasteFromMenu(line));
            break;
        }
        case Drop: {
            QMimeData data;
            data.setText(typed);
            const QPoint at(line->width() - 3, line->height() / 2);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(line, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(line, &drop);
            break;
        }
        case TypeAndLeave:
            selectFirstSection(box);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, typed);
            typed = box->text();
            QTest::mouseClick(other, Qt::LeftButton);
            break;
        case EmptyDayAndLeave:
            selectFirstSection(box);
            QTest::keyClick(box, Qt::Key_Backspace);
            typed = box->text();
            QTest::mouseClick(other, Qt::LeftButton);
            break;
        }
        QApplication::processEvents();
        EXPECT_EQ(box->text(), c.shown);
        if (c.refused) {
            const QString refused = c.how == EmptyDayAndLeave || c.how == TypeAndLeave ? typed : QString::fromLatin1(c.refused);
            EXPECT_EQ(messageTexts(prompter), QStringList{qvitems::TypedValueRefusedText("Amount", refused, c.shown)});
        } else {
            EXPECT_TRUE(messageTexts(prompter).isEmpty()) << messageTexts(prompter).join('\n').toStdString();
        }
    }
}

// In the project editor, used by the clerk over HTTP: 29/02/2025 pasted into
// From from its right-click menu, and From's day emptied and left for the
// title, are refused naming the field; a title typed and OK store the title
// and leave From as stored.
TEST_F(ExactValues, APasteFromTheMenuAndAHalfTypedDateInTheEditorLeaveTheStoredDay)
{
    for (const bool paste : {true, false}) {
        SCOPED_TRACE(paste ? "pasted from the menu" : "day emptied and left");
        prompter.clear();
        auto h = openEditor();
        auto* from = h->control<QDateEdit>("cbbFrom");
        auto* line = from->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        selectFirstSection(from);
        QString typed = QStringLiteral("29/02/2025");
        if (paste) {
            QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
            QApplication::clipboard()->setText(typed);
            ASSERT_TRUE(pasteFromMenu(line));
        } else {
            QTest::keyClick(from, Qt::Key_Backspace);
            typed = from->text();
        }
        auto* title = h->control<QLineEdit>("edtTitle");
        QTest::mouseClick(title, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(from->date(), QDate(2025, 2, 10));
        EXPECT_EQ(messageTexts(prompter), QStringList{qvitems::TypedValueRefusedText("From", typed, "10/02/2025")});
        title->selectAll();
        QTest::keyClicks(title, "Bridge 2");
        ASSERT_TRUE(h->form->btnOKClick());
        EXPECT_EQ(stored("SELECT Title FROM Projects WHERE ID = ?", project), "Bridge 2");
        EXPECT_EQ(stored("SELECT DateFrom FROM Projects WHERE ID = ?", project), "2025-02-10T00:00:00");
    }
}

// The header's From and To when the stored text is no date: shown as stored,
// marked, with a tooltip, never as another day; a title typed and OK by the
// clerk over HTTP leave both as they were.
TEST_F(ExactValues, UnreadableProjectDatesAreShownAsStoredAndKept)
{
    const QString from = QStringLiteral("01/05/2024"), to = QStringLiteral("2024-02-30T00:00:00");
    ASSERT_TRUE(db->execute("UPDATE Projects SET DateFrom = ?, DateTo = ? WHERE ID = ?", {from, to, project}));
    FormHarness h(clerk.get(), project);
    h.form->resize(840, 640);
    for (const auto& [name, stored] : {std::pair{"cbbFrom", from}, std::pair{"cbbTo", to}}) {
        SCOPED_TRACE(name);
        auto* item = h.control<QDateEdit>(name);
        EXPECT_EQ(item->text(), UnreadableDateText(stored));
        EXPECT_EQ(item->toolTip(), UnreadableDateTip(stored));
    }
    auto* title = h.control<QLineEdit>("edtTitle");
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, "Bridge 2");
    ASSERT_TRUE(h.form->btnOKClick());
    const auto row = db->query("SELECT Title, DateFrom, DateTo FROM Projects WHERE ID = ?", {project});
    EXPECT_EQ(row->text(0, 0), QStringLiteral("Bridge 2"));
    EXPECT_EQ(row->text(0, 1), from);
    EXPECT_EQ(row->text(0, 2), to);
}

// The editor's own grids show a stored date they cannot read as it is
// stored, marked, with a tooltip; a click on the cell, F2 and Enter (the
// cell's editor opened and closed untouched) write nothing, neither there
// nor on a readable date that carries a time, and OK leaves every date as
// stored.
TEST_F(ExactValues, UnreadableDatesInTheEditorsGridsAreShownAsStoredAndKept)
{
    const QString taskDate = QStringLiteral("2025-02-31T00:00:00"), flowDate = QStringLiteral("12/05/2025"),
                  timedFlow = QStringLiteral("2025-03-01T10:30:15"), documentDate = QStringLiteral("soon"),
                  invoiceDate = QStringLiteral("2025-13-01T00:00:00");
    ASSERT_TRUE(db->execute("UPDATE ProjectsTasks SET Date = ? WHERE ID = ?", {taskDate, task}));
    ASSERT_TRUE(db->execute("INSERT INTO ProjectsFlows (IDProject, IDUser, IDCustomer, IDInvoice, Title, Date, Value) "
                            "VALUES (?, ?, ?, 0, 'Unread', ?, '10.00'), (?, ?, ?, 0, 'Timed', ?, '20.00')",
                            {project, anna, rossi, flowDate, project, anna, rossi, timedFlow}));
    ASSERT_TRUE(db->execute("INSERT INTO ProjectsDocuments (IDProject, IDUser, Title, Date, Filename, Size) "
                            "VALUES (?, ?, 'Plan', ?, '', '0')",
                            {project, anna, documentDate}));
    ASSERT_TRUE(db->execute("INSERT INTO ProjectsInvoices (IDProject, Title, Date, TotalWithdrawals, TotalDeposits, "
                            "Number) VALUES (?, 'Bill', ?, '10.00', '0.00', '1')",
                            {project, invoiceDate}));
    const auto dates = [this] {
        return QStringList{stored("SELECT Date FROM ProjectsTasks WHERE ID = ?", task),
                           db->query("SELECT group_concat(Date, '|') FROM (SELECT Date FROM ProjectsFlows "
                                     "WHERE IDProject = ? ORDER BY ID)", {project})->text(0, 0),
                           stored("SELECT Date FROM ProjectsDocuments WHERE IDProject = ?", project),
                           stored("SELECT Date FROM ProjectsInvoices WHERE IDProject = ?", project)};
    };
    const QStringList before = dates();
    auto h = openEditor();
    struct Cell {
        const char* page;
        QTableWidget& grid;
        int row, column;
        QString stored;
        bool opened;  // the cell's editor is opened and closed untouched
    };
    const Cell cells[] = {
        {"pagTasks", h->form->TasksGrid(), 0, tcDate, taskDate, true},
        {"pagCashFlows", h->form->CashFlowsGrid(), 0, 7, flowDate, true},
        {"pagCashFlows", h->form->CashFlowsGrid(), 1, 7, QString(), true},
        {"pagDocuments", h->form->DocumentsGrid(), 0, 5, documentDate, true},
        {"pagInvoices", h->form->InvoicesGrid(), 0, 5, invoiceDate, false},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(QStringLiteral("%1 row %2").arg(QLatin1String(c.page)).arg(c.row).toStdString());
        h->control<QTabWidget>("pcProject")->setCurrentWidget(h->control<QWidget>(c.page));
        ASSERT_GT(c.grid.rowCount(), c.row);
        QTableWidgetItem* item = c.grid.item(c.row, c.column);
        if (!c.stored.isEmpty()) {
            EXPECT_EQ(item->text(), UnreadableDateText(c.stored));
            EXPECT_EQ(item->toolTip(), UnreadableDateTip(c.stored));
        }
        if (!c.opened)
            continue;
        c.grid.scrollToItem(item);
        qvtest::mouseClick(c.grid.viewport(), c.grid.visualItemRect(item).center());
        QTest::keyClick(&c.grid, Qt::Key_F2);
        auto* editor = c.grid.viewport()->findChild<QDateEdit*>();
        ASSERT_NE(editor, nullptr);
        if (!c.stored.isEmpty())
            EXPECT_EQ(editor->text(), UnreadableDateText(c.stored));
        commit(editor);
    }
    ASSERT_TRUE(h->form->btnOKClick());
    EXPECT_EQ(dates(), before);
}

}  // namespace
}  // namespace projectstest
