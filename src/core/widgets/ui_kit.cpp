/*
 * Builds the small widgets and styled controls that screens are put together from. The classes
 * keep their own state and repaint or re-lay themselves when it changes; the functions in ui
 * return controls already given their parent and style, so callers mainly have to place them.
 * Colours and fonts come from the theme, and replaced pages, headers and contents are released
 * with deleteLater(). crossFadeOut() works on a still picture, apart from the widget it was taken
 * from.
 */
#include "core/widgets/ui_kit.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QToolButton>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QTextLayout>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// --- Spinner ---------------------------------------------------------------------------------

Spinner::Spinner(int size, QColor color, QWidget *parent)
    : QWidget(parent), _size(size), _color(std::move(color))
{
    setFixedSize(size, size);
    _anim.setStartValue(0.0);
    _anim.setEndValue(360.0);
    _anim.setDuration(1100);
    // A loop count of -1 repeats until stopped. 360 and 0 are the same angle, so no jump shows
    // between rounds.
    _anim.setLoopCount(-1);
    connect(&_anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::setColor(const QColor &c)
{
    _color = c;
    update();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A ninth of the size, but at least 2 pixels: size 36 gives 4, size 12 gives 2.
    const double stroke = std::max(2.0, _size / 9.0);
    // Half the pen's width falls outside the path; a full stroke of inset keeps the arc and its
    // round caps within the widget.
    const QRectF r = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    QPen pen(_color, stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const double angle = _anim.currentValue().toDouble();
    // Qt counts 1/16 degrees counter-clockwise, so the falling start angle turns the three-quarter
    // arc clockwise.
    p.drawArc(r, static_cast<int>(-angle * 16), 270 * 16);
}

// Runs only between show and hide, so a hidden spinner sets off no repaints.
void Spinner::showEvent(QShowEvent *) { _anim.start(); }
void Spinner::hideEvent(QHideEvent *) { _anim.stop(); }

// --- ColorProgressBar ------------------------------------------------------------------------

ColorProgressBar::ColorProgressBar(int height, QWidget *parent) : QWidget(parent), _height(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ColorProgressBar::setValue(double fraction, const QColor &color)
{
    _value = std::clamp(fraction, 0.0, 1.0);
    _color = color;
    update();
}

void ColorProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double radius = _height / 2.0;
    p.setBrush(_track);
    p.drawRoundedRect(rect(), radius, radius);
    // At 0 only the track is drawn. At 0.25 a bar 200 wide is filled for 50 pixels.
    if (_value > 0) {
        QRectF filled(0, 0, width() * _value, height());
        p.setBrush(_color);
        p.drawRoundedRect(filled, radius, radius);
    }
}

// --- InfoCard --------------------------------------------------------------------------------

InfoCard::InfoCard(const QString &title, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("InfoCard"));
    setAttribute(Qt::WA_StyledBackground);
    // The #InfoCard selector confines background and border to the frame; a rule without it would
    // reach the child widgets too.
    setStyleSheet(QStringLiteral("#InfoCard { background: white; border-radius: 12px; border: 1px solid %1; }")
                      .arg(Theme::cssAlpha(Colors::border, 0.5)));
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(16, 16, 16, 16);
    _outer->setSpacing(16);
    _title = new QLabel(this);
    _title->setTextFormat(Qt::PlainText);
    _title->setText(title);
    _title->setObjectName(QStringLiteral("InfoCardTitle"));
    _title->setWordWrap(true);
    _title->setFont(Theme::font(18, QFont::DemiBold));
    _title->setStyleSheet(QStringLiteral("color: #2C3E50; border: none; background: transparent;"));
    // A hidden title takes no room or spacing in the layout, so the body of an untitled card
    // starts at the top margin.
    _title->setVisible(!title.isEmpty());
    _outer->addWidget(_title);
    _body = new QVBoxLayout;
    _body->setSpacing(12);
    _outer->addLayout(_body, 1);
}

void InfoCard::setTitle(const QString &title)
{
    _title->setText(title);
    // The text is kept even while a header stands in for it, so setHeader(nullptr) can bring the
    // title back.
    _title->setVisible(!title.isEmpty() && !_header);
}

void InfoCard::setHeader(QWidget *header)
{
    if (_header) {
        // The card owns its header. deleteLater() waits for the event loop, so a header can be
        // replaced from one of its own signals.
        _header->deleteLater();
    }
    _header = header;
    if (header) {
        header->setParent(this);
        _outer->insertWidget(0, header);
        _title->hide();
    } else {
        _title->setVisible(!_title->text().isEmpty());
    }
}

// --- ExpandableSection -----------------------------------------------------------------------

ExpandableSection::ExpandableSection(const QString &title, const QString &icon, QWidget *parent)
    : QFrame(parent)
{
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _header = new QPushButton(this);
    _header->setObjectName(QStringLiteral("ExpandableHeader"));
    _header->setCursor(Qt::PointingHandCursor);
    _header->setCheckable(false);
    _header->setStyleSheet(QStringLiteral("#ExpandableHeader { text-align: left; background: transparent; border: none; padding: 10px 8px; border-radius: 8px; }"
                                          "#ExpandableHeader:hover { background: rgba(44,62,80,0.06); }"
                                          "#ExpandableHeader:focus { background: rgba(44,62,80,0.10); }"));
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    if (!icon.isEmpty()) {
        row->addWidget(new IconLabel(icon, Colors::primary, 22, _header));
    }
    _title = ui::label(title, 16, QFont::DemiBold, Colors::primary, _header);
    // The button has no text of its own, its caption being a child label, so screen readers need
    // the name set.
    _header->setAccessibleName(title);
    row->addWidget(_title, 1);
    _arrow = new IconLabel(QStringLiteral("expand_more"), Colors::primary, 24, _header);
    row->addWidget(_arrow);
    // A push button works out its size from its own text and icon, not from a layout inside it;
    // this minimum makes room for the row.
    _header->setMinimumHeight(44);
    _layout->addWidget(_header);
    // The button is not checkable: _expanded alone holds the state, whether a click or a caller
    // changes it.
    connect(_header, &QPushButton::clicked, this, [this] { setExpanded(!_expanded); });
}

void ExpandableSection::setContent(QWidget *content)
{
    if (_content) {
        _content->deleteLater();
    }
    _content = content;
    if (content) {
        _layout->addWidget(content);
        // New content follows the present state: given to a closed section, it stays hidden until
        // that opens.
        content->setVisible(_expanded);
    }
}

void ExpandableSection::setExpanded(bool expanded)
{
    // No change, no signal: a listener that sets the same value again cannot cause a loop.
    if (expanded == _expanded) {
        return;
    }
    _expanded = expanded;
    _arrow->setIcon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                    Colors::primary);
    if (_content) {
        _content->setVisible(expanded);
    }
    Q_EMIT expandedChanged(expanded);
}

void ExpandableSection::setTitle(const QString &title)
{
    _title->setText(title);
    _header->setAccessibleName(title);
}

// --- AnimatedSwitcher ------------------------------------------------------------------------

AnimatedSwitcher::AnimatedSwitcher(int durationMs, QWidget *parent)
    : QWidget(parent), _duration(durationMs)
{
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);
}

