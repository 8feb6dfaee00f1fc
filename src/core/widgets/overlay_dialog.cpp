#include "core/widgets/overlay_dialog.h"

#include "core/widgets/theme.h"

#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kWindowMargin = 24;

// Screen readers see the in-window dialog as a modal dialog named by its title (or by the
// accessible name its content gives it).
class OverlayDialogAccessible : public QAccessibleWidget {
public:
    explicit OverlayDialogAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Dialog) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !s.isEmpty()) {
            return s;
        }
        // A dialog that draws its own header: its first text is its title.
        for (const QLabel *l : widget()->findChildren<QLabel *>()) {
            if (l->isVisibleTo(widget()) && !l->text().trimmed().isEmpty()) {
                return l->text().trimmed();
            }
        }
        return s;
    }
};

QAccessibleInterface *overlayDialogFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("OverlayDialog") && object && object->isWidgetType()) {
        return new OverlayDialogAccessible(static_cast<QWidget *>(object));
    }
    return nullptr;
}
} // namespace

OverlayDialog *OverlayDialog::open(QWidget *anchor, Options options)
{
    QWidget *window = anchor ? anchor->window() : nullptr;
    Q_ASSERT(window);
    auto *d = new OverlayDialog(window, std::move(options));
    d->setGeometry(window->rect());
    d->show();
    d->raise();
    d->relayout();
    if (d->_options.fadeMs > 0) {
        auto *effect = new QGraphicsOpacityEffect(d);
        d->setGraphicsEffect(effect);
        auto *anim = new QPropertyAnimation(effect, "opacity", d);
        anim->setDuration(d->_options.fadeMs);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(anim, &QPropertyAnimation::finished, d, [d] { d->setGraphicsEffect(nullptr); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    d->_previousFocus = QApplication::focusWidget();
    d->setFocus(Qt::OtherFocusReason);
    // The caller fills the body after open(): focus its first control once that is done.
    // (a zero timer runs after the queued calls that show the widgets added to the body).
    QTimer::singleShot(0, d, [d] {
        if (!d->_finished) {
            d->relayout();
            d->focusFirst();
        }
    });
    return d;
}

OverlayDialog::OverlayDialog(QWidget *window, Options options)
    : QWidget(window), _options(std::move(options))
{
    setObjectName(QStringLiteral("OverlayDialog"));
    static const bool accessible = [] {
        QAccessible::installFactory(overlayDialogFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setAccessibleName(_options.title);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("OverlayDialogCard"));
    _card->setAttribute(Qt::WA_StyledBackground);
    _card->setStyleSheet(QStringLiteral("#OverlayDialogCard { background: white; border-radius: 16px; }"));
    // The card's shadow is painted by this widget behind it (paintEvent), not by a graphics
    // effect: an effect renders the whole card again off screen on every repaint of anything in
    // it, which makes a large table inside stall while it scrolls.

    auto *outer = new QVBoxLayout(_card);
    outer->setContentsMargins(_options.padding, _options.padding, _options.padding,
                              _options.bottomPadding);
    outer->setSpacing(16);

    _title = new QLabel(_card);
    _title->setTextFormat(Qt::PlainText);
    _title->setText(_options.title);
    _title->setObjectName(QStringLiteral("OverlayDialogTitle"));
    _title->setWordWrap(true);
    _title->setFont(Theme::font(20, QFont::DemiBold));
    _title->setStyleSheet(QStringLiteral("color: #2C3E50;"));
    _title->setVisible(!_options.title.isEmpty());
    outer->addWidget(_title);

    _bodyHost = new QWidget;
    _body = new QVBoxLayout(_bodyHost);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(12);
    if (_options.scrollBody) {
        _scroll = new QScrollArea(_card);
        _scroll->setWidgetResizable(true);
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _scroll->setWidget(_bodyHost);
        outer->addWidget(_scroll, 1);
    } else {
        _bodyHost->setParent(_card);
        outer->addWidget(_bodyHost, 1);
    }

    _actionsRow = new QWidget(_card);
    _actions = new QHBoxLayout(_actionsRow);
    _actions->setContentsMargins(0, 0, 0, 0);
    _actions->setSpacing(8);
    _actions->addStretch(1);
    _actionsRow->setVisible(false);
    outer->addWidget(_actionsRow);

    window->installEventFilter(this);
    _bodyHost->installEventFilter(this);
    qApp->installEventFilter(this);
}

void OverlayDialog::setTitle(const QString &title)
{
    _title->setText(title);
    setAccessibleName(title);
    _title->setVisible(!title.isEmpty());
    relayout();
}

QPushButton *OverlayDialog::addAction(const QString &text, const QVariant &result, bool primary)
{
    return addCustomAction(text, [this, result] { done(result); }, primary);
}

QPushButton *OverlayDialog::addCustomAction(const QString &text, std::function<void()> fn, bool primary)
{
    auto *b = new QPushButton(text, _actionsRow);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Theme::font(15, QFont::Medium));
    b->setMinimumHeight(40);
    b->setStyleSheet(primary ? QStringLiteral("QPushButton { background: #2C3E50; color: white; border: none; padding: 8px 20px; border-radius: 20px; }"
                                              "QPushButton:hover { background: #34495E; }"
                                              "QPushButton:focus { border: 2px solid #90CAF9; }")
                             : QStringLiteral("QPushButton { background: transparent; color: #2C3E50; border: none; padding: 8px 16px; border-radius: 20px; }"
                                              "QPushButton:hover { background: rgba(44,62,80,0.08); }"
                                              "QPushButton:focus { background: rgba(44,62,80,0.12); }"));
    connect(b, &QPushButton::clicked, this, [fn = std::move(fn)] { fn(); });
    _actions->addWidget(b);
    _actionsRow->setVisible(true);
    relayout();
    return b;
}

void OverlayDialog::done(const QVariant &result)
{
    if (_finished) {
        return;
    }
    _finished = true;
    _result = result;
    qApp->removeEventFilter(this);
    hide();
    if (_previousFocus && _previousFocus->isVisible()) {
        _previousFocus->setFocus(Qt::OtherFocusReason);
    } else if (auto *top = topDialog(parentWidget())) {
        top->focusFirst();
    }
    _waiters->finished = true;
    _waiters->result = result;
    Q_EMIT finished(result);
    // Waiters resume from the event loop, outside the handler that closed the dialog.
    QMetaObject::invokeMethod(qApp, [w = _waiters] { w->resumeAll(); }, Qt::QueuedConnection);
    deleteLater();
}

OverlayDialog::~OverlayDialog()
{
    if (!_finished) {
        // Destroyed without a result (its window went away): cancelled.
        _finished = true;
        qApp->removeEventFilter(this);
        _waiters->finished = true;
        _waiters->result = QVariant();
    }
    // Whoever still waits (closed but not yet resumed, or cancelled now) resumes here: a frame
    // left waiting would never be resumed nor freed.
    _waiters->resumeAll();
}

void OverlayDialog::Waiters::resumeAll()
{
    auto pending = std::move(handles);
    handles.clear();
    for (auto h : pending) {
        h.resume();
    }
}

QCoro::Task<QVariant> OverlayDialog::result()
{
    // The frame holds the shared state, so it never reads the dialog after it resumes.
    const std::shared_ptr<Waiters> waiters = _waiters;
    QVariant r = co_await ResultAwaiter{waiters.get()};
    co_return r;
}

QList<OverlayDialog *> OverlayDialog::openDialogs(QWidget *anchor)
{
    QList<OverlayDialog *> out;
    QWidget *window = anchor ? anchor->window() : nullptr;
    if (!window) {
        return out;
    }
    for (QObject *child : window->children()) {
        auto *d = qobject_cast<OverlayDialog *>(child);
        if (d && !d->_finished) {
            out.append(d);
        }
    }
    return out; // children are kept in creation order; raise() keeps the newest on top
}

OverlayDialog *OverlayDialog::topDialog(QWidget *anchor)
{
    const auto all = openDialogs(anchor);
    return all.isEmpty() ? nullptr : all.last();
}

void OverlayDialog::relayout()
{
    const int kCardPadding = _options.padding;
    QWidget *w = parentWidget();
    if (!w) {
        return;
    }
    setGeometry(w->rect());
    const int availW = std::max(200, w->width() - 2 * kWindowMargin);
    const int availH = std::max(160, w->height() - 2 * kWindowMargin);
    int width;
    if (_options.widthFraction > 0) {
        width = static_cast<int>(w->width() * _options.widthFraction);
    } else {
        _bodyHost->adjustSize();
        width = _bodyHost->sizeHint().width() + 2 * kCardPadding;
        width = std::max(width, _title->isVisible() ? std::min(_title->sizeHint().width() + 2 * kCardPadding, 520) : 0);
        width = std::max(width, _actionsRow->isVisible() ? _actionsRow->sizeHint().width() + 2 * kCardPadding : 0);
    }
    if (_options.maxWidth > 0) {
        width = std::min(width, _options.maxWidth + 2 * kCardPadding);
    }
    width = std::max(width, std::min(_options.minWidth, availW));
    width = std::min(width, availW);

    int height;
    if (_options.heightFraction > 0) {
        height = static_cast<int>(w->height() * _options.heightFraction);
    } else {
        const int contentW = width - 2 * kCardPadding;
        int bodyH = _bodyHost->hasHeightForWidth() ? _bodyHost->heightForWidth(contentW)
                                                   : _bodyHost->sizeHint().height();
        if (_bodyHost->layout() && _bodyHost->layout()->hasHeightForWidth()) {
            bodyH = _bodyHost->layout()->totalHeightForWidth(contentW);
        }
        height = kCardPadding + _options.bottomPadding + bodyH;
        if (_title->isVisible()) {
            height += _title->heightForWidth(contentW) + 16;
        }
        if (_actionsRow->isVisible()) {
            height += _actionsRow->sizeHint().height() + 16;
        }
        if (_scroll) {
            height += 2;
        }
    }
    height = std::min(height, availH);
    _card->setGeometry((w->width() - width) / 2, (w->height() - height) / 2, width, height);
}

void OverlayDialog::mousePressEvent(QMouseEvent *event)
{
    if (!_card->geometry().contains(event->position().toPoint()) && _options.dismissible) {
        done();
        return;
    }
    event->accept();
}

void OverlayDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (_options.dismissible) {
            done();
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // On the dialog itself nothing is chosen; nor does the key go on to the page below.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OverlayDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Nothing is painted under the card but its rounded corners: the card covers the rest, and
    // blending the barrier and the shadow there again on every repaint of the card's content
    // (a table scrolling) would cost more than the content itself.
    const QRect c = _card->geometry();
    constexpr int kRadius = 16;
    QRegion covered(c.adjusted(kRadius, 0, -kRadius, 0));
    covered += c.adjusted(0, kRadius, 0, -kRadius);
    p.setClipRegion(QRegion(rect()).subtracted(covered));
    p.fillRect(rect(), QColor(0, 0, 0, 138)); // the dimming barrier
    // A soft shadow below the card: rings of falling opacity, 8 px down.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 10));
    const QRectF card = QRectF(_card->geometry()).translated(0, 8);
    for (int i = 8; i >= 1; --i) {
        const qreal grow = i * 2.0;
        p.drawRoundedRect(card.adjusted(-grow, -grow, grow, grow), 16 + grow, 16 + grow);
    }
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        relayout();
        return false;
    }
    if (watched == _bodyHost && event->type() == QEvent::LayoutRequest) {
        relayout();
        // Content arrived after open(): give it the focus once it is shown.
        QTimer::singleShot(0, this, [this] {
            QWidget *f = QApplication::focusWidget();
            if (_finished) {
                return;
            }
            if (!f || f == this || !isAncestorOf(f)) {
                focusFirst();
            } else if (_options.focusFirstField && !_fieldFocused) {
                focusFormField(); // the form's fields came after its buttons (a list loaded)
            }
        });
        return false;
    }
    if (_finished || topDialog(parentWidget()) != this) {
        return false;
    }
    // Keep keyboard focus inside the top dialog of this window.
    if (event->type() == QEvent::FocusIn) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == window() && w != this && !isAncestorOf(w)) {
            QTimer::singleShot(0, this, [this] { focusFirst(); });
        }
    }
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == window() && w != this && !isAncestorOf(w)) {
            return true;
        }
    }
    return false;
}

bool OverlayDialog::focusFormField()
{
    const auto children = _card->findChildren<QWidget *>();
    for (QWidget *c : children) {
        const bool field = qobject_cast<QLineEdit *>(c) || qobject_cast<QPlainTextEdit *>(c) ||
                           qobject_cast<QTextEdit *>(c) || qobject_cast<QComboBox *>(c) ||
                           qobject_cast<QAbstractSpinBox *>(c);
        if (field && c->isVisibleTo(this) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) {
            c->setFocus(Qt::TabFocusReason);
            _fieldFocused = true;
            return true;
        }
    }
    return false;
}

void OverlayDialog::focusFirst()
{
    if (_options.focusDialog) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    if (_options.focusFirstField && focusFormField()) {
        return;
    }
    const auto children = _card->findChildren<QWidget *>();
    for (QWidget *c : children) {
        if (c->isVisibleTo(this) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) &&
            !qobject_cast<QScrollArea *>(c) && !qobject_cast<QScrollBar *>(c)) {
            c->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}
