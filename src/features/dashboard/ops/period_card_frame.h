#pragma once

#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;
class StatCard;

// The frame of the home's cards that follow the emission period (OP status, progress by
// section): a StatCard filling `owner`, its header ending in "Ampliar" (runs `onExpand` when
// set) and "Mais", and its body starting with the muted period line (object name `periodName`,
// its text kept by the owner) and a 12 px gap before the card's content. `leading` adds the
// header buttons that come before "Ampliar", on the card.
struct PeriodCardFrame {
    StatCard *card;
    QPushButton *expand;
    QLabel *period;
};
PeriodCardFrame buildPeriodCard(QWidget *owner, const QString &title, const QString &periodName,
                                std::function<void()> onExpand,
                                const std::function<void(StatCard *)> &leading = {});

// The enlarged form of such a card: the title, a close button ("BotaoFecharDialogo", runs
// `onClose`) and below them a scrolling column holding the content `make` builds on the parent
// it is given.
void buildExpandedFrame(QWidget *owner, const QString &title, std::function<void()> onClose,
                        const std::function<QWidget *(QWidget *parent)> &make);
