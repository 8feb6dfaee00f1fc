/*
 * Sends a notice to the shared Notices call that matches its kind, and asks for confirmations in
 * an OverlayDialog whose two buttons finish it with or without a value. The asking coroutine stays
 * suspended until the dialog has its result.
 */
#include "presentation/widgets/produto_notices.h"

#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/produto_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace pform {

void notice(QWidget *from, const QString &text, NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::Success:
        Notices::success(from, text);
        break;
    case NoticeKind::Warning:
        Notices::warning(from, text);
        break;
    case NoticeKind::Failure:
        Notices::failure(from, text);
        break;
    case NoticeKind::Default:
        Notices::show(from, Notice{text, kNoticeDefault, 4000, {}, {}, {}});
        break;
    }
}

// The strings are taken by value so that the coroutine owns them: a caller's temporaries may be
// gone while the answer is still pending.
QCoro::Task<bool> confirm(QWidget *anchor, QString title, QString text, QString confirmText,
                          bool filledDanger)
{
    auto *d = OverlayDialog::open(anchor, {.title = title, .maxWidth = 460, .minWidth = 360});
    auto *body = ui::label(text, 15, QFont::Normal, Colors::primary, d);
    d->body()->addWidget(body);
    auto *row = new QWidget(d);
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *cancel = ui::textButton(QStringLiteral("Cancelar"), Colors::primary, {}, row);
    // Finishing without a value leaves the awaited optional empty, which value_or(false) below
    // turns into a refusal.
    QObject::connect(cancel, &QPushButton::clicked, d, [d] { d->done(); });
    buttons->addWidget(cancel);
    QPushButton *ok = filledDanger ? ui::filledButton(confirmText, Colors::danger, {}, row)
                                   : ui::textButton(confirmText, Colors::danger, {}, row);
    // The dialog is the context object of both connections, so they end with it and the captured
    // pointer is not used afterwards.
    QObject::connect(ok, &QPushButton::clicked, d, [d] { d->done(true); });
    buttons->addWidget(ok);
    d->body()->addWidget(row);
    const auto answer = co_await d->resultAs<bool>();
    co_return answer.value_or(false);
}

} // namespace pform
