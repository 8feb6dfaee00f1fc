/*
 * Empties a region of a screen and builds the spinner or error text that can stand in it.
 * clearLayout walks a layout and passes its widgets to discardLater, which does the actual
 * removal.
 */
#include "features/dashboard/apontamentos/widgets/region_content.h"

#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

void discardLater(QWidget *widget)
{
    if (!widget) {
        return;
    }
    widget->hide();
    // Without this, a search through the old parent's children would still find the widget until
    // the event loop deletes it.
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            discardLater(w); // gone from the screen's children at once
        } else if (QLayout *inner = item->layout()) {
            // Emptied first, because the inner layout is itself the item deleted below.
            clearLayout(inner);
        }
        delete item;
    }
}

QWidget *centredSpinner(int stripHeight)
{
    auto *box = new QWidget;
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 8, 0, 8);
    l->addWidget(new Spinner(32), 0, Qt::AlignCenter);
    if (stripHeight > 0) {
        box->setFixedHeight(stripHeight);
    }
    return box;
}

QLabel *centredErrorText(const QString &text)
{
    auto *l = ui::label(text, 14, QFont::Normal, Colors::danger);
    l->setAlignment(Qt::AlignCenter);
    return l;
}
