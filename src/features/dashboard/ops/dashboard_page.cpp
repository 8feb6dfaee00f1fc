/*
 * Builds a fixed page in its constructor: a dark title bar across the top and, in the space below
 * it, an icon, a heading and a line of text. The widgets are children of the page and are deleted
 * with it; nothing is kept in members, since nothing changes later.
 */
#include "features/dashboard/ops/dashboard_page.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DashboardPage::DashboardPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardPage"));
    ui::setBackground(this, Colors::background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("DashboardPageBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background to the bar, so the title label inside does not pick it
    // up.
    bar->setStyleSheet(QStringLiteral("#DashboardPageBar { background: #1E293B; }"));
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 16, 0);
    barRow->addWidget(
        ui::label(QStringLiteral("Orvanto Dashboard"), 20, QFont::DemiBold, Qt::white, bar));
    layout->addWidget(bar);

    // This stretch and the equal one at the end share the free height, which centres the group
    // below the bar.
    layout->addStretch(1);
    auto *icon = new IconLabel(QStringLiteral("dashboard"), Colors::slate, 80, this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto *heading = ui::label(QStringLiteral("Dashboard"), 32, QFont::Bold, Colors::primary, this);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    layout->addSpacing(8);
    auto *sub = ui::label(QStringLiteral("Sistema pronto para desenvolvimento"), 16, QFont::Normal,
                          Colors::textMuted, this);
    sub->setAlignment(Qt::AlignCenter);
    layout->addWidget(sub);
    layout->addStretch(1);
}
