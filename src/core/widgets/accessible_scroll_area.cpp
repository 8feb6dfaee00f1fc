/*
 * Gives Qt's accessibility layer its own interface for scroll areas, one that checks every index
 * it is asked for. install() registers factory(), which Qt calls with a class name and an object;
 * on a match it returns a new ScrollAreaAccessible. Count, child by index, index of a child and
 * hit test all go through children(), which builds the list anew on each call, so an answer
 * reflects the widgets shown at that moment and the list may differ between two requests.
 */
#include "core/widgets/accessible_scroll_area.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace {

class ScrollAreaAccessible : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea *area)
        : QAccessibleWidget(area, QAccessible::Client)
    {
    }

    int childCount() const override { return static_cast<int>(children().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QWidgetList kids = children();
        if (index < 0 || index >= kids.size()) {
            return nullptr; // asked with a count that is out of date
        }
        return QAccessible::queryAccessibleInterface(kids.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType()) {
            return -1;
        }
        // The cast relies on the isWidgetType() test above. A widget that is not in the current
        // list gives -1 from indexOf().
        return static_cast<int>(children().indexOf(static_cast<QWidget *>(child->object())));
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!area()->isVisible()) {
            return nullptr;
        }
        // Qt passes screen coordinates, while geometry() is relative to the parent, so the point
        // is mapped into the area first.
        const QPoint local = area()->mapFromGlobal(QPoint(x, y));
        for (QWidget *w : children()) {
            if (w->geometry().contains(local)) {
                return QAccessible::queryAccessibleInterface(w);
            }
        }
        return nullptr;
    }

private:
    QAbstractScrollArea *area() const { return static_cast<QAbstractScrollArea *>(widget()); }

    // The same children as Qt's view: the viewport, the shown scroll bars' containers and the
    // shown corner widget.
    QWidgetList children() const
    {
        QWidgetList kids;
        QAbstractScrollArea *a = area();
        if (QWidget *viewport = a->viewport()) {
            kids.append(viewport);
        }
        for (QScrollBar *bar : {a->horizontalScrollBar(), a->verticalScrollBar()}) {
            if (bar && bar->isVisible() && bar->parentWidget() && bar->parentWidget() != a) {
                kids.append(bar->parentWidget());
            }
        }
        if (QWidget *corner = a->cornerWidget(); corner && corner->isVisible()) {
            kids.append(corner);
        }
        return kids;
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Qt tries the names of the base classes too when nothing answers for an object's own class,
    // which is how derived areas get here; nullptr lets the search go on.
    if ((className == QLatin1String("QScrollArea") ||
         className == QLatin1String("QAbstractScrollArea")) &&
        object && object->isWidgetType()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(object)) {
            return new ScrollAreaAccessible(area);
        }
    }
    return nullptr;
}

} // namespace

namespace accessible_scroll_area {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace accessible_scroll_area
