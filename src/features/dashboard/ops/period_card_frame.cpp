/*
 * Builds the two frames around period-based content: the card on the home and its enlarged,
 * scrolling form. Both install a layout on the owner, which therefore must not have one yet, and
 * both run their builder callback before returning. Qt's parent chain owns the widgets, so the
 * pointers in the returned struct are valid only while the owner lives.
 */
#include "features/dashboard/ops/period_card_frame.h"

#include "core/widgets/stat_card.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

PeriodCardFrame buildPeriodCard(QWidget *owner, const QString &title, const QString &periodName,
                                std::function<void()> onExpand,
                                const std::function<void(StatCard *)> &leading)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *card = new StatCard(title, owner);
    layout->addWidget(card);
    // An empty function is skipped. It has to run before the two buttons below are added, since
    // header order is the order of adding.
    if (leading) {
        leading(card);
    }
    auto *expand = ui::iconButton(QStringLiteral("fullscreen"), Colors::primary,
                                  QStringLiteral("Ampliar"), 36, card);
    expand->setObjectName(QStringLiteral("BotaoAmpliar"));
    // The callback is moved into the connection and lives as long as it does. An empty one makes
    // the click do nothing.
    QObject::connect(expand, &QPushButton::clicked, owner, [onExpand = std::move(onExpand)] {
        if (onExpand) {
            onExpand();
        }
    });
    auto *more = ui::iconButton(QStringLiteral("more_vert"), Colors::primary,
                                QStringLiteral("Mais"), 36, card);
    // Both cards have these two buttons: a screen reader says which card each one belongs to.
    expand->setAccessibleName(QStringLiteral("Ampliar ") + title);
    more->setAccessibleName(QStringLiteral("Mais – ") + title);
    card->headerActions()->addWidget(expand);
    card->headerActions()->addWidget(more);

    auto *period = ui::label(QString(), 12, QFont::Normal, Colors::textMuted, card);
    period->setObjectName(periodName);
    card->body()->addWidget(period);
    card->body()->addSpacing(12);
    return {card, expand, period};
}

void buildExpandedFrame(QWidget *owner, const QString &title, std::function<void()> onClose,
                        const std::function<QWidget *(QWidget *parent)> &make)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->addWidget(ui::label(title, 20, QFont::Bold, Colors::primary, owner), 1);
    auto *close = ui::iconButton(QStringLiteral("close"), Colors::textMuted,
                                 QStringLiteral("Fechar"), 36, owner);
    close->setObjectName(QStringLiteral("BotaoFecharDialogo"));
    // Here onClose is called without a test, so the caller must pass a function that is set.
    QObject::connect(close, &QPushButton::clicked, owner,
                     [onClose = std::move(onClose)] { onClose(); });
    header->addWidget(close);
    layout->addLayout(header);

    auto *scroll = new QScrollArea(owner);
    // The content follows the viewport's width; with the horizontal bar off, anything still wider
    // is cut at the edge.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget below takes ownership. Its layout is filled
    // before that call, as QScrollArea expects.
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 8, 0);
    col->addWidget(make(content));
    // Takes the leftover height, so short content stays at the top.
    col->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}
