/*
 * Shows one notice bar per top-level window, created on first use as a child of that window. The
 * Notices helpers reach it through of() and hand it a Notice; show() fills the widgets, places the
 * bar and starts the timer. The timer and the button both end in dismiss(), which clears the
 * current notice.
 */
#include "core/widgets/notices.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

NoticeHost *NoticeHost::of(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window) {
        return nullptr;
    }
    if (auto *existing = window->findChild<NoticeHost *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new NoticeHost(window);
}

NoticeHost::NoticeHost(QWidget *window) : QFrame(window)
{
    setObjectName(QStringLiteral("NoticeHost"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    _icon = new IconLabel(QString(), Qt::white, 22, this);
    _text = new QLabel(this);
    _text->setTextFormat(Qt::PlainText); // failures carry server texts
    _text->setWordWrap(true);
    _text->setObjectName(QStringLiteral("NoticeText"));
    _action = new QPushButton(this);
    _action->setCursor(Qt::PointingHandCursor);
    _action->setFlat(true);
    row->addWidget(_icon);
    row->addWidget(_text, 1);
    row->addWidget(_action);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &NoticeHost::dismiss);
    connect(_action, &QPushButton::clicked, this, [this] {
        // The action is copied first because dismiss() destroys the current notice. It runs last,
        // so a notice that it shows itself stays on screen.
        auto action = _current ? _current->action : nullptr;
        dismiss();
        if (action) {
            action();
        }
    });
    window->installEventFilter(this);
    // Hidden explicitly, so that showing the window does not bring up an empty bar with it.
    QFrame::hide();
}

void NoticeHost::show(const Notice &notice)
{
    // A notice still on screen is replaced without a dismissed() signal; the history gets both.
    _current = notice;
    _history.append(notice);
    setStyleSheet(QStringLiteral("#NoticeHost { background: %1; border-radius: 8px; }"
                                 "#NoticeText { color: white; }"
                                 "QPushButton { color: white; font-weight: 600; background: transparent;"
                                 " border: none; padding: 6px 10px; }"
                                 "QPushButton:hover { background: rgba(255,255,255,0.15); }")
                      .arg(Theme::css(notice.color)));
    _text->setFont(Theme::font(15, QFont::Medium));
    _text->setText(notice.text);
    _icon->setIcon(notice.icon, Qt::white);
    _icon->setVisible(!notice.icon.isEmpty());
    _action->setText(notice.actionText);
    _action->setVisible(!notice.actionText.isEmpty());
    // Placed only after the contents are set, since the height depends on the text and on which
    // parts are visible.
    place();
    QFrame::show();
    raise();
    // Starting a running timer restarts it, so a replacing notice gets its full time. A duration
    // of 0 or less becomes 1 ms.
    _timer.start(std::max(1, notice.durationMs));
    Q_EMIT shown(notice.text);
}

void NoticeHost::dismiss()
{
    _timer.stop();
    if (!_current) {
        return;
    }
    _current.reset();
    QFrame::hide();
    Q_EMIT dismissed();
}

std::optional<Notice> NoticeHost::current() const { return _current; }

bool NoticeHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    // A new child is stacked above its older siblings, so the bar raises itself again.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible()) {
        raise();
    }
    return QFrame::eventFilter(watched, event);
}

void NoticeHost::place()
{
    QWidget *w = parentWidget();
    const int margin = 16;
    // At most 720 px wide and centred: a 1000 px window gives x = 140, a 400 px one gives width
    // 368 and x = 16.
    const int width = std::min(w->width() - 2 * margin, 720);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((w->width() - width) / 2, w->height() - height - margin, width, height);
}

namespace Notices {

void show(QWidget *from, const Notice &notice)
{
    // A null widget has no host, and the notice is then dropped.
    if (auto *host = NoticeHost::of(from)) {
        host->show(notice);
    }
}

void success(QWidget *from, const QString &text, int durationMs, const QString &icon)
{
    show(from, Notice{text, Colors::success, durationMs, icon, {}, {}});
}

void warning(QWidget *from, const QString &text, int durationMs, const QString &icon)
{
    show(from, Notice{text, Colors::warning, durationMs, icon, {}, {}});
}

void failure(QWidget *from, const QString &text, int durationMs, const QString &icon)
{
    show(from, Notice{text, Colors::danger, durationMs, icon, {}, {}});
}

} // namespace Notices
