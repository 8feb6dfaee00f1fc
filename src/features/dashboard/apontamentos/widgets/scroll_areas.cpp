/*
 * Makes both scroll areas report a size taken from their content and ask for a new layout when
 * that content changes. Each one filters its content's events; a LayoutRequest there leads to
 * updateGeometry, after which the parent layout reads the size hints again. BoundedScrollArea caps
 * its height itself and holds it with a fixed vertical policy, while FitScrollArea reports the
 * full height and leaves the limit to its container.
 */
#include "features/dashboard/apontamentos/widgets/scroll_areas.h"
#include "features/dashboard/apontamentos/widgets/region_content.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>

BoundedScrollArea::BoundedScrollArea(int maxHeight, QWidget *parent)
    : QScrollArea(parent), _maxHeight(maxHeight)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BoundedScrollArea::setContent(QWidget *content)
{
    // setWidget would delete the previous content at once, even while one of its signals is being
    // handled, so it is taken out first and discarded later.
    if (QWidget *old = takeWidget()) {
        old->removeEventFilter(this);
        discardLater(old);
    }
    setWidget(content);
    if (content) {
        content->setAutoFillBackground(false);
        content->installEventFilter(this);
    }
    updateGeometry();
}

int BoundedScrollArea::contentHeight() const
{
    QWidget *content = widget();
    if (!content) {
        return 0;
    }
    // Wrapped text needs a width to give a height. Before the first layout the viewport may have
    // none, so the area's own width and then the content's preferred width stand in.
    int available = viewport()->width();
    if (available <= 0) {
        available = width() > 0 ? width() : content->sizeHint().width();
    }
    int h = content->hasHeightForWidth() ? content->heightForWidth(available) : -1;
    if (h < 0) {
        h = content->sizeHint().height();
    }
    // With a limit of 300, content of 120 gives 120 and content of 420 gives 300 and scrolls.
    return std::min(h, _maxHeight);
}

QSize BoundedScrollArea::sizeHint() const
{
    const int w = widget() ? widget()->sizeHint().width() : 0;
    return {w, contentHeight()};
}

QSize BoundedScrollArea::minimumSizeHint() const
{
    // The minimum height equals the wanted one, so a tight layout cannot squeeze the area; width 0
    // lets it become narrow.
    return {0, contentHeight()};
}

bool BoundedScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

void BoundedScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A new width can rewrap the content and change its height. Asking only when the heights
    // differ ends the round of layouts once they agree.
    const int wanted = contentHeight();
    if (wanted != height()) {
        updateGeometry();
    }
}

FitScrollArea::FitScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
    content->installEventFilter(this);
}

QSize FitScrollArea::sizeHint() const
{
    QWidget *content = widget();
    if (!content) {
        return QScrollArea::sizeHint();
    }
    const int w = std::max(viewport()->width(), content->minimumSizeHint().width());
    int h = content->sizeHint().height();
    // A layout with wrapping text is asked for its height at the present width, since its plain
    // size hint may assume another one.
    if (content->layout() && content->layout()->hasHeightForWidth()) {
        h = content->layout()->totalHeightForWidth(w);
    }
    return {content->sizeHint().width(), h + 2};
}

bool FitScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry(); // the content changed size: let the dialog take the new height
    }
    return QScrollArea::eventFilter(watched, event);
}
