/*
 * Scans the application's top-level widgets, last first, for one whose object name matches.
 */
#include "data/forms.h"

#include <QApplication>
#include <QWidget>

bool IsFormOpen(const QString& name)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if ((*it)->objectName() == name)
            return true;
    return false;
}
