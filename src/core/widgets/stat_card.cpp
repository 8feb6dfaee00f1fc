/*
 * Paints a white card with a soft shadow and lays out its header and body, and brings a wrapped
 * child in or out with a timed slide and fade. The card reserves the same room for its shadow in
 * layout and in painting. The entrance has no layout: it places its child by hand and passes the
 * child's size hints on. One linear progress value drives it, and apply() works out position and
 * opacity from that value after a tick, a resize or a jump.
 */
#include "core/widgets/stat_card.h"

#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kShadow = 6; // room around the card for its shadow
constexpr double kRadius = 16;
constexpr int kSlide = 75;
} // namespace

// --- StatCard ---------------------------------------------------------------------------------

StatCard::StatCard(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    // The card itself starts kShadow inside the widget, so 6 + 16 = 22 pixels leave an inner
    // margin of 16.
    outer->setContentsMargins(kShadow + 16, kShadow + 16, kShadow + 16, kShadow + 16);
    outer->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *dot = new QWidget(this);
    dot->setObjectName(QStringLiteral("StatCardDot"));
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("#StatCardDot { background: #4CAF50; border-radius: 4px; }"));
    dot->setAttribute(Qt::WA_StyledBackground);
    header->addWidget(dot, 0, Qt::AlignVCenter);
    _title = ui::label(title, 16, QFont::Bold, Colors::primary, this);
    _title->setObjectName(QStringLiteral("StatCardTitle"));
    _title->setWordWrap(false);
    header->addWidget(_title, 1);
    _actions = new QHBoxLayout;
    _actions->setSpacing(0);
    header->addLayout(_actions);
    outer->addLayout(header);
    _body = new QVBoxLayout;
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    outer->addLayout(_body, 1);
}

void StatCard::setTitleSize(double px)
{
    _title->setFont(Theme::font(px, QFont::Bold));
}

void StatCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    // A soft shadow: a few widening rounded outlines, fading out, a little below the card.
    for (int i = kShadow; i >= 1; --i) {
        QPainterPath path;
        // The layers overlap, so the tint builds up towards the card: at the sides the outermost
        // band gets one layer of alpha 5, the innermost six.
        path.addRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
        p.fillPath(path, QColor(0, 0, 0, 5));
    }
    QPainterPath body;
    body.addRoundedRect(card, kRadius, kRadius);
    // Painted last, to cover the shadow layers, which are filled shapes and not mere outlines.
    p.fillPath(body, Qt::white);
}

// --- CardEntrance -----------------------------------------------------------------------------

CardEntrance::CardEntrance(QWidget *child, QWidget *parent) : QWidget(parent), _child(child)
{
    child->setParent(this);
    _anim.setDuration(500);
    _anim.setStartValue(0.0);
    _anim.setEndValue(1.0);
    _anim.setEasingCurve(QEasingCurve::Linear); // the curves are applied per property below
    connect(&_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _progress = v.toDouble();
        apply();
    });
    connect(&_anim, &QVariantAnimation::finished, this, [this] {
        _progress = _shown ? 1.0 : 0.0;
        if (!_shown) {
            hide(); // takes no room once it has left
        }
        apply();
    });
    setSizePolicy(child->sizePolicy());
}

bool CardEntrance::isAnimating() const
{
    return _anim.state() == QAbstractAnimation::Running;
}

void CardEntrance::setShown(bool shown, bool animate)
{
    // A repeated request is dropped only at rest. During a run it goes on, so setShown(true,
    // false) can cut an entrance short.
    if (shown == _shown && !isAnimating()) {
        if (shown) {
            show();
        }
        return;
    }
    _shown = shown;
    _anim.stop();
    if (shown) {
        // A finished leave has hidden the widget, so it must be shown before the first frame.
        show();
    }
    if (!animate) {
        _progress = shown ? 1.0 : 0.0;
        setVisible(shown);
        apply();
        return;
    }
    // Forwards when entering, backwards when leaving, from where it stands now.
    _anim.setDirection(shown ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    _anim.setDuration(500);
    _anim.start();
    _anim.setCurrentTime(static_cast<int>(_progress * 500));
}

void CardEntrance::apply()
{
    // Slide with a bounce, fade in step with the ease-in-out progress.
    const double eased = QEasingCurve(QEasingCurve::OutBounce).valueForProgress(_progress);
    // At progress 0 the child sits 75 pixels up, at 1 in place. At 0.25 the bounce gives about
    // 0.47, so the offset is -40, and the opacity below is 0.125.
    const int offset = static_cast<int>(std::lround(-kSlide * (1.0 - eased)));
    // Only the child moves; this widget keeps its place and clips what lies above its top edge.
    _child->setGeometry(0, offset, width(), height());
    const double opacity = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(_progress);
    if (opacity >= 1.0) {
        if (_opacity) {
            setGraphicsEffect(nullptr); // no effect at rest: painting stays direct and cheap
            // setGraphicsEffect() deletes the effect it replaces, so the pointer must be cleared;
            // a later fade creates a new one.
            _opacity = nullptr;
        }
    } else {
        if (!_opacity) {
            _opacity = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(_opacity);
        }
        _opacity->setOpacity(opacity);
    }
}

QSize CardEntrance::sizeHint() const
{
    return _child->sizeHint();
}
QSize CardEntrance::minimumSizeHint() const
{
    return _child->minimumSizeHint();
}
bool CardEntrance::hasHeightForWidth() const
{
    return _child->hasHeightForWidth();
}
int CardEntrance::heightForWidth(int w) const
{
    return _child->heightForWidth(w);
}

void CardEntrance::resizeEvent(QResizeEvent *)
{
    apply();
}

bool CardEntrance::event(QEvent *e)
{
    // Qt posts LayoutRequest to the parent when a child's size hint changes, and there is no
    // layout here to react to it.
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry(); // the child's size changed: tell our own layout
    }
    return QWidget::event(e);
}
