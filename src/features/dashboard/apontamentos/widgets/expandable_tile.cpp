/*
 * Builds a collapsible section whose header row turns mouse, keyboard and accessibility activation
 * into one callback, which toggles the tile. All changes of the expanded state pass through
 * setExpanded(), which swaps the arrow, shows or hides the content and then emits the signal. The
 * content is hidden rather than destroyed on collapse, and may be set before or after expanding.
 */
#include "features/dashboard/apontamentos/widgets/expandable_tile.h"

#include "core/widgets/icons.h"
#include "core/widgets/tap_accessible.h"
#include "core/widgets/theme.h"
#include "features/dashboard/apontamentos/widgets/region_content.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

// The clickable header row of an ExpandableTile; screen readers see a push button named by the
// texts of the row.
class ExpandableTileHeader : public QWidget {
    Q_OBJECT
public:
    explicit ExpandableTileHeader(std::function<void()> onActivate, QWidget *parent)
        : QWidget(parent), _onActivate(std::move(onActivate))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        tap_accessible::expose("ExpandableTileHeader");
    }

    Q_INVOKABLE void tap() { _onActivate(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse() && !hasFocus() && !_pressed) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Pressed wins over focus, and focus over hover; at rest nothing is painted.
        p.setBrush(QColor(0x2C, 0x3E, 0x50, _pressed ? 30 : (hasFocus() ? 22 : 14)));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton) {
            _pressed = true;
            update();
        }
    }
    // A click counts only if the left button went down on the row and comes up inside it, so
    // dragging off cancels. Releasing another button meanwhile also clears the press. The flag is
    // reset before the callback runs, so the row is already back to normal when the tile changes.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const bool wasPressed = _pressed;
        _pressed = false;
        update();
        if (wasPressed && e->button() == Qt::LeftButton &&
            rect().contains(e->position().toPoint())) {
            _onActivate();
        }
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            _onActivate();
            return;
        }
        // Other keys go to the base class, which lets them travel on to the parent.
        QWidget::keyPressEvent(e);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void focusInEvent(QFocusEvent *) override { update(); }
    void focusOutEvent(QFocusEvent *) override { update(); }

private:
    std::function<void()> _onActivate;
    bool _pressed = false;
};

ExpandableTile::ExpandableTile(QWidget *headerContent, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new ExpandableTileHeader([this] { toggle(); }, this);
    _header->setObjectName(QStringLiteral("ExpandableTileHeader"));
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    headerContent->setParent(_header);
    // Clicks on the caller's widget must fall through to the header. This covers its children too,
    // so a button placed inside it would get no mouse clicks.
    headerContent->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(headerContent, 1);
    _arrow = new IconLabel(QStringLiteral("expand_more"), QColor(0x62, 0x75, 0x7E), 24, _header);
    row->addWidget(_arrow, 0, Qt::AlignVCenter);
    column->addWidget(_header);
}

void ExpandableTile::setContent(QWidget *content)
{
    discardLater(_content);
    _content = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
        // The visibility is set explicitly because a layout would otherwise show a newly added
        // widget even in a collapsed tile.
        content->setVisible(_expanded);
    }
}

void ExpandableTile::setExpanded(bool expanded)
{
    // Setting the current state again emits nothing, so a slot that echoes the value back does not
    // loop.
    if (expanded == _expanded) {
        return;
    }
    _expanded = expanded;
    _arrow->setIcon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                    _arrow->iconColor());
    // A tile without content still changes state, and setContent() applies that state later.
    if (_content) {
        _content->setVisible(expanded);
    }
    Q_EMIT expandedChanged(expanded);
}

void ExpandableTile::setHeaderMargins(const QMargins &margins)
{
    _header->layout()->setContentsMargins(margins);
}

#include "expandable_tile.moc"
