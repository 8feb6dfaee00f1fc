/*
 * Lays flat buttons in a sideways-scrolling strip and slides a line under the selected one.
 * Clicks, keys and outside calls all go through setCurrentIndex, which updates the flags, scrolls
 * the tab into view, moves the line and emits currentChanged last. The line's rectangle,
 * _indicator, is in strip coordinates; the slide, the jumps without animation and the resize
 * handling write it, and the strip paints it.
 */
#include "presentation/screens/produto/produto_tab_bar.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
const QColor kGreen(0x4C, 0xAF, 0x50);
constexpr int kIconPx = 20;
constexpr int kGap = 8;
constexpr int kIndicatorH = 3;
constexpr int kTabHeight = 48;
} // namespace

// One tab: icon, gap, label; 50 % when not enabled, white or white at 60 % by selection.
class ProdutoTabBar::TabButton : public QAbstractButton {
public:
    TabButton(const Tab &tab, QWidget *parent) : QAbstractButton(parent), _tab(tab)
    {
        setText(tab.label);
        setAccessibleName(tab.label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus); // the bar takes the keyboard
        setFont(Theme::font(14, QFont::Medium));
    }

    bool selected = false;
    // Separate from QWidget's own enabled state, which would block clicks; a dimmed tab still has
    // to report them.
    bool tabEnabled = true;

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // A label 100 pixels wide gives 16 + 20 + 8 + 100 + 16 = 160 pixels.
        return {16 + kIconPx + kGap + fm.horizontalAdvance(_tab.label) + 16, kTabHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(tabEnabled ? 1.0 : 0.5);
        if (underMouse()) {
            p.fillRect(rect(), QColor(255, 255, 255, 18));
        }
        const QPixmap icon = Icons::pixmap(_tab.icon, Qt::white, kIconPx, devicePixelRatioF());
        // Centred in the height above the line: (48 - 3 - 20) / 2 gives 12, and the bottom 3
        // pixels stay free.
        const int y = (height() - kIndicatorH - kIconPx) / 2;
        p.drawPixmap(16, y, icon);
        QColor text = Qt::white;
        if (!selected) {
            text.setAlphaF(0.6);
        }
        p.setPen(text);
        p.setFont(font());
        const QRect labelRect(16 + kIconPx + kGap, 0, width() - (16 + kIconPx + kGap),
                              height() - kIndicatorH);
        p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, _tab.label);
    }

private:
    Tab _tab;
};

// The row of tabs; paints the green line under the selected one.
class ProdutoTabBar::Strip : public QWidget {
public:
    explicit Strip(ProdutoTabBar *bar) : QWidget(bar), _bar(bar) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The buttons are children and paint over the strip, but they fill no opaque background,
        // so the line shows through.
        p.fillRect(_bar->_indicator, kGreen);
        if (_bar->hasFocus()) {
            // Where the keyboard is: a faint outline around the selected tab.
            if (const QWidget *b = _bar->_buttons.value(_bar->_current)) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(QColor(255, 255, 255, 110), 1.5));
                p.drawRoundedRect(QRectF(b->geometry()).adjusted(2, 4, -2, -6), 6, 6);
            }
        }
    }

private:
    ProdutoTabBar *_bar;
};

ProdutoTabBar::ProdutoTabBar(const QList<Tab> &tabs, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ProdutoTabBar"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral(
        "#ProdutoTabBar, #ProdutoTabBar > QWidget > QWidget { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    _strip = new Strip(this);
    _strip->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(_strip);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    for (const Tab &t : tabs) {
        auto *b = new TabButton(t, _strip);
        // Taken before the append, so it equals the button's position in _buttons; each lambda
        // keeps its own copy.
        const int index = static_cast<int>(_buttons.size());
        connect(b, &QAbstractButton::clicked, this, [this, index] { setCurrentIndex(index); });
        _buttons.append(b);
        row->addWidget(b);
    }
    row->addStretch(1);
    setWidget(_strip);
    if (!_buttons.isEmpty()) {
        // Set directly, because setCurrentIndex(0) would return early while _current is already 0.
        _buttons.first()->selected = true;
    }
    _slide.setDuration(250);
    _slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _indicator = v.toRectF();
        _strip->update();
    });
    _strip->installEventFilter(this);
}

