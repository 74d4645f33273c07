#include "accounting/accountingpages.h"
#include "agenda/agendapage.h"
#include "records/documentspage.h"
#include "records/notespage.h"
#include "records/passwordspage.h"
#include "search/searchform.h"
#include "reports/reportspage.h"
#include "app/taskevents.h"
#include "data/moneysql.h"
#include "frame/mainwindow.h"
#include "frame/pagehost.h"
#include "frame/programentry.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"
#include "platform/os/singleinstance.h"
#include "contacts/contactpictures.h"
#include "contacts/contactspage.h"
#include "contacts/fiscalcodeform.h"
#include "invoicing/invoicelistform.h"
#include "invoicing/invoicingform.h"
#include "contacts/tagstringgeneratorform.h"
#include "projects/projectspage.h"

#include <QApplication>
#include <QThread>

#include <memory>

namespace {

// Puts the pages and the tools of every module into the window and joins
// them where one reaches another.
void InstallPages(TMainForm& window)
{
    TProjectsPage* projects = InstallProjectsPage(window);
    InstallContactsPage(window, [projects](qint64 id) { return projects && projects->ShowProject(id); });
    InstallAccountingPages(window);
    InstallDocumentsPage(window);
    InstallPasswordsPage(window);
    InstallNotesPage(window);
    InstallAgendaPage(window);
    // The invoice builder opens over the window that asked for it: the project
    // editor, the invoice list or the main window.
    const auto openInvoiceBuilder = [&window](qint64 projectId, qint64 invoiceId) {
        ShowInvoicingForm(window, projectId, invoiceId, QApplication::activeModalWidget());
    };
    if (projects)
        projects->SetInvoiceBuilder(openInvoiceBuilder);
    TReportsPageContext reports;
    reports.openInvoiceList = [&window, projects, openInvoiceBuilder](qint64 userId, const QDateTime& from,
                                                                      const QDateTime& to) {
        std::function<void(qint64)> openProject;
        if (projects)
            openProject = [projects](qint64 id) { projects->OpenProjectEditor(id); };
        ShowInvoiceList(window, userId, from, to, openInvoiceBuilder, openProject);
    };
    reports.showProject = [projects](qint64 id) { return projects && projects->ShowProject(id); };
    reports.statusPicture = [](int status) {
        const QList<QPixmap> pictures = qvcontacts::ProjectStatusPictures();
        return status >= 0 && status < pictures.size() ? pictures[status] : QPixmap();
    };
    InstallReportsPage(window, std::move(reports));
    InstallFiscalCode(window);
    // The users manager and the settings window reach the calculator and the generator through the frame.
    const auto runModal = [&window](QDialog& dialog) { return window.ExecModal(dialog); };
    window.ToolHooks.FiscalCode = [&window, runModal](const TFiscalCodeRequest& request) {
        return RunFiscalCode(window.ArchiveClient(), &request, runModal, &window);
    };
    window.ToolHooks.TagString = [&window, runModal](int mode, const QString& text) {
        return RunTagStringGenerator(mode, text, runModal, &window);
    };
    InstallSearchForm(window);
    if (projects)
        projects->SetEventEditor([&window](const qvprojects::TTaskEventRequest& request) {
            return EditTaskEvent(window, request);
        });
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Before any database opens: every connection reads money as the program does.
    InstallMoneyFunction();
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    // The window hides in the notification area; the program ends only
    // through its exits, never because no window is shown.
    QApplication::setQuitOnLastWindowClosed(false);

    qvos::SingleInstance instance(QString::fromLatin1(qventry::kInstanceName));
    if (!qventry::TakeSingleInstance(instance, qvi18n::prompter()))
        return 1;
    const std::unique_ptr<QThread> pictureReaders = qventry::LoadPictureReadersAside();
    qventry::SetUpLanguages(qvi18n::languageManager(), QCoreApplication::applicationDirPath());
    qventry::SetUpStyle();

    TMainForm::Options options;
    options.fillAfterPainting = true;
    TMainForm window(options);
    // The window has opened the last (or the example) database and shown
    // itself; the pages are built once it is on the screen, and then fill.
    RunWhenUsable(window, [&window] { InstallPages(window); }, TStartWork::Build);
    QObject::connect(&window, &TMainForm::ProgramEnding, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    qventry::WatchTermination(&window, [&window] { window.WMEndSession(true); });
    const int result = app.exec();
    pictureReaders->wait();
    return result;
}
