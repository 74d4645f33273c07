#pragma once

// What the pages of the folder tables (notes and passwords) share: the add
// menu under their add button and the questions they ask through the
// prompter before a folder is added or renamed and before a row goes.

#include <QString>

#include <functional>
#include <optional>

namespace orm {
class RestClient;
}

class QAbstractButton;
class QWidget;

namespace qvfolderpages {

// Builds the page's menu "pop<Name>Add" with its items "mnu<Name>AddNode"
// (a folder) and "mnu<Name>AddItem" (a row), owned by the page.
void MakeAddMenu(QWidget& page, const QString& name, std::function<void()> addNode,
                 std::function<void()> addItem);
// Opens that menu under the button; nothing when the page has none.
void PopupAddMenu(QWidget& page, const QString& name, const QAbstractButton& button);

// Asks for a folder's title, starting from current; nullopt when declined.
std::optional<QString> AskFolderTitle(QWidget* parent, const QString& current = QString());
// Asks whether the selected row (a folder when folder is true) goes.
bool ConfirmDelete(bool folder);
// Tells why a write of `client` did not reach the database; true when its
// row was gone (another user deleted it), and the page then reloads.
bool ReportWriteFailed(const orm::RestClient* client);

}  // namespace qvfolderpages
