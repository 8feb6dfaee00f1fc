/*
 * Shows the progress of an OP as a percentage badge, a bar, a row of counters and, when others are
 * at work, an expandable list of operators. The constructor and setProgresso store the data and
 * call rebuild, which discards the old content and builds all of it again from the stored members.
 * The build functions use _content as parent, so they may run only from rebuild, after it is
 * created. What outlives a rebuild is the outer layout, the stored data and the expanded state of
 * the operator list.
 */
#include "features/dashboard/apontamentos/widgets/progresso_op_widget.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/elided_label.h"
#include "features/dashboard/apontamentos/widgets/expandable_tile.h"
#include "features/dashboard/apontamentos/widgets/icon_bubble.h"
#include "features/dashboard/apontamentos/widgets/region_content.h"
#include "features/dashboard/apontamentos/widgets/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

namespace {
const QColor kVerde(0x27, 0xAE, 0x60);
const QColor kAzul(0x29, 0x80, 0xB9);
const QColor kLaranja(0xF3, 0x9C, 0x12);
const QColor kRefugo(0xFF, 0x98, 0x00);
const QColor kTrilho(0xF5, 0xF7, 0xFA);
} // namespace

ProgressoOPWidget::ProgressoOPWidget(const ProgressoOP &progresso,
                                     std::optional<int> qtdeNestaSessao, QWidget *parent)
    : CardFrame(Style{.shadow = true}, parent), _progresso(progresso),
      _qtdeNestaSessao(qtdeNestaSessao)
{
    setObjectName(QStringLiteral("ProgressoOPWidget"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(20, 20, 20, 22);
    rebuild();
}

// Replaces both values, so leaving out the session quantity removes its counter; the earlier one
// is not kept. Widgets obtained before this call belong to the discarded content.
void ProgressoOPWidget::setProgresso(const ProgressoOP &progresso,
                                     std::optional<int> qtdeNestaSessao)
{
    _progresso = progresso;
    _qtdeNestaSessao = qtdeNestaSessao;
    rebuild();
}

// The limits are tested from the top down and each includes its own value: 100 is green, 75 and
// 99.9 are blue, 50 and 74.9 are orange, and below 50 it is blue again. Testing 50 first would
// hide the higher bands.
QColor ProgressoOPWidget::corProgresso(double percentual)
{
    if (percentual >= 100) {
        return kVerde;
    }
    if (percentual >= 75) {
        return kAzul;
    }
    if (percentual >= 50) {
        return kLaranja;
    }
    return kAzul;
}

QString ProgressoOPWidget::textoPercentual(double percentual)
{
    return QString::number(percentual, 'f', 1) + QLatin1Char('%');
}

// Leaves out the first entry and lists each further name once, in the order of arrival. For
// entries A, B, B, C the result is B, C. The first entry of a repeated name is kept with its own
// quantity; quantities are not added up. With no entry or a single one the loop doesn't run and
// the result is empty.
QList<ApontamentoAtivo> ProgressoOPWidget::outrosOperadores(const ProgressoOP &progresso)
{
    QList<ApontamentoAtivo> out;
    QSet<QString> vistos;
    for (qsizetype i = 1; i < progresso.apontamentosAtivos.size(); ++i) {
        const ApontamentoAtivo &a = progresso.apontamentosAtivos.at(i);
        if (vistos.contains(a.nomeOperador)) {
            continue;
        }
        vistos.insert(a.nomeOperador);
        out << a;
    }
    return out;
}

void ProgressoOPWidget::rebuild()
{
    discardLater(_content);
    // Cleared because the tile belonged to the old content and a new one is made only when there
    // are other operators; otherwise the pointer would refer to a discarded widget.
    _outros = nullptr;
    _content = new QWidget(this);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Computed once and passed on, so the badge and the bar always agree in colour.
    const QColor cor = corProgresso(_progresso.percentualConcluido);
    column->addWidget(_buildHeader(cor));
    column->addSpacing(16);
    column->addWidget(_buildProgressBar(cor));
    column->addSpacing(20);
    column->addWidget(_buildStats());
    // A null result means there is nobody to list, and the divider and its spacing are then left
    // out as well.
    if (QWidget *outros = _buildOutrosOperadores()) {
        column->addSpacing(16);
        column->addWidget(ui::divider(_content, Colors::border));
        column->addSpacing(12);
        column->addWidget(outros);
    }
    _layout->addWidget(_content);
}

QWidget *ProgressoOPWidget::_buildHeader(const QColor &cor)
{
    auto *header = new QWidget(_content);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new IconLabel(QStringLiteral("bar_chart"), Colors::primary, 24, header));
    auto *titulo =
        ui::label(QStringLiteral("Progresso da OP"), 18, QFont::Bold, Colors::primary, header);
    titulo->setWordWrap(false);
    row->addWidget(titulo, 1);
    _badge = tintedBadge(textoPercentual(_progresso.percentualConcluido), cor, 16, 0.1, header);
    _badge->setObjectName(QStringLiteral("progressoPercentual"));
    // Appends to the style the badge already has, since setting the padding alone would wipe out
    // its colours.
    _badge->setStyleSheet(_badge->styleSheet() + QStringLiteral("padding: 6px 14px;"));
    row->addWidget(_badge);
    return header;
}

QWidget *ProgressoOPWidget::_buildProgressBar(const QColor &cor)
{
    _bar = new ColorProgressBar(12, _content);
    _bar->setObjectName(QStringLiteral("progressoBarra"));
    _bar->setTrackColor(kTrilho);
    // The bar takes a fraction, the record holds a percentage: 62.5 becomes 0.625.
    _bar->setValue(_progresso.percentualConcluido / 100.0, cor);
    return _bar;
}

QWidget *ProgressoOPWidget::_buildStats()
{
    auto *stats = new QWidget(_content);
    auto *row = new QHBoxLayout(stats);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(_buildStatItem(QStringLiteral("Produzido"), _progresso.qtdeProduzida, kVerde,
                                  QStringLiteral("check_circle")),
                   1);
    row->addWidget(_buildStatItem(QStringLiteral("A Produzir"), _progresso.qtdeProduzir, kAzul,
                                  QStringLiteral("flag")),
                   1);
    row->addWidget(_buildStatItem(QStringLiteral("Restante"), _progresso.qtdeRestante, kLaranja,
                                  QStringLiteral("hourglass_empty")),
                   1);
    row->addWidget(_buildStatItem(QStringLiteral("Refugo"), _progresso.qtdeRefugo, kRefugo,
                                  QStringLiteral("warning")),
                   1);
    // The fifth counter depends on whether a session quantity was given, not on its size, so a
    // given 0 is shown. Equal stretch factors then divide the row by five instead of four.
    if (_qtdeNestaSessao) {
        row->addWidget(_buildStatItem(QStringLiteral("Nesta Sessão"), *_qtdeNestaSessao,
                                      Colors::textMuted, QStringLiteral("history")),
                       1);
    }
    return stats;
}

QWidget *ProgressoOPWidget::_buildStatItem(const QString &label, int value, const QColor &color,
                                           const QString &icon)
{
    auto *item = new QWidget(_content);
    // The label in the object name tells the counters apart, as in "stat_Refugo"; the number
    // inside is named "statValor" in each of them.
    item->setObjectName(QStringLiteral("stat_") + label);
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new IconBubble(icon, color, 44, 22, item), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto *valor = ui::label(QString::number(value), 16, QFont::Bold, Colors::primary, item);
    valor->setObjectName(QStringLiteral("statValor"));
    valor->setAlignment(Qt::AlignCenter);
    column->addWidget(valor);
    auto *rotulo = ui::label(label, 11, QFont::Normal, Colors::textMuted, item);
    rotulo->setAlignment(Qt::AlignCenter);
    column->addWidget(rotulo);
    return item;
}

// Returns null when nobody else is listed, which the caller must check. Otherwise it builds a box
// with an expandable tile, whose title counts distinct names, not entries.
QWidget *ProgressoOPWidget::_buildOutrosOperadores()
{
    const QList<ApontamentoAtivo> outros = outrosOperadores(_progresso);
    if (outros.isEmpty()) {
        return nullptr;
    }
    auto *box =
        new CardFrame({.background = kTrilho, .border = Qt::transparent, .radius = 12}, _content);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(4, 4, 4, 4);

    auto *headerContent = new QWidget;
    auto *headerRow = new QHBoxLayout(headerContent);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(
        new IconLabel(QStringLiteral("group"), Colors::primary, 22, headerContent));
    auto *titulo = ui::label(QStringLiteral("Outros operadores (") +
                                 QString::number(outros.size()) + QLatin1Char(')'),
                             14, QFont::DemiBold, Colors::primary, headerContent);
    titulo->setObjectName(QStringLiteral("outrosOperadoresTitulo"));
    headerRow->addWidget(titulo, 1);

    _outros = new ExpandableTile(headerContent, box);
    auto *lista = new QWidget;
    auto *linhas = new QVBoxLayout(lista);
    linhas->setContentsMargins(16, 0, 12, 10);
    linhas->setSpacing(8);
    for (const ApontamentoAtivo &a : outros) {
        auto *linha = new QWidget(lista);
        auto *row = new QHBoxLayout(linha);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new IconLabel(QStringLiteral("person"), Colors::textMuted, 18, linha));
        auto *nome = new ElidedLabel(a.nomeOperador, 1, linha);
        nome->setFont(Theme::font(13));
        nome->setColor(Colors::textMuted);
        row->addWidget(nome, 1);
        auto *qtd =
            new QLabel(QString::number(a.qtProduzidaNestaSessao) + QStringLiteral(" un."), linha);
        qtd->setFont(Theme::font(12, QFont::Bold));
        qtd->setStyleSheet(QStringLiteral("color: #2C3E50; background: white; border: none; "
                                          "border-radius: 8px; padding: 3px 8px;"));
        row->addWidget(qtd);
        linhas->addWidget(linha);
    }
    _outros->setContent(lista);
    // Brings back the state the user left before the rebuild, as the new tile knows nothing of it.
    // This comes before the connection, so restoring doesn't trigger the handler; from then on
    // each toggle is recorded in the member for the next rebuild.
    _outros->setExpanded(_outrosExpanded);
    connect(_outros, &ExpandableTile::expandedChanged, this,
            [this](bool expanded) { _outrosExpanded = expanded; });
    boxLayout->addWidget(_outros);
    return box;
}
