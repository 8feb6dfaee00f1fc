/*
 * Draws and lays out the self-painting labels, cards, tiles and scroll areas that screens are put
 * together from, and disposes of them. Widgets whose height depends on their content report it
 * through size hints and call updateGeometry() when it may have changed, so the parent layout
 * measures again. ElidedLabel breaks its text with one routine for both measuring and painting,
 * which keeps the two in agreement. A click or key on a tile's header runs a callback into the
 * tile, which shows or hides the content and then emits its signal. Replaced content goes through
 * discardLater(), which detaches it at once and leaves the deletion to the event loop.
 */
#include "features/dashboard/apontamentos/widgets/widget_parts.h"

#include "core/widgets/icons.h"
#include "core/widgets/tap_accessible.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

QColor withAlpha(QColor color, double alpha)
{
    // setAlphaF() expects 0 to 1, so 1.5 is taken as 1.0 and -0.2 as 0.0.
    color.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return color;
}

// --- ElidedLabel -----------------------------------------------------------------------------

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(text, parent), _maxLines(std::max(1, maxLines))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The flag in the size policy is kept in step with hasHeightForWidth(), which is true only
    // above one line.
    if (_maxLines > 1) {
        QSizePolicy p = sizePolicy();
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
}

void ElidedLabel::setMaxLines(int maxLines)
{
    // A limit of 0 or less becomes 1, so lines() can count on _maxLines - 1 being at least 0.
    _maxLines = std::max(1, maxLines);
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(_maxLines > 1);
    setSizePolicy(p);
    // Another line limit can change the height, so the layout has to measure again; a repaint
    // alone would keep the old size.
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    _color = color;
    update();
}

