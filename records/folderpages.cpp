/*
 * Builds and opens the add menu of the notes and passwords pages, and asks their shared questions
 * through the prompter. The menu is found again by object name, so MakeAddMenu must run on a page
 * before PopupAddMenu can show anything.
 */
#include "records/folderpages.h"

#include "data/messages.h"
#include "data/requestfailure.h"
#include "platform/i18n/prompter.h"

#include <QAbstractButton>
#include <QMenu>
#include <QWidget>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace qvfolderpages {

namespace {

const QString kCaption = QStringLiteral("Quorvel");

// Both menu functions derive the same name; for example, "Note" gives popNoteAdd. This is how
// PopupAddMenu finds the menu that MakeAddMenu made.
QString menuName(const QString& name) { return QStringLiteral("pop%1Add").arg(name); }

}  // namespace

void MakeAddMenu(QWidget& page, const QString& name, std::function<void()> addNode, std::function<void()> addItem)
{
    // Parented to the page, so the page owns the menu and deletes it.
    auto* menu = new QMenu(&page);
    menu->setObjectName(menuName(name));
    menu->addAction(QStringLiteral("Add node"), &page, std::move(addNode))
        ->setObjectName(QStringLiteral("mnu%1AddNode").arg(name));
    menu->addAction(QStringLiteral("Add item"), &page, std::move(addItem))
        ->setObjectName(QStringLiteral("mnu%1AddItem").arg(name));
}

void PopupAddMenu(QWidget& page, const QString& name, const QAbstractButton& button)
{
    // The menu pops up at the button's bottom-left corner, mapped to screen coordinates, so it
    // drops down under the button.
    if (auto* menu = page.findChild<QMenu*>(menuName(name)))
        menu->popup(button.mapToGlobal(button.rect().bottomLeft()));
}

std::optional<QString> AskFolderTitle(QWidget* parent, const QString& current)
{
    qvi18n::InputRequest request;
    request.caption = kCaption;
    request.prompt = MSG_NODENEW;
    request.text = current;
    request.parent = parent;
    return qvi18n::prompter().input(request);
}

bool ConfirmDelete(bool folder)
{
    // Fixed Italian texts that no language file carries.
    const QString question = folder ? QStringLiteral("Eliminare il nodo selezionato?")
                                    : QStringLiteral("Eliminare l'elemento selezionato?");
    return qvi18n::prompter().message(kCaption, question, MessageKind::Confirmation,
                                      MessageButton::Yes | MessageButton::No)
           == MessageButton::Yes;
}

bool ReportWriteFailed(const orm::RestClient* client)
{
    // Only a cause of Gone answers true. Other causes are still reported but answer false, so the
    // caller does not reload.
    return ReportFailure(client, kCaption) == TFailureCause::Gone;
}

}  // namespace qvfolderpages