QWidget *AnimatedSwitcher::display(const QString &key, const std::function<QWidget *()> &build)
{
    // The same key keeps the page and its state, and build is not called. Otherwise build must
    // return a new widget, which the switcher later deletes.
    if (_current && key == _key) {
        return _current;
    }
    QWidget *old = _current;
    if (old && isVisible() && _duration > 0) {
        // Taken before the switch, while the old page still has its look and geometry. A switcher
        // that is not visible, or a duration of 0, changes at once.
        crossFadeOut(old, _duration);
    }
    _key = key;
    _current = build();
    _stack->addWidget(_current);
    _stack->setCurrentWidget(_current);
    if (old) {
        _stack->removeWidget(old);
        old->hide();
        // Deferred, because display() may have been called from a signal of the old page itself.
        old->deleteLater();
    }
    Q_EMIT switched(key);
    return _current;
}

// Fades a picture of the widget, not the widget itself, so `from` can be hidden or deleted as soon
// as this returns.
void crossFadeOut(QWidget *from, int durationMs)
{
    QWidget *parent = from->parentWidget();
    if (!parent || from->size().isEmpty()) {
        return;
    }
    auto *shot = new QLabel(parent);
    shot->setPixmap(from->grab());
    shot->setGeometry(from->geometry());
    // Clicks during the fade go through to what lies below.
    shot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *effect = new QGraphicsOpacityEffect(shot);
    shot->setGraphicsEffect(effect);
    shot->show();
    shot->raise();
    auto *anim = new QPropertyAnimation(effect, "opacity", shot);
    anim->setDuration(durationMs);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    // Effect and animation belong to the picture, so deleting it at the end frees all three.
    QObject::connect(anim, &QPropertyAnimation::finished, shot, &QObject::deleteLater);
    anim->start();
}