// Breaks the text for measuring, painting and isElided() alike. QTextLayout wraps the lines before
// the last permitted one, and that last one takes all the remaining text, elided. With _maxLines
// 3, a text that needs five lines gives two wrapped lines and a third that ends in an ellipsis.
QStringList ElidedLabel::lines(int width, bool *elided) const
{
    if (elided) {
        *elided = false;
    }
    const QString full = text();
    const QFontMetrics fm(font());
    // Margins wider than the label would give a width of zero or less.
    width = std::max(1, width);
    if (_maxLines == 1) {
        const QString shown = fm.elidedText(full, Qt::ElideRight, width);
        if (elided) {
            *elided = shown != full;
        }
        return {shown};
    }
    QStringList out;
    QTextLayout layout(full, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // With _maxLines 3 this is reached once two lines are stored. The rest runs from this
        // line's first character to the end of the text, not just to the next wrap, so it is cut
        // exactly when the whole remainder does not fit.
        if (out.size() == _maxLines - 1) {
            const QString rest = full.mid(line.textStart());
            const QString shown = fm.elidedText(rest, Qt::ElideRight, width);
            if (elided) {
                *elided = shown != rest;
            }
            out << shown;
            break;
        }
        // A wrapped line includes the space it broke at; left in, it would shift centred and
        // right-aligned lines.
        out << full.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // At least one line is returned, so the height computed from the count never falls below one
    // line.
    if (out.isEmpty()) {
        out << QString();
    }
    return out;
}

bool ElidedLabel::isElided() const
{
    bool elided = false;
    (void)lines(contentsRect().width(), &elided);
    return elided;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    const int w = fm.horizontalAdvance(text()) + 2;
    if (_maxLines == 1) {
        return {w + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
    }
    // The preferred width stops at 320 pixels, or at minimumWidth() if that is larger, and the
    // height follows from wrapping there: w = 900 asks for 320, w = 200 keeps 200.
    const int hintWidth = std::min(w, std::max(minimumWidth(), 320));
    return {hintWidth + m.left() + m.right(), heightForWidth(hintWidth + m.left() + m.right())};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // The label may shrink to a few letters and an ellipsis, or to its whole text if that is
    // narrower. The minimum height covers one line even when more are allowed.
    const int w =
        std::min(fm.horizontalAdvance(text()), fm.horizontalAdvance(QStringLiteral("Mmm…")));
    return {w + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
}

int ElidedLabel::heightForWidth(int width) const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    const int n = static_cast<int>(lines(width - m.left() - m.right()).size());
    // The leading after the last line is not needed: 3 lines with a spacing of 18 and a leading of
    // 2 take 3 * 18 - 2 = 52 pixels, plus the margins. paintEvent() uses the same sum to place the
    // block.
    return n * fm.lineSpacing() - fm.leading() + m.top() + m.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    // The text is drawn with this pen, so its colour comes from setColor() and not from the
    // palette or a style sheet.
    p.setPen(_color);
    const QRect r = contentsRect();
    const QFontMetrics fm(font());
    const QStringList shown = lines(r.width());
    const int total = static_cast<int>(shown.size()) * fm.lineSpacing() - fm.leading();
    int y = r.top();
    // When the label is too short for its lines, the offset stays at 0, so the first line remains
    // visible and the overflow falls at the bottom.
    if (alignment() & Qt::AlignVCenter) {
        y += std::max(0, (r.height() - total) / 2);
    } else if (alignment() & Qt::AlignBottom) {
        y += std::max(0, r.height() - total);
    }
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    for (const QString &line : shown) {
        p.drawText(QRect(r.left(), y, r.width(), fm.height()), h | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}

// --- BoundedScrollArea -----------------------------------------------------------------------

BoundedScrollArea::BoundedScrollArea(int maxHeight, QWidget *parent)
    : QScrollArea(parent), _maxHeight(maxHeight)
{
    // The content takes the viewport's width, which is also the width contentHeight() measures at.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed vertical policy makes the height from sizeHint() binding for the layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BoundedScrollArea::setContent(QWidget *content)
{
    // The old content has to be taken out before setWidget(), which would delete it on the spot,
    // even while one of its own signals is being handled.
    if (QWidget *old = takeWidget()) {
        old->removeEventFilter(this);
        discardLater(old);
    }
    setWidget(content);
    if (content) {
        // setWidget() turns this fill on, so it can only be switched off afterwards.
        content->setAutoFillBackground(false);
        // A LayoutRequest reaches the content when something inside it changes size; the filter
        // uses it to have this area measured again.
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
    // Before the first layout the viewport may have no width, so the area's own width and then the
    // content's preferred width stand in. Content that does not trade height for width is measured
    // by its size hint. With _maxHeight 300, content of 180 pixels gives 180 and content of 500
    // gives 300.
    int available = viewport()->width();
    if (available <= 0) {
        available = width() > 0 ? width() : content->sizeHint().width();
    }
    int h = content->hasHeightForWidth() ? content->heightForWidth(available) : -1;
    if (h < 0) {
        h = content->sizeHint().height();
    }
    return std::min(h, _maxHeight);
}

QSize BoundedScrollArea::sizeHint() const
{
    const int w = widget() ? widget()->sizeHint().width() : 0;
    return {w, contentHeight()};
}

QSize BoundedScrollArea::minimumSizeHint() const
{
    // The minimum height equals the wanted one, so a layout does not squeeze the area vertically,
    // while its width may shrink freely.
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
    // A new width can rewrap the content to another height. Asking for a new layout only when the
    // heights differ ends the cycle of resizing and measuring once they agree.
    const int wanted = contentHeight();
    if (wanted != height()) {
        updateGeometry();
    }
}

// --- CardFrame -------------------------------------------------------------------------------

CardFrame::CardFrame(Style style, QWidget *parent) : QFrame(parent), _style(std::move(style))
{
    setFrameShape(QFrame::NoFrame);
}

void CardFrame::setStyle(const Style &style)
{
    _style = style;
    update();
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = QRectF(rect());
    if (_style.shadow) {
        // A soft shadow under the lower edge: a few widening translucent outlines.
        r.adjust(2, 1, -2, -4);
        p.setPen(Qt::NoPen);
        // The widest and faintest outline comes first: i = 3, 2, 1 spreads 1.5, 1.0 and 0.5 pixels
        // sideways with alpha 6, 9 and 12, so the overlap is darkest next to the card. The lowest
        // one reaches 3.5 pixels down, within the 4 taken off the bottom above.
        for (int i = 3; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 6 + (3 - i) * 3));
            const QRectF s = r.adjusted(-i * 0.5, i * 0.5, i * 0.5, i * 1.0 + 0.5);
            p.drawRoundedRect(s, _style.radius + i * 0.5, _style.radius + i * 0.5);
        }
    }
    const double half = _style.borderWidth / 2.0;
    // A pen is centred on its path, so the body is inset by half the border to keep the stroke
    // from being clipped; a width of 1 insets by 0.5.
    const QRectF body = r.adjusted(half, half, -half, -half);
    p.setBrush(_style.background);
    if (_style.borderWidth > 0 && _style.border.alpha() > 0) {
        p.setPen(QPen(_style.border, _style.borderWidth));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.drawRoundedRect(body, _style.radius, _style.radius);
}

// --- ExpandableTile --------------------------------------------------------------------------

// The clickable header row of an ExpandableTile; screen readers see a push button named by the
// texts of the row.
class ExpandableTileHeader : public QWidget {
    Q_OBJECT
public:
    // The callback must stay valid for as long as the header lives; ExpandableTile ensures this by
    // owning the header as its child.
    explicit ExpandableTileHeader(std::function<void()> onActivate, QWidget *parent)
        : QWidget(parent), _onActivate(std::move(onActivate))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        tap_accessible::expose("ExpandableTileHeader");
    }

    // Can be called by name through the meta-object system, and activates the row without a mouse
    // or key event.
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
        // Pressed outranks focused, and focused outranks hovered: alpha 30, 22 or 14 out of 255.
        p.setBrush(QColor(0x2C, 0x3E, 0x50, _pressed ? 30 : (hasFocus() ? 22 : 14)));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // QWidget's own handler would ignore the event and pass the press on to the parent, so it is
    // not called.
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton) {
            _pressed = true;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The flag is read before it is cleared. The row activates only if the left press began
        // here and ends inside it, so dragging off cancels. The state is settled before the
        // callback, which can run handlers of expandedChanged.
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
    // Clicks on the caller's widget, and on anything inside it, fall through to the header, so the
    // whole row reacts as one.
    headerContent->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(headerContent, 1);
    _arrow = new IconLabel(QStringLiteral("expand_more"), QColor(0x62, 0x75, 0x7E), 24, _header);
    row->addWidget(_arrow, 0, Qt::AlignVCenter);
    column->addWidget(_header);
}

// The previous content is discarded even when `content` is null, which leaves the tile empty.
// `content` must not be the widget already held, because that one is scheduled for deletion first.
void ExpandableTile::setContent(QWidget *content)
{
    discardLater(_content);
    _content = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
        content->setVisible(_expanded);
    }
}

void ExpandableTile::setExpanded(bool expanded)
{
    // Setting the current state again emits nothing, so a handler of expandedChanged may call back
    // with the same value without looping.
    if (expanded == _expanded) {
        return;
    }
    _expanded = expanded;
    _arrow->setIcon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                    _arrow->iconColor());
    if (_content) {
        _content->setVisible(expanded);
    }
    // Emitted last, so handlers find the arrow, the content and isExpanded() already updated.
    Q_EMIT expandedChanged(expanded);
}

void ExpandableTile::setHeaderMargins(const QMargins &margins)
{
    _header->layout()->setContentsMargins(margins);
}

// --- small pieces ----------------------------------------------------------------------------

QLabel *tintedBadge(const QString &text, const QColor &color, double pixelSize, double alpha,
                    QWidget *parent)
{
    auto *badge = new QLabel(text, parent);
    badge->setFont(Theme::font(pixelSize, QFont::Bold));
    badge->setAlignment(Qt::AlignCenter);
    // Layouts leave the badge at the size of its text instead of stretching the tinted background.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    badge->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border: none; border-radius: 10px; "
                       "padding: 4px 10px;")
            .arg(Theme::css(color), Theme::cssAlpha(color, alpha)));
    return badge;
}

