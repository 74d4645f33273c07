#pragma once

#include "platform/i18n/languagemanager.h"

#include <QMenu>
#include <QWidget>

// The language manager gives a menu's caption to the menu's window title
// (a menu is a window of its own); the menu bar shows the menu's title, so
// a window takes its menus' titles from its section once more.
inline void RetitleMenus(QWidget* window, const qvi18n::LanguageManager& languages)
{
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        if (menu->objectName().isEmpty())
            continue;
        const QString name = window->objectName() + QLatin1Char('.') + menu->objectName() + QStringLiteral(".Caption");
        menu->setTitle(languages.lookup(name, menu->title()));
    }
}