// --- helpers ---------------------------------------------------------------------------------

namespace ui {

void setBackground(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
}

QLabel *label(const QString &text, double px, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    // Labels show texts of the server and of stored records: never read them as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(Theme::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(Theme::css(color)));
    l->setWordWrap(true);
    return l;
}

WrappingLabel *wrappingLabel(const QString &text, double px, QFont::Weight weight,
                             const QColor &color, QWidget *parent)
{
    auto *l = new WrappingLabel(text, parent);
    l->setFont(Theme::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                         .arg(Theme::css(color)));
    return l;
}

QString plainToolTip(const QString &text)
{
    // A tooltip has no plain-text setting and guesses the format. Text that looks like markup is
    // escaped into rich text, so a name with a bold tag in it shows the tag as typed.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

namespace {
QPushButton *baseButton(const QString &text, const QString &icon, const QColor &iconColor, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Theme::font(15, QFont::Medium));
    b->setMinimumHeight(40);
    if (!icon.isEmpty()) {
        b->setIcon(Icons::icon(icon, iconColor));
        b->setIconSize(QSize(20, 20));
    }
    return b;
}
} // namespace

QPushButton *filledButton(const QString &text, const QColor &color, const QString &icon, QWidget *parent)
{
    auto *b = baseButton(text, icon, Qt::white, parent);
    // The focus border is taken out of the padding, 2 + 8 = 10 and 2 + 18 = 20, so the button
    // keeps its size. That rule sets no background, so the hover and pressed colours still show.
    b->setStyleSheet(QStringLiteral(
                         "QPushButton { background: %1; color: white; border: none; padding: 10px 20px; border-radius: 8px; }"
                         "QPushButton:hover { background: %2; }"
                         "QPushButton:pressed { background: %3; }"
                         "QPushButton:focus { border: 2px solid #90CAF9; padding: 8px 18px; }"
                         "QPushButton:disabled { background: #CFD8DC; color: #78909C; }")
                         .arg(Theme::css(color), Theme::css(color.lighter(110)), Theme::css(color.darker(115))));
    return b;
}

QPushButton *textButton(const QString &text, const QColor &color, const QString &icon, QWidget *parent)
{
    auto *b = baseButton(text, icon, color, parent);
    // Hover and focus both set the background; the later rule wins, so a focused button keeps the
    // stronger tint under the mouse too.
    b->setStyleSheet(QStringLiteral(
                         "QPushButton { background: transparent; color: %1; border: none; padding: 8px 12px; border-radius: 8px; }"
                         "QPushButton:hover { background: %2; }"
                         "QPushButton:focus { background: %3; }"
                         "QPushButton:disabled { color: #90A4AE; }")
                         .arg(Theme::css(color), Theme::cssAlpha(color, 0.08), Theme::cssAlpha(color, 0.14)));
    return b;
}

QPushButton *outlinedButton(const QString &text, const QColor &color, const QString &icon, QWidget *parent)
{
    auto *b = baseButton(text, icon, color, parent);
    // Every %1 takes the same colour. On focus 2 + 8 = 1 + 9 and 2 + 17 = 1 + 18, so the size does
    // not change.
    b->setStyleSheet(QStringLiteral(
                         "QPushButton { background: transparent; color: %1; border: 1px solid %1; padding: 9px 18px; border-radius: 8px; }"
                         "QPushButton:hover { background: %2; }"
                         "QPushButton:focus { border: 2px solid %1; padding: 8px 17px; }"
                         "QPushButton:disabled { color: #90A4AE; border-color: #CFD8DC; }")
                         .arg(Theme::css(color), Theme::cssAlpha(color, 0.08)));
    return b;
}

QPushButton *iconButton(const QString &icon, const QColor &color, const QString &tooltip, int size, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(Icons::icon(icon, color));
    b->setIconSize(QSize(size * 6 / 10, size * 6 / 10));
    b->setFixedSize(size, size);
    b->setToolTip(tooltip);
    // An icon-only button has no text to read out; without a tooltip the icon's name stands in.
    b->setAccessibleName(tooltip.isEmpty() ? icon : tooltip);
    // Half the size as radius makes the tint a circle. Each arg() call fills the lowest free
    // markers: the number takes %1, the pair %2 and %3.
    b->setStyleSheet(QStringLiteral(
                         "QPushButton { background: transparent; border: none; border-radius: %1px; padding: 0; }"
                         "QPushButton:hover { background: %2; }"
                         "QPushButton:focus { background: %3; }")
                         .arg(size / 2)
                         .arg(Theme::cssAlpha(color, 0.12), Theme::cssAlpha(color, 0.18)));
    return b;
}

namespace {

// Keeps a field's leading icon at its left edge, vertically centred, whatever the field's size.
class FieldIconPlacer : public QObject {
public:
    // Owned by the icon, so it goes with it, and Qt then drops the event filter.
    FieldIconPlacer(QLineEdit *edit, QLabel *icon) : QObject(icon), _edit(edit), _icon(icon)
    {
        edit->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _edit && event->type() == QEvent::Resize) {
            place();
        }
        // The event is only observed: returning true would keep the field from handling its own
        // resize.
        return false;
    }

private:
    void place()
    {
        // The icon is a child of the field, so these are field coordinates: a 20 high icon in a
        // field of 40 lands at y = 10.
        _icon->move(kFieldIconLeft, (_edit->height() - _icon->height()) / 2);
    }

