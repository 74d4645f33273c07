#include "frame/pagehost.h"

#include <QLayout>
#include <QWidget>

namespace {

// Hides what a layout item holds; the widgets stay where they are.
void hideLayoutItem(QLayoutItem* item)
{
    if (QWidget* w = item->widget())
        w->hide();
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            hideLayoutItem(l->itemAt(i));
}

}  // namespace

void ReplacePlaceholder(QWidget& host, QWidget* page)
{
    QLayout* layout = host.layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        hideLayoutItem(item);
        delete item;  // a sub-layout goes with it; the widgets stay children of the host
    }
    layout->addWidget(page);
}
