/*
 * Lays out a product sheet as a collapsible card of labelled rows, followed by one dark card per
 * bill-of-materials component. Optional values pass through small formatters that keep an absent
 * value absent, and _buildInfoRow drops such rows, so the constructor needs no check for most
 * fields. Each row also stores its text as a property, which rowValue reads back by label.
 * Everything is built once in the constructors; a different product needs a new card.
 */
#include "features/dashboard/apontamentos/widgets/produto_info_completo_card.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/elided_label.h"
#include "features/dashboard/apontamentos/widgets/expandable_tile.h"
#include "features/dashboard/apontamentos/widgets/icon_bubble.h"
#include "features/dashboard/apontamentos/widgets/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QColor kSecao(0x29, 0x80, 0xB9);
const QColor kEscuro(0x21, 0x2F, 0x3D);

// Formats a whole number between a prefix and a suffix: 12 with "#" gives "#12", and 8 with " pç"
// gives "8 pç". An absent number stays absent so that its row is dropped, while 0 is a value and
// is shown.
std::optional<QString> comSufixo(const std::optional<int> &v, const QString &prefixo,
                                 const QString &sufixo)
{
    if (!v) {
        return std::nullopt;
    }
    return prefixo + QString::number(*v) + sufixo;
}

// The overload for values that are already text: "180" becomes "180°C", with no parsing or
// rounding.
std::optional<QString> comSufixo(const std::optional<QString> &v, const QString &sufixo)
{
    if (!v) {
        return std::nullopt;
    }
    return *v + sufixo;
}

// Lifts textoMilimetros to optional values. A present 0.0 still gives "0.00 mm", so only a missing
// dimension loses its row.
std::optional<QString> milimetros(const std::optional<double> &v)
{
    if (!v) {
        return std::nullopt;
    }
    return ProdutoInfoCompletoCard::textoMilimetros(*v);
}
} // namespace

// --- ComponenteBomCard -----------------------------------------------------------------------