    static constexpr int kFieldIconLeft = 10;
    QLineEdit *_edit;
    QLabel *_icon;
};

constexpr int kFieldIconSize = 20;

} // namespace

QLabel *fieldIcon(QLineEdit *edit, const QString &icon, const QColor &color)
{
    auto *label = new IconLabel(icon, color, kFieldIconSize, edit);
    label->setObjectName(QStringLiteral("FieldIcon"));
    // Sized before the placer is made, whose first placement reads the label's height.
    label->setFixedSize(kFieldIconSize, kFieldIconSize);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0;"));
    new FieldIconPlacer(edit, label);
    QMargins m = edit->textMargins();
    // Moves the text 20 + 8 = 28 pixels right of the margin it had, to clear the icon. Each call
    // adds this again, so a field takes one such icon.
    m.setLeft(m.left() + kFieldIconSize + 8);
    edit->setTextMargins(m);
    return label;
}

QAction *fieldButton(QLineEdit *edit, const QString &icon, const QColor &color, const QString &name)
{
    QAction *action = edit->addAction(Icons::icon(icon, color), QLineEdit::TrailingPosition);
    action->setText(name);
    action->setToolTip(name);
    // The field shows the action as a tool button of its own, created just now (the last one).
    const auto buttons = edit->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
    if (!buttons.isEmpty()) {
        buttons.last()->setAccessibleName(name);
        buttons.last()->setToolTip(name);
    }
    // The button appears once the caller makes the returned action visible.
    action->setVisible(false);
    return action;
}

QFrame *divider(QWidget *parent, const QColor &color)
{
    auto *f = new QFrame(parent);
    f->setFixedHeight(1);
    f->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Theme::css(color)));
    return f;
}