IconBubble::IconBubble(const QString &icon, const QColor &color, int diameter, int iconSize,
                       QWidget *parent)
    : QWidget(parent), _background(withAlpha(color, 0.1))
{
    setFixedSize(diameter, diameter);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    _icon = new IconLabel(icon, color, iconSize, this);
    l->addWidget(_icon, 0, Qt::AlignCenter);
}

void IconBubble::setSquare(int radius, const QColor &background)
{
    // A radius of 0 or more selects the square in paintEvent() and also makes setIcon() keep this
    // background.
    _radius = radius;
    _background = background;
    update();
}

void IconBubble::setIcon(const QString &icon, const QColor &color)
{
    _icon->setIcon(icon, color);
    // A circle's tint is derived from the icon colour and follows it; a background given to
    // setSquare() stays.
    if (_radius < 0) {
        _background = withAlpha(color, 0.1);
    }
    update();
}

QString IconBubble::iconName() const
{
    return _icon->iconName();
}
QColor IconBubble::iconColor() const
{
    return _icon->iconColor();
}

void IconBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_background);
    if (_radius < 0) {
        p.drawEllipse(QRectF(rect()));
    } else {
        p.drawRoundedRect(QRectF(rect()), _radius, _radius);
    }
}

void sectionTitleBold(ExpandableSection *section)
{
    for (QLabel *l : section->header()->findChildren<QLabel *>()) {
        if (!qobject_cast<IconLabel *>(l)) {
            QFont f = l->font();
            f.setWeight(QFont::Bold);
            l->setFont(f);
        }
    }
}

QLabel *textLabel(const QString &text, double pixelSize, QFont::Weight weight, const QColor &color,
                  QWidget *parent)
{
    auto *l = ui::label(text, pixelSize, weight, color, parent);
    // Set after ui::label(), because a widget has one style sheet and this one replaces it.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                         .arg(Theme::cssAlpha(color, color.alphaF())));
    return l;
}

void discardLater(QWidget *widget)
{
    if (!widget) {
        return;
    }
    // A widget without a parent counts as a window of its own, so it is hidden before it is
    // detached.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            discardLater(w); // gone from the screen's children at once
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        // takeAt() hands the item over, so it is deleted here. Deleting a widget's item leaves the
        // widget alone, which is why that is discarded separately; a nested layout is its own item
        // and goes with this delete, once emptied.
        delete item;
    }
}

QWidget *centredSpinner(int stripHeight)
{
    // Created without a parent: the caller owns it until it is added to a layout or given a
    // parent.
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

#include "widget_parts.moc"
