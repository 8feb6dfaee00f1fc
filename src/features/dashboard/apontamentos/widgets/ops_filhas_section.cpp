/*
 * Builds the cards of the child OPs and the collapsible section that lists them. The section makes
 * its frame, expandable part and scroll area once; setOpsFilhas then swaps only the list inside
 * the scroll area and updates the title and visibility. A card is filled once from its own copy of
 * the OP and has no update path, so changed data needs a new card. Status text and colour come
 * from OpStatus, while the icon is chosen here.
 */
#include "features/dashboard/apontamentos/widgets/ops_filhas_section.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/elided_label.h"
#include "features/dashboard/apontamentos/widgets/icon_bubble.h"
#include "features/dashboard/apontamentos/widgets/op_status.h"
#include "features/dashboard/apontamentos/widgets/scroll_areas.h"
#include "features/dashboard/apontamentos/widgets/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// --- OpFilhaCard -----------------------------------------------------------------------------

OpFilhaCard::OpFilhaCard(const OrdemProducao &op, QWidget *parent)
    : CardFrame(Style{.border = QColor(0xC7, 0xD0, 0xD8, 77), .radius = 12, .shadow = true},
                parent),
      _op(op)
{
    // The OP number makes the name distinct for each OP: 26001 gives "OpFilhaCard_26001".
    setObjectName(QStringLiteral("OpFilhaCard_") + QString::number(op.codOp));
    // Reads the copy in _op, which the initialiser list has already filled. The same colour then
    // serves the icon, the badge, the percentage and the bar.
    const QColor cor = statusColor();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 16);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new IconBubble(statusIcon(), cor, 40, 22, this), 0, Qt::AlignVCenter);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *codigo = ui::label(QStringLiteral("OP #") + QString::number(op.codOp), 12, QFont::Bold,
                             Colors::textMuted, this);
    codigo->setWordWrap(false);
    textos->addWidget(codigo);
    // The substitute text stands in only for an absent description; one that is present but empty
    // is shown as it is.
    auto *descricao =
        new ElidedLabel(op.descricao.value_or(QStringLiteral("Sem descrição")), 1, this);
    descricao->setObjectName(QStringLiteral("opFilhaDescricao"));
    descricao->setFont(Theme::font(14, QFont::DemiBold));
    descricao->setColor(Colors::primary);
    textos->addWidget(descricao);
    top->addLayout(textos, 1);
    _badge = tintedBadge(OpStatus::texto(op.status), cor, 11, 0.1, this);
    _badge->setObjectName(QStringLiteral("opFilhaStatus"));
    top->addWidget(_badge, 0, Qt::AlignVCenter);
    column->addLayout(top);

    const int produzir = op.qtdeProduzir.value_or(0);
    // An absent quantity counts as 0, and without a positive target the whole progress part is
    // left out. _bar then stays null, so callers of progressBar() must check it.
    if (produzir > 0) {
        const double pct = op.percentualConcluido.value_or(0.0);
        auto *linha = new QHBoxLayout;
        auto *rotulo =
            ui::label(QStringLiteral("Progresso"), 12, QFont::Normal, Colors::textMuted, this);
        rotulo->setWordWrap(false);
        linha->addWidget(rotulo);
        linha->addStretch(1);
        auto *percentual =
            ui::label(QString::number(pct, 'f', 1) + QLatin1Char('%'), 12, QFont::Bold, cor, this);
        percentual->setObjectName(QStringLiteral("opFilhaPercentual"));
        percentual->setWordWrap(false);
        linha->addWidget(percentual);
        column->addLayout(linha);
        _bar = new ColorProgressBar(6, this);
        _bar->setTrackColor(QColor(0xF5, 0xF7, 0xFA));
        // The percentage is on a 0 to 100 scale but the bar takes a fraction: 37.5 is written
        // "37.5%" and passed as 0.375.
        _bar->setValue(pct / 100.0, cor);
        column->addWidget(_bar);
        auto *quantidades =
            ui::label(QString::number(op.qtdeProduzida.value_or(0)) + QStringLiteral(" / ") +
                          QString::number(produzir) + QStringLiteral(" un."),
                      11, QFont::Normal, Colors::textMuted, this);
        quantidades->setObjectName(QStringLiteral("opFilhaQuantidades"));
        quantidades->setAlignment(Qt::AlignRight);
        column->addWidget(quantidades);
    }
}

// Static, so the icon can be had from a code alone, without a card. Unknown codes get the question
// mark, matching the fallback colour of OpStatus::cor.
QString OpFilhaCard::iconeStatus(const QString &status)
{
    if (status == QLatin1String("A")) {
        return QStringLiteral("radio_button_unchecked");
    }
    if (status == QLatin1String("P")) {
        return QStringLiteral("autorenew");
    }
    if (status == QLatin1String("F")) {
        return QStringLiteral("check_circle");
    }
    return QStringLiteral("help_outline");
}

QColor OpFilhaCard::statusColor() const
{
    return OpStatus::cor(_op.status);
}

// --- OpsFilhasSection ------------------------------------------------------------------------

OpsFilhasSection::OpsFilhasSection(const QList<OrdemProducao> &opsFilhas, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OpsFilhasSection"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _box = new CardFrame(CardFrame::Style{.radius = 8}, this);
    outer->addWidget(_box);
    auto *boxLayout = new QVBoxLayout(_box);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    _section = new ExpandableSection(QString(), QString(), _box);
    sectionTitleBold(_section);
    boxLayout->addWidget(_section);
    boxLayout->addStretch(1);
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(8, 4, 8, 8);
    _scroll = new BoundedScrollArea(500, content);
    contentLayout->addWidget(_scroll);
    _section->setContent(content);
    // Must come last: setOpsFilhas writes to _section and _scroll, which have no value until the
    // lines above have run.
    setOpsFilhas(opsFilhas);
}

void OpsFilhasSection::setOpsFilhas(const QList<OrdemProducao> &opsFilhas)
{
    _section->setTitle(QStringLiteral("Componentes - OPs Filhas (") +
                       QString::number(opsFilhas.size()) + QLatin1Char(')'));
    // The list is built complete under a fresh parent before it is handed over, so cards of the
    // old and new lists never mix.
    auto *lista = new QWidget;
    auto *column = new QVBoxLayout(lista);
    column->setContentsMargins(2, 2, 8, 4);
    column->setSpacing(10);
    for (const OrdemProducao &op : opsFilhas) {
        column->addWidget(new OpFilhaCard(op, lista));
    }
    _scroll->setContent(lista); // replaces the previous list
    // Works both ways: an empty list hides the section, and a later list with entries shows it
    // again.
    setVisible(!opsFilhas.isEmpty());
}

// Searches the current list at each call, so the result is empty before any list is set. Ask again
// after setOpsFilhas, because it replaces the cards these pointers refer to.
QList<OpFilhaCard *> OpsFilhasSection::cards() const
{
    return _scroll->widget() ? _scroll->widget()->findChildren<OpFilhaCard *>()
                             : QList<OpFilhaCard *>{};
}