QFrame *tintedBox(const QColor &color, double alpha, double borderAlpha, int radius, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QStringLiteral("TintedBox"));
    f->setAttribute(Qt::WA_StyledBackground);
    f->setStyleSheet(QStringLiteral("#TintedBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
                         .arg(Theme::cssAlpha(color, alpha), Theme::cssAlpha(color, borderAlpha))
                         .arg(radius));
    return f;
}

QFrame *messageBox(const QString &icon, const QString &text, const QColor &color, QWidget *parent)
{
    auto *box = tintedBox(color, 0.1, 0.3, 8, parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    if (!icon.isEmpty()) {
        row->addWidget(new IconLabel(icon, color, 22, box), 0, Qt::AlignTop);
    }
    auto *l = label(text, 14, QFont::Normal, color.darker(130), box);
    l->setObjectName(QStringLiteral("MessageBoxText"));
    row->addWidget(l, 1);
    return box;
}

} // namespace ui

// --- WrappingLabel ---------------------------------------------------------------------------

namespace {

// Lays `text` out in lines of `width` (breaking words only where a word is wider than a line) and
// answers its height; draws it at `origin` when a painter is given.
qreal layOut(const QString &text, const QFont &font, qreal width, Qt::Alignment alignment,
             QPainter *painter = nullptr, QPointF origin = {})
{
    QString shown = text;
    // QTextLayout lays out one paragraph and breaks on the line separator, not on a newline.
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Margins can leave a narrow label a width of 0 or less; the line width must stay
        // positive.
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, y));
        // y gathers the line heights: three lines of 17 sit at 0, 17 and 34, and the height is 51.
        y += line.height();
    }
    layout.endLayout();
    if (painter) {
        layout.draw(painter, origin);
    }
    // Empty text still counts as one line, so a label does not collapse when its text is cleared.
    return text.isEmpty() ? QFontMetricsF(font).height() : y;
}

} // namespace

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const qreal inner = width - m.left() - m.right() - 2 * margin();
    // Rounded up, so the last line is not cut: a text of 50.4 needs 51. paintEvent lays the text
    // out with the same function, so size and drawing agree.
    return static_cast<int>(std::ceil(layOut(text(), font(), inner, alignment()))) + m.top() +
           m.bottom() + 2 * margin();
}

QSize WrappingLabel::sizeHint() const
{
    // As wide as the text on one line, up to a reasonable line; as tall as the text is at the
    // width the label was given (before any, at that preferred width).
    const QMargins m = contentsMargins();
    const int extra = m.left() + m.right() + 2 * margin();
    const int oneLine = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    // The cap is 80 average characters: at 7 pixels each, a text 1200 long asks for 560 plus
    // margins.
    const int w = std::min(oneLine, 80 * fontMetrics().averageCharWidth()) + extra;
    return {w, heightForWidth(_givenWidth > 0 ? _givenWidth : w)};
}

void WrappingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Only a new width asks for a new layout. A height change that follows comes back here with
    // the same width and ends there.
    if (width() != _givenWidth) {
        _givenWidth = width();
        updateGeometry(); // the height the text needs follows the width
    }
}

QSize WrappingLabel::minimumSizeHint() const
{
    // Any width will do: a long word breaks where it must.
    const QMargins m = contentsMargins();
    return {m.left() + m.right() + 2 * margin() + fontMetrics().averageCharWidth(),
            fontMetrics().height() + m.top() + m.bottom() + 2 * margin()};
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect inner = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Measured first without a painter, since the vertical alignment needs the height before the
    // drawing.
    const qreal height = layOut(text(), font(), inner.width(), alignment());
    qreal top = inner.top();
    if (alignment() & Qt::AlignVCenter) {
        // Never above the top: when the text is taller than the label, its first lines stay
        // visible. With 60 of room and 40 of text it starts 10 down.
        top += std::max<qreal>(0, (inner.height() - height) / 2);
    } else if (alignment() & Qt::AlignBottom) {
        top += std::max<qreal>(0, inner.height() - height);
    }
    layOut(text(), font(), inner.width(), alignment(), &painter, QPointF(inner.left(), top));
}