ComponenteBomCard::ComponenteBomCard(const ComponenteBOM &componente, QWidget *parent)
    : CardFrame(
          Style{.background = kEscuro, .border = Qt::transparent, .radius = 8, .borderWidth = 0},
          parent),
      _componente(componente)
{
    setObjectName(QStringLiteral("ComponenteBomCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new IconLabel(QStringLiteral("build"), QColor(0x3B, 0x82, 0xF6), 20, this));
    // The product code replaces the description only when that is absent, not when it is present
    // but empty.
    auto *nome =
        new ElidedLabel(componente.descricaoProduto.value_or(componente.produtoComp), 1, this);
    nome->setObjectName(QStringLiteral("componenteNome"));
    nome->setFont(Theme::font(15, QFont::DemiBold));
    nome->setColor(Qt::white);
    nome->setToolTip(nome->text());
    top->addWidget(nome, 1);
    column->addLayout(top);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    // Both chips have stretch 1, so they share the width of the card and long values are elided
    // inside their own half.
    chips->addWidget(_buildInfoChip(QStringLiteral("inventory_2"), QStringLiteral("Quantidade"),
                                    textoQuantidade(componente)),
                     1);
    // The loss is text and is shown with the digits it came with: "2.5" becomes "2.5%".
    chips->addWidget(_buildInfoChip(QStringLiteral("trending_down"), QStringLiteral("Perda"),
                                    componente.perdaPercentual + QLatin1Char('%')),
                     1);
    column->addLayout(chips);

    // Checks for empty text as well as for absence, so a blank remark adds no empty line under the
    // chips.
    if (componente.observacao && !componente.observacao->isEmpty()) {
        auto *obs =
            textLabel(*componente.observacao, 12, QFont::Normal, QColor(255, 255, 255, 179), this);
        obs->setObjectName(QStringLiteral("componenteObservacao"));
        column->addWidget(obs);
    }
}

// The quantity is text too and is not reformatted: "2.5" with unit "KG" gives "2.5 KG", and
// without a unit "2.5 UN".
QString ComponenteBomCard::textoQuantidade(const ComponenteBOM &componente)
{
    return componente.quantidade + QLatin1Char(' ') +
           componente.siglaUnidade.value_or(QStringLiteral("UN"));
}

// The label is part of the chip's object name, as in "chip_Perda", which tells the two chips
// apart; their value labels share the name "chipValor" and must be looked up within a chip.
QWidget *ComponenteBomCard::_buildInfoChip(const QString &icon, const QString &label,
                                           const QString &value)
{
    auto *chip = new CardFrame(CardFrame::Style{.background = QColor(255, 255, 255, 20),
                                                .border = QColor(255, 255, 255, 30),
                                                .radius = 6},
                               this);
    chip->setObjectName(QStringLiteral("chip_") + label);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    row->addWidget(new IconLabel(icon, QColor(255, 255, 255, 179), 16, chip), 0, Qt::AlignVCenter);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(0);
    auto *rotulo = textLabel(label, 11, QFont::Normal, QColor(255, 255, 255, 179), chip);
    rotulo->setWordWrap(false);
    textos->addWidget(rotulo);
    auto *valor = new ElidedLabel(value, 1, chip);
    valor->setObjectName(QStringLiteral("chipValor"));
    valor->setFont(Theme::font(13, QFont::Bold));
    valor->setColor(Qt::white);
    textos->addWidget(valor);
    row->addLayout(textos, 1);
    return chip;
}

// --- ProdutoInfoCompletoCard -----------------------------------------------------------------

ProdutoInfoCompletoCard::ProdutoInfoCompletoCard(const ProdutoInspecao &produto, QWidget *parent)
    : CardFrame(Style{}, parent), _produto(produto)
{
    setObjectName(QStringLiteral("ProdutoInfoCompletoCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    // The tile takes its header when it is constructed, so the header is finished first; the
    // content is attached at the end of this constructor.
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    auto *icone = new IconBubble(QStringLiteral("info"), QColor(0x21, 0x96, 0xF3), 40, 22, header);
    icone->setSquare(8, QColor(0xE3, 0xF2, 0xFD));
    headerRow->addWidget(icone, 0, Qt::AlignVCenter);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *titulo =
        ui::label(QStringLiteral("Detalhes do Produto"), 16, QFont::Bold, Colors::primary, header);
    titulo->setWordWrap(false);
    textos->addWidget(titulo);
    // Shows the product name under the title, or a hint to tap when there is none.
    auto *subtitulo =
        new ElidedLabel(produto.produto.value_or(QStringLiteral("Toque para expandir")), 1, header);
    subtitulo->setObjectName(QStringLiteral("produtoSubtitulo"));
    subtitulo->setFont(Theme::font(12));
    subtitulo->setColor(Colors::textMuted);
    textos->addWidget(subtitulo);
    headerRow->addLayout(textos, 1);

    _tile = new ExpandableTile(header, this);
    outer->addWidget(_tile);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(6);

    // Section titles and dividers of the three fixed sections are added without a condition, so
    // they remain even when all the rows below them are dropped.
    column->addWidget(_buildSectionTitle(QStringLiteral("Informações Gerais")));
    _buildInfoRow(column, QStringLiteral("Produto"), produto.produto);
    _buildInfoRow(column, QStringLiteral("Material"), produto.tipoMaterialDesc);
    _buildInfoRow(column, QStringLiteral("Cor"), produto.corDesc);
    _buildInfoRow(column, QStringLiteral("Ciclo"), produto.cicloDesc);
    _buildInfoRow(column, QStringLiteral("Depósito"), produto.deposito);
    // _buildInfoRow drops only absent values, so the test for empty text has to be made here; the
    // other text rows are shown even when empty.
    if (produto.cotaControlada && !produto.cotaControlada->isEmpty()) {
        _buildInfoRow(column, QStringLiteral("Cota Controlada"), produto.cotaControlada);
    }

    column->addSpacing(6);
    column->addWidget(ui::divider(content, Colors::border));
    column->addSpacing(6);
    column->addWidget(_buildSectionTitle(QStringLiteral("Dados de Produção")));
    _buildInfoRow(column, QStringLiteral("Molde"),
                  comSufixo(produto.molde, QStringLiteral("#"), {}));
    _buildInfoRow(column, QStringLiteral("Qtd por Molde"),
                  comSufixo(produto.qtdProdMolde, {}, QStringLiteral(" pç")));
    _buildInfoRow(column, QStringLiteral("Temp. Inferior"),
                  comSufixo(produto.tempInferior, QStringLiteral("°C")));
    _buildInfoRow(column, QStringLiteral("Temp. Superior"),
                  comSufixo(produto.tempSuperior, QStringLiteral("°C")));
    _buildInfoRow(column, QStringLiteral("Tempo de Ciclo"),
                  comSufixo(produto.tempoCiclo, {}, QStringLiteral("s")));

    column->addSpacing(6);
    column->addWidget(ui::divider(content, Colors::border));
    column->addSpacing(6);
    column->addWidget(_buildSectionTitle(QStringLiteral("Dimensões Especificadas")));
    _buildInfoRow(column, QStringLiteral("Altura"), milimetros(produto.altura));
    _buildInfoRow(column, QStringLiteral("Largura"), milimetros(produto.largura));
    _buildInfoRow(column, QStringLiteral("Espessura"), milimetros(produto.espessura));

    // Title, divider and spacing sit inside the condition, so a product without components ends
    // after the dimensions.
    if (produto.componentes && !produto.componentes->isEmpty()) {
        column->addSpacing(6);
        column->addWidget(ui::divider(content, Colors::border));
        column->addSpacing(6);
        column->addWidget(_buildSectionTitle(QStringLiteral("Componentes do BOM (") +
                                             QString::number(produto.componentes->size()) +
                                             QLatin1Char(')')));
        for (const ComponenteBOM &c : *produto.componentes) {
            column->addWidget(new ComponenteBomCard(c, content));
        }
    }
    _tile->setContent(content);
}

// Uses fixed notation with a decimal point whatever the user's locale, and pads or rounds to two
// decimals: 7 gives "7.00 mm".
QString ProdutoInfoCompletoCard::textoMilimetros(double valor)
{
    return QString::number(valor, 'f', 2) + QStringLiteral(" mm");
}

QWidget *ProdutoInfoCompletoCard::_buildSectionTitle(const QString &title)
{
    // Created without a parent; adding it to the column's layout gives it the content widget as
    // parent, which then owns it.
    auto *l = new QLabel(title);
    l->setObjectName(QStringLiteral("secaoTitulo"));
    QFont f = Theme::font(14, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #2980B9; background: transparent; padding-top: 4px;"));
    return l;
}

// Adds one row to the layout, or nothing when the value is absent. The label also forms the object
// name that rowValue searches for, so labels must stay unique within the card.
void ProdutoInfoCompletoCard::_buildInfoRow(QVBoxLayout *layout, const QString &label,
                                            const std::optional<QString> &value)
{
    if (!value) {
        return;
    }
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("infoRow_") + label);
    // Keeps the exact text with the row, so rowValue doesn't depend on the label widgets that
    // display it.
    row->setProperty("valor", *value);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    // Two fifths for the label, three for the value, whatever their texts.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Ignored takes the text widths out of the calculation, so the stretch factors 2 and 3 decide:
    // 500 free pixels split into 200 and 300. A newly made policy has no height-for-width flag,
    // and without it the layout would not reserve the extra height of wrapped text.
    policy.setHeightForWidth(true);
    auto *rotulo = ui::label(label, 13, QFont::Normal, Colors::textMuted, row);
    rotulo->setSizePolicy(policy);
    auto *valor = ui::label(*value, 13, QFont::DemiBold, Colors::primary, row);
    valor->setObjectName(QStringLiteral("infoValor"));
    valor->setSizePolicy(policy);
    h->addWidget(rotulo, 2, Qt::AlignTop);
    h->addWidget(valor, 3, Qt::AlignTop);
    layout->addWidget(row);
}

// Finds the row by object name among all descendants, so the label must match exactly, accents
// included. The result is the displayed text with prefix and suffix, such as "12.50 mm", not the
// raw number. No value means the row was not built.
std::optional<QString> ProdutoInfoCompletoCard::rowValue(const QString &label) const
{
    auto *row = findChild<QWidget *>(QStringLiteral("infoRow_") + label);
    if (!row) {
        return std::nullopt;
    }
    return row->property("valor").toString();
}
