/*
 * Lists the technical inspections of one OP as expandable cards and keeps the list in step with
 * its provider. setCodOp watches the provider of the given OP, and each notification runs rebuild,
 * which reads the current value and hands a completely new list widget to the scroll area. Cards
 * are therefore short-lived: what must outlast them, namely which ones are open, is kept in
 * _expandidas by inspection id. The section and the button below the list are built once in the
 * constructor and are not affected by a rebuild.
 */
#include "features/dashboard/apontamentos/widgets/inspecoes_tecnicas_list_widget.h"

#include "core/providers/inspecao_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/elided_label.h"
#include "features/dashboard/apontamentos/widgets/expandable_tile.h"
#include "features/dashboard/apontamentos/widgets/icon_bubble.h"
#include "features/dashboard/apontamentos/widgets/scroll_areas.h"
#include "features/dashboard/apontamentos/widgets/text_styles.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// These colours serve the inspection results; green and red also mark the single dimensions in
// _buildCotaCard.
const QColor kAprovado(0x27, 0xAE, 0x60);
const QColor kReprovado(0xC0, 0x39, 0x2B);
const QColor kCondicional(0xF3, 0x9C, 0x12);
const QColor kIndefinido(0x62, 0x75, 0x7E);
} // namespace

InspecoesTecnicasListWidget::InspecoesTecnicasListWidget(StateContainer &container, int codOp,
                                                         std::function<void()> onNovaInspecao,
                                                         QWidget *parent)
    : CardFrame(Style{.radius = 8}, parent), _container(container), _codOp(codOp),
      _onNovaInspecao(std::move(onNovaInspecao))
{
    setObjectName(QStringLiteral("InspecoesTecnicasListWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    _section = new ExpandableSection(QStringLiteral("Inspeções Técnicas"), QString(), this);
    sectionTitleBold(_section);
    outer->addWidget(_section);
    outer->addStretch(1); // taller than needed (beside a longer list): the space goes below

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 4, 8, 8);
    column->setSpacing(12);
    // Only the content of this scroll area is replaced by rebuild. The button is its sibling in
    // the same column, so it stays visible below the list while loading, on an error and with no
    // inspections.
    _scroll = new BoundedScrollArea(600, content);
    column->addWidget(_scroll);
    _novaInspecao = new QPushButton(QStringLiteral("Nova Inspeção"), content);
    _novaInspecao->setObjectName(QStringLiteral("novaInspecao"));
    _novaInspecao->setCursor(Qt::PointingHandCursor);
    _novaInspecao->setIcon(Icons::icon(QStringLiteral("add"), Qt::white));
    _novaInspecao->setIconSize(QSize(20, 20));
    _novaInspecao->setFont(Theme::font(15, QFont::DemiBold));
    _novaInspecao->setFixedHeight(50);
    _novaInspecao->setStyleSheet(QStringLiteral(
        "QPushButton { background: #2C3E50; color: white; border: none; border-radius: 8px; }"
        "QPushButton:hover { background: #34495E; }"
        "QPushButton:pressed { background: #1B2631; }"
        "QPushButton:focus { border: 2px solid #90CAF9; }"
        "QPushButton:disabled { background: #CFD8DC; color: #78909C; }"));
    // Without a callback the button is shown but disabled; setOnNovaInspecao applies the same rule
    // later.
    _novaInspecao->setEnabled(static_cast<bool>(_onNovaInspecao));
    connect(_novaInspecao, &QPushButton::clicked, this, [this] {
        if (_onNovaInspecao) {
            _onNovaInspecao();
        }
    });
    column->addWidget(_novaInspecao);
    column->addStretch(1);
    _section->setContent(content);
    // _codOp already holds this value, but no watch is active yet, so the call passes the early
    // return in setCodOp, starts the watch and builds the first list.
    setCodOp(codOp);
}

void InspecoesTecnicasListWidget::setCodOp(int codOp)
{
    // The same OP is skipped only while its watch is active. Testing the number alone would make
    // the constructor's call return without watching anything.
    if (_watch.isActive() && codOp == _codOp) {
        return;
    }
    // The remembered ids belong to the previous OP's inspections, so they are dropped when the OP
    // really changes.
    if (codOp != _codOp) {
        _expandidas.clear();
    }
    // Must be set before rebuild runs, because rebuild picks the provider by _codOp and not by an
    // argument.
    _codOp = codOp;
    auto &source = _container.get<InspecaoProviders>().inspecoesPorOPProvider(codOp);
    _watch = source.watch(this, [this] { rebuild(); });
    // Shows the provider's present state at once, without waiting for a first notification.
    rebuild();
}

void InspecoesTecnicasListWidget::setOnNovaInspecao(std::function<void()> onNovaInspecao)
{
    _onNovaInspecao = std::move(onNovaInspecao);
    // Tests the member, since the parameter has been moved from by now.
    _novaInspecao->setEnabled(static_cast<bool>(_onNovaInspecao));
}

QString InspecoesTecnicasListWidget::_getStatusTexto(const std::optional<QString> &status)
{
    if (!status) {
        return QStringLiteral("Indefinido");
    }
    // The upper-case copy serves the comparison only. An unknown code is returned as received, so
    // "aprovado" stays in lower case here although _getStatusColor recognises it and paints it
    // green.
    const QString code = status->toUpper();
    if (code == QLatin1String("A")) {
        return QStringLiteral("Aprovado");
    }
    if (code == QLatin1String("R")) {
        return QStringLiteral("Reprovado");
    }
    if (code == QLatin1String("C")) {
        return QStringLiteral("Condicional");
    }
    return *status;
}

QColor InspecoesTecnicasListWidget::_getStatusColor(const std::optional<QString> &status)
{
    if (!status) {
        return kIndefinido;
    }
    const QString code = status->toUpper();
    // Unlike the text lookup, the colour accepts the full word besides the letter, so both
    // spellings of a result look alike.
    if (code == QLatin1String("A") || code == QLatin1String("APROVADO")) {
        return kAprovado;
    }
    if (code == QLatin1String("R") || code == QLatin1String("REPROVADO")) {
        return kReprovado;
    }
    if (code == QLatin1String("C") || code == QLatin1String("CONDICIONAL")) {
        return kCondicional;
    }
    return kIndefinido;
}

// Tries the stricter readings first and falls back step by step: date and time with milliseconds,
// date and time, then date alone. The first valid result is used.
QString InspecoesTecnicasListWidget::_formatarData(const std::optional<QString> &data)
{
    if (!data || data->isEmpty()) {
        return QStringLiteral("-");
    }
    QString texto = data->trimmed();
    // A blank between date and time is read like the "T".
    static const QRegularExpression blank(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d)"));
    texto.replace(blank, QStringLiteral("\\1T\\2"));
    QDateTime dt = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        dt = QDateTime::fromString(texto, Qt::ISODate);
    }
    if (!dt.isValid()) {
        // A text that fits neither date-time form but still reads as a date counts as the start of
        // that day in local time.
        const QDate d = QDate::fromString(texto, Qt::ISODate);
        if (d.isValid()) {
            dt = d.startOfDay();
        }
    }
    if (!dt.isValid()) {
        // Returns the received text itself, without the trimming and the inserted "T" of the
        // working copy.
        return *data;
    }
    // A text with "Z" or an offset is converted here: "2024-03-05T14:30:00Z" gives "05/03/2024
    // 11:30" where local time is UTC-3. A text without either is already taken as local and keeps
    // its clock time.
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .toString(dt.toLocalTime(), QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Builds the whole list anew from the provider's current value, on every notification and on each
// change of OP. Nothing is patched in place, so a card must get all its state from the record or
// from _expandidas.
void InspecoesTecnicasListWidget::rebuild()
{
    const auto &value = _container.get<InspecaoProviders>().inspecoesPorOPProvider(_codOp).peek();
    auto *lista = new QWidget;
    auto *column = new QVBoxLayout(lista);
    column->setContentsMargins(2, 2, 8, 4);
    column->setSpacing(10);
    // The order of the tests matters: value() is read only after loading and error have been ruled
    // out.
    if (value.isLoading()) {
        auto *spinner = new Spinner(32, Colors::primary, lista);
        column->addSpacing(12);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        column->addSpacing(12);
    } else if (value.hasError()) {
        auto *erro = ui::label(QStringLiteral("Erro: ") + value.errorText(), 14, QFont::Normal,
                               QColor(0xF4, 0x43, 0x36), lista);
        erro->setObjectName(QStringLiteral("inspecoesErro"));
        erro->setAlignment(Qt::AlignCenter);
        column->addWidget(erro);
    } else if (value.value().isEmpty()) {
        auto *vazio = ui::label(QStringLiteral("Nenhuma inspeção encontrada."), 14, QFont::Normal,
                                Colors::textMuted, lista);
        vazio->setAlignment(Qt::AlignCenter);
        column->addSpacing(8);
        column->addWidget(vazio);
        column->addSpacing(8);
    } else {
        for (const InspecaoTecnicaCompleta &i : value.value()) {
            column->addWidget(_buildInspecaoCard(i));
        }
    }
    _scroll->setContent(lista); // replaces the previous list
}

// Builds the card of one inspection: a header that stays visible and a body that the tile opens
// and closes. The result's colour is computed once and shared by the icon and the badge. The card
// is returned without a parent and gets one when rebuild adds it to the list's layout.
QWidget *InspecoesTecnicasListWidget::_buildInspecaoCard(const InspecaoTecnicaCompleta &completa)
{
    const InspecaoTecnica &insp = completa.inspecao;
    const QColor cor = _getStatusColor(insp.status);
    auto *card = new CardFrame(
        CardFrame::Style{.border = QColor(0xC7, 0xD0, 0xD8, 77), .radius = 12, .shadow = true});
    card->setObjectName(QStringLiteral("inspecaoCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(2, 2, 2, 6);

    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconBubble(QStringLiteral("science"), cor, 40, 22, header), 0,
                   Qt::AlignVCenter);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    const QString id = insp.idApInsp ? QString::number(*insp.idApInsp) : QStringLiteral("-");
    auto *titulo = new ElidedLabel(QStringLiteral("Inspeção #") + id, 1, header);
    titulo->setObjectName(QStringLiteral("inspecaoTitulo"));
    titulo->setFont(Theme::font(14, QFont::DemiBold));
    titulo->setColor(Colors::primary);
    textos->addWidget(titulo);
    auto *data = new ElidedLabel(_formatarData(insp.dthGravacao), 1, header);
    data->setObjectName(QStringLiteral("inspecaoData"));
    data->setFont(Theme::font(12));
    data->setColor(Colors::textMuted);
    textos->addWidget(data);
    row->addLayout(textos, 1);
    auto *badge = tintedBadge(_getStatusTexto(insp.status), cor, 11, 0.1, header);
    badge->setObjectName(QStringLiteral("inspecaoStatus"));
    row->addWidget(badge, 0, Qt::AlignVCenter);

    auto *tile = new ExpandableTile(header, card);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(14, 0, 14, 8);
    column->setSpacing(6);
    column->addWidget(ui::divider(content, Colors::border));
    column->addSpacing(4);
    _buildInfoRow(column, QStringLiteral("Inspetor"),
                  insp.usrNomeGravacao.value_or(QStringLiteral("-")));
    _buildInfoRow(column, QStringLiteral("Quantidade Inspecionada"),
                  QString::number(insp.qtInspecionada.value_or(0)) + QStringLiteral(" un."));
    // The observations row is left out when there is no text, whereas inspector and quantity
    // always appear, with "-" and 0 standing for absent values.
    if (insp.obsInsp && !insp.obsInsp->isEmpty()) {
        _buildInfoRow(column, QStringLiteral("Observações"), *insp.obsInsp);
    }
    if (!completa.cotas.isEmpty()) {
        column->addSpacing(4);
        column->addWidget(ui::divider(content, Colors::border));
        column->addSpacing(4);
        for (const InspecaoCota &cota : completa.cotas) {
            column->addWidget(_buildCotaCard(cota));
        }
    }
    tile->setContent(content);
    // Only an inspection with an id can be recognised after a rebuild; the open state of one
    // without is not remembered.
    if (insp.idApInsp) {
        const int key = *insp.idApInsp;
        // The state is restored before the signal is connected, so restoring it does not write
        // back to _expandidas.
        tile->setExpanded(_expandidas.contains(key));
        // The key is captured by value because the lambda outlives this call, while insp is only a
        // reference into the provider's data.
        connect(tile, &ExpandableTile::expandedChanged, this, [this, key](bool expanded) {
            if (expanded) {
                _expandidas.insert(key);
            } else {
                _expandidas.remove(key);
            }
        });
    }
    cardLayout->addWidget(tile);
    return card;
}

QWidget *InspecoesTecnicasListWidget::_buildCotaCard(const InspecaoCota &cota)
{
    // Only "C" in either case counts as conforming; an absent mark or another letter gets the red
    // icon. The letter differs in meaning from the inspection status, where "C" is Condicional.
    const bool conforme = cota.cotaConferida && cota.cotaConferida->toUpper() == QLatin1String("C");
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("cotaCard"));
    w->setProperty("conforme", conforme);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto *icone =
        new IconLabel(conforme ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                      conforme ? kAprovado : kReprovado, 22, w);
    icone->setObjectName(QStringLiteral("cotaIcone"));
    row->addWidget(icone, 0, Qt::AlignTop);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(1);
    // The description comes first, then the type, then the fixed word "Cota".
    const QString titulo = cota.descricao
                               ? *cota.descricao
                               : (cota.tipoCota ? *cota.tipoCota : QStringLiteral("Cota"));
    auto *t = ui::label(titulo, 13, QFont::DemiBold, Colors::primary, w);
    t->setObjectName(QStringLiteral("cotaTitulo"));
    textos->addWidget(t);
    // Always two decimals, so 12.5 reads "Medido: 12.50 mm"; an absent measurement reads "Medido:
    // - mm".
    const QString medida =
        cota.cotaMedida ? QString::number(*cota.cotaMedida, 'f', 2) : QStringLiteral("-");
    auto *m = ui::label(QStringLiteral("Medido: ") + medida + QStringLiteral(" mm"), 12,
                        QFont::Normal, Colors::textMuted, w);
    m->setObjectName(QStringLiteral("cotaMedida"));
    textos->addWidget(m);
    row->addLayout(textos, 1);
    return w;
}

void InspecoesTecnicasListWidget::_buildInfoRow(QVBoxLayout *layout, const QString &label,
                                                const QString &value)
{
    auto *row = new QWidget;
    // The label becomes part of the object name and the value a property, so a row can be found
    // and read without searching its labels.
    row->setObjectName(QStringLiteral("infoRow_") + label);
    row->setProperty("valor", value);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    // Ignored makes the layout disregard the texts' own widths, so the stretch factors 2 and 3
    // alone divide the row and the values line up from row to row. With 308 pixels, less 8 of
    // spacing, the label gets 120 and the value 180. Height-for-width lets a wrapped text ask for
    // the height it needs at that width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    auto *rotulo = ui::label(label, 13, QFont::Normal, Colors::textMuted, row);
    rotulo->setSizePolicy(policy);
    auto *valor = ui::label(value, 13, QFont::Medium, Colors::primary, row);
    valor->setSizePolicy(policy);
    h->addWidget(rotulo, 2, Qt::AlignTop);
    h->addWidget(valor, 3, Qt::AlignTop);
    layout->addWidget(row);
}