QSize ProdutoTabBar::sizeHint() const
{
    return {_strip->sizeHint().width(), kTabHeight};
}
QSize ProdutoTabBar::minimumSizeHint() const
{
    return {80, kTabHeight};
}

QRectF ProdutoTabBar::_targetRect(int index) const
{
    const QWidget *b = _buttons.value(index);
    if (!b) {
        return {};
    }
    const QRect g = b->geometry();
    // QRect::bottom() is the last pixel row, hence the + 1: a button 48 high at top 0 gives 47 + 1
    // - 3 = 45, and the line fills rows 45 to 47.
    return QRectF(g.left(), g.bottom() + 1 - kIndicatorH, g.width(), kIndicatorH);
}

void ProdutoTabBar::_slideTo(int index)
{
    const QRectF target = _targetRect(index);
    // On first placement or while hidden the line jumps; the slide is stopped so that it cannot
    // overwrite the new position.
    if (_indicator.isNull() || !isVisible()) {
        _slide.stop();
        _indicator = target;
        _strip->update();
        return;
    }
    _slide.stop();
    // Starts from where the line is now, so a change during a slide does not make it jump: caught
    // at x 100, it leaves from 100.
    _slide.setStartValue(_indicator);
    _slide.setEndValue(target);
    _slide.start();
}

void ProdutoTabBar::setCurrentIndex(int index)
{
    // With no tabs count() is 0 and each index is rejected here, so _buttons[_current] below is
    // not reached on an empty list.
    if (index < 0 || index >= count() || index == _current) {
        return;
    }
    _buttons[_current]->selected = false;
    _buttons[_current]->update();
    _current = index;
    _buttons[index]->selected = true;
    _buttons[index]->update();
    ensureWidgetVisible(_buttons[index], 24, 0);
    _slideTo(index);
    // Comes last because a listener may call setCurrentIndex again from its slot and must find the
    // flags and _current already updated.
    Q_EMIT currentChanged(index);
}

void ProdutoTabBar::setTabEnabled(int index, bool enabled)
{
    if (auto *b = _buttons.value(index)) {
        b->tabEnabled = enabled;
        b->update();
    }
}

QAbstractButton *ProdutoTabBar::tabButton(int index) const
{
    return _buttons.value(index);
}

bool ProdutoTabBar::isTabEnabled(int index) const
{
    const auto *b = _buttons.value(index);
    return b && b->tabEnabled;
}

void ProdutoTabBar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        setCurrentIndex(std::max(0, _current - 1));
        return;
    case Qt::Key_Right:
        // At the last tab this gives the current index, and with no tabs it gives -1;
        // setCurrentIndex ignores both.
        setCurrentIndex(std::min(count() - 1, _current + 1));
        return;
    case Qt::Key_Home:
        setCurrentIndex(0);
        return;
    case Qt::Key_End:
        setCurrentIndex(count() - 1);
        return;
    default:
        QScrollArea::keyPressEvent(event);
    }
}

void ProdutoTabBar::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    // The focus outline is painted by the strip, so the strip needs the repaint.
    _strip->update();
}

void ProdutoTabBar::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    _strip->update();
}

void ProdutoTabBar::wheelEvent(QWheelEvent *event)
{
    // The strip only scrolls sideways: an ordinary (vertical) wheel moves it too, so the tabs
    // that do not fit a narrow window can be reached with the mouse.
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar *bar = horizontalScrollBar();
    if (step == 0 || bar->maximum() == 0) {
        event->ignore();
        return;
    }
    // An ordinary wheel notch is 120, so it moves 120 / 40 = 3 single steps; a positive step
    // lowers the value and scrolls towards the first tab.
    bar->setValue(bar->value() - step * bar->singleStep() / 40);
    event->accept();
}

bool ProdutoTabBar::eventFilter(QObject *watched, QEvent *event)
{
    if (_strip && watched == _strip &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        // The tabs moved (first layout, window resized): put the line under the selected tab.
        if (_slide.state() != QAbstractAnimation::Running) {
            _indicator = _targetRect(_current);
            _strip->update();
        }
    }
    // QScrollArea filters the same widget to keep its scroll bars up to date, so the event has to
    // reach it too.
    return QScrollArea::eventFilter(watched, event);
}
