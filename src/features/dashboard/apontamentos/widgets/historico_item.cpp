/*
 * Builds one history entry from a logging, entirely in the constructor. A row holds the icon
 * circle, a column of three texts and, for a logging without an end date, a badge. Nothing is
 * stored from the record, so a changed logging needs a new item, which is how the history box uses
 * it.
 */
#include "features/dashboard/apontamentos/widgets/historico_item.h"

#include "core/helper/date_time_text.h"
#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>

HistoricoItem::HistoricoItem(const ApontamentoProducao &a, QWidget *parent) : QFrame(parent)
{
    // Absent numbers are written out as "null", so a logging without id is titled "Apontamento
    // #null" and one without quantity reads "Produzido: null un.".
    const auto orNull = [](const std::optional<int> &v) {
        return v ? QString::number(*v) : QStringLiteral("null");
    };
    setObjectName(QStringLiteral("HistoricoItem"));
    setAttribute(Qt::WA_StyledBackground);
    // The #HistoricoItem selector limits the border and background to this frame; a bare rule
    // would be inherited by the labels and the circle inside it.
    setStyleSheet(
        QStringLiteral(
            "#HistoricoItem { background: white; border: 1px solid %1; border-radius: 10px; }")
            .arg(Theme::cssAlpha(Colors::border, 0.5)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *circle = new QFrame(this);
    circle->setObjectName(QStringLiteral("HistoricoIcone"));
    // The style's 20 pixel radius is half of this side, which is what makes the square a circle;
    // change both together.
    circle->setFixedSize(40, 40);
    circle->setStyleSheet(
        QStringLiteral("#HistoricoIcone { background: #E3F2FD; border-radius: 20px; }"));
    auto *cl = new QVBoxLayout(circle);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(new IconLabel(QStringLiteral("history"), Colors::info, 22, circle), 0,
                  Qt::AlignCenter);
    row->addWidget(circle, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = ui::label(QStringLiteral("Apontamento #") + orNull(a.idApProd), 15,
                            QFont::DemiBold, Colors::primary, this);
    title->setObjectName(QStringLiteral("HistoricoTitulo"));
    texts->addWidget(title);
    // Only the start carries its date. A logging from 22:00 to 06:00 the next day ends in " -
    // 06:00", with no sign of the day change.
    auto *periodo = ui::label(
        datetext::utcAsLocal(a.dtIniProd, a.hrIniProd, QStringLiteral("dd/MM/yyyy HH:mm")) +
            QStringLiteral(" - ") +
            datetext::utcAsLocal(a.dtFimProd, a.hrFimProd, QStringLiteral("HH:mm")),
        13, QFont::Normal, Colors::textMuted, this);
    periodo->setObjectName(QStringLiteral("HistoricoPeriodo"));
    texts->addWidget(periodo);
    texts->addWidget(
        ui::label(QStringLiteral("Produzido: ") + orNull(a.qtProduzida) + QStringLiteral(" un."),
                  13, QFont::Normal, Colors::textMuted, this));
    // The stretch of 1 gives the texts all spare width and so pushes the badge to the right edge.
    row->addLayout(texts, 1);

    // The end date alone decides; the end time hrFimProd is not consulted.
    if (!a.dtFimProd) {
        auto *badge =
            ui::label(QStringLiteral("ATIVO"), 11, QFont::Bold, QColor(0x27, 0xAE, 0x60), this);
        badge->setObjectName(QStringLiteral("AtivoBadge"));
        badge->setWordWrap(false);
        badge->setStyleSheet(
            QStringLiteral("#AtivoBadge { color: #27AE60; background: rgba(39,174,96,0.10); "
                           "border-radius: 6px; padding: 3px 8px; }"));
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }
}
