/*
 * Shows a product's quality control data and its shipping data as two sections in one scrolling
 * column. Each section watches its own provider, so a change in one does not rebuild the other. A
 * section builder peeks at the provider's value, makes a card, an empty box, an error label or a
 * spinner, records the state's name and lets replace() swap it into the section's host. _cardFor
 * and _buildEmptyState hand their button back through a pointer, so that the caller can name it
 * and remember it. The dialog coroutines show a notice after a save and leave the sections alone.
 */
#include "presentation/screens/produto/tabs/produto_qualidade_expedicao_tab.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/dialogs/expedicao_crud_dialog.h"
#include "presentation/widgets/dialogs/qualidade_crud_dialog.h"
#include "presentation/widgets/produto_notices.h"
#include "presentation/widgets/produto_page_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace produtomodelo;

namespace {

const QColor kMuted(0x62, 0x75, 0x7E);

// Keeps a missing number apart from zero: no value gives "N/A", while 0 gives "0".
QString inteiroOuNA(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QStringLiteral("N/A");
}

// Replaces a section's content by `w`.
void replace(QPointer<QWidget> &current, QWidget *host, QWidget *w)
{
    // Null on the first build. Later the old widget is hidden at once, because deleteLater waits
    // for the event loop and both would be visible until then.
    if (current) {
        current->hide();
        current->deleteLater();
    }
    current = w;
    // The host must already have a layout, as it is used without a check; the constructor installs
    // one on both hosts.
    host->layout()->addWidget(w);
    // Needed because a child added to a parent that is already visible does not show by itself.
    w->show();
}

QWidget *spinnerBox(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 16, 0, 16);
    col->addWidget(new Spinner(32, Colors::primary, w), 0, Qt::AlignCenter);
    return w;
}

} // namespace

// The hosts and their layouts come first, then the watches, then one build of each section by
// hand, so the tab shows the current values without waiting for a change.
ProdutoQualidadeExpedicaoTab::ProdutoQualidadeExpedicaoTab(StateContainer &container,
                                                           QString produtoCodigo, QWidget *parent)
    : QWidget(parent), _container(&container), _produtoCodigo(std::move(produtoCodigo))
{
    setObjectName(QStringLiteral("ProdutoQualidadeExpedicaoTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The content follows the viewport's width, which leaves vertical scrolling only.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("QualidadeConteudo"));
    // Limited by id to this widget, so the cards inside keep their backgrounds. The viewport is
    // not filled either, and the tab's own background shows through.
    content->setStyleSheet(QStringLiteral("#QualidadeConteudo { background: transparent; }"));
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *col = new QVBoxLayout(content);
    const int margin = responsiveValue<int>(this, 16, 20, 24, 24);
    col->setContentsMargins(margin, margin, margin, margin);
    col->setSpacing(16);
    col->addWidget(pform::sectionHeader(
        QStringLiteral("Controle de Qualidade"),
        QStringLiteral("Defina as cotas de controle para a qualidade do produto."), nullptr,
        content));
    // A lasting slot for the section: replace() changes what is inside it, and the order of
    // headers and sections in the column stays fixed.
    _qualidadeHost = new QWidget(content);
    (new QVBoxLayout(_qualidadeHost))->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_qualidadeHost);
    col->addWidget(ui::divider(content));
    col->addWidget(pform::sectionHeader(
        QStringLiteral("Dados de Expedição"),
        QStringLiteral("Informações sobre embalagem, dimensões e peso."), nullptr, content));
    _expedicaoHost = new QWidget(content);
    (new QVBoxLayout(_expedicaoHost))->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_expedicaoHost);
    col->addStretch(1);

    auto &providers = _container->get<ProdutoModeloProviders>();
    // The callback takes no value; the builder reads the provider again with peek().
    _qualidadeWatch = providers.qualidadeByProdutoProvider(_produtoCodigo).watch(this, [this] {
        _buildQualidadeSection();
    });
    _expedicaoWatch = providers.expedicaoByProdutoProvider(_produtoCodigo).watch(this, [this] {
        _buildExpedicaoSection();
    });
    _buildQualidadeSection();
    _buildExpedicaoSection();
}

// Builds the frame that both cards share: a title row with an edit button, and a body. The button
// and body pointers are written without a check, so both must be valid addresses.
QWidget *ProdutoQualidadeExpedicaoTab::_cardFor(const QString &title, std::function<void()> onEdit,
                                                QPushButton **button, QVBoxLayout **body,
                                                QWidget *parent)
{
    auto *card = new InfoCard(QString(), parent);
    auto *header = new QWidget(card);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(ui::label(title, 17, QFont::DemiBold, Colors::primary, header), 1);
    auto *edit = ui::iconButton(QStringLiteral("edit"), Colors::primary, QStringLiteral("Editar"),
                                36, header);
    // The tab is the connection's context, so onEdit, which uses the tab, cannot run after the tab
    // is destroyed.
    connect(edit, &QPushButton::clicked, this, std::move(onEdit));
    row->addWidget(edit);
    card->setHeader(header);
    // Added before the body is handed out, so whatever the caller adds lands below the divider.
    card->body()->addWidget(ui::divider(card));
    *button = edit;
    *body = card->body();
    return card;
}

// Makes the box for a section without data. Only the button is handed back; the caller gives it an
// object name, as the two sections use different ones.
QWidget *ProdutoQualidadeExpedicaoTab::_buildEmptyState(const QString &buttonText,
                                                        const QString &icon,
                                                        std::function<void()> action,
                                                        const QString &message,
                                                        QPushButton **button, QWidget *parent)
{
    auto *box = ui::tintedBox(kMuted, 0.06, 0.0, 12, parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    col->addWidget(new IconLabel(icon, QColor(0x9E, 0x9E, 0x9E), 48, box), 0, Qt::AlignHCenter);
    auto *msg = ui::label(message, 15, QFont::Normal, kMuted, box);
    msg->setAlignment(Qt::AlignHCenter);
    col->addWidget(msg);
    auto *b = pform::primaryButton(buttonText, {}, box);
    connect(b, &QPushButton::clicked, this, std::move(action));
    col->addWidget(b, 0, Qt::AlignHCenter);
    *button = b;
    return box;
}

// The handler holds its own copy of the record, so the dialog opens with the values this card
// shows even if the provider has moved on.
QWidget *ProdutoQualidadeExpedicaoTab::_buildQualidadeCard(const ProdQualidade &qualidade,
                                                           QWidget *parent)
{
    QPushButton *edit = nullptr;
    QVBoxLayout *body = nullptr;
    QWidget *card = _cardFor(
        QStringLiteral("Controle"), [this, qualidade] { _showQualidadeDialog(qualidade); }, &edit,
        &body, parent);
    edit->setObjectName(QStringLiteral("QualidadeEditar"));
    edit->setAccessibleName(QStringLiteral("Editar Qualidade")); // the tab has two edit buttons
    auto *tile = pform::infoTile(QStringLiteral("Cota Controlada"),
                                 qualidade.cotaControlada.value_or(QStringLiteral("N/A")), card);
    // Lets a long text wrap onto more lines instead of forcing the card wider.
    tile->setWordWrap(true);
    body->addWidget(tile);
    // Overwrites the null that _buildQualidadeSection stored just before, so the member points to
    // the new card's button.
    _qualidadeButton = edit;
    return card;
}

// Works like the quality card, but lays out six values in a grid. Absent values appear as "N/A",
// so the grid keeps its shape whatever is filled in.
QWidget *ProdutoQualidadeExpedicaoTab::_buildExpedicaoCard(const ProdExpedicao &expedicao,
                                                           QWidget *parent)
{
    QPushButton *edit = nullptr;
    QVBoxLayout *body = nullptr;
    QWidget *card = _cardFor(
        QStringLiteral("Embalagem e Dimensões"),
        [this, expedicao] { _showExpedicaoDialog(expedicao); }, &edit, &body, parent);
    edit->setObjectName(QStringLiteral("ExpedicaoEditar"));
    edit->setAccessibleName(QStringLiteral("Editar Expedição"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The order of this list decides the positions in the grid, so moving an entry moves its tile.
    const QList<std::pair<QString, QString>> linhas{
        {QStringLiteral("Peças/Caixa"), inteiroOuNA(expedicao.qtdPcCx)},
        {QStringLiteral("Tamanho Caixa"), inteiroOuNA(expedicao.tamCx)},
        {QStringLiteral("Altura"), decimalOuNA(expedicao.altura)},
        {QStringLiteral("Largura"), decimalOuNA(expedicao.largura)},
        {QStringLiteral("Espessura"), decimalOuNA(expedicao.espessura)},
        {QStringLiteral("Peso Líquido"), expedicao.pesoLiquido.value_or(QStringLiteral("N/A"))},
    };
    for (int i = 0; i < linhas.size(); ++i) {
        auto *tile = pform::infoTile(linhas[i].first, linhas[i].second, card);
        tile->setWordWrap(true);
        // Fills row by row, two per row: index 3, "Largura", goes to row 1, column 1, and the six
        // entries make three rows.
        grid->addWidget(tile, i / 2, i % 2);
    }
    body->addLayout(grid);
    _expedicaoButton = edit;
    return card;
}

// Data is tested first, with a value and then without, followed by error and loading. Data without
// a value means nothing has been configured yet, so the section offers a button to do it.
void ProdutoQualidadeExpedicaoTab::_buildQualidadeSection()
{
    const auto &v =
        _container->get<ProdutoModeloProviders>().qualidadeByProdutoProvider(_produtoCodigo).peek();
    // Reset before the branches, so the error and loading states leave no pointer to a button of
    // the replaced content.
    _qualidadeButton = nullptr;
    QWidget *w = nullptr;
    if (v.hasData() && v.value()) {
        w = _buildQualidadeCard(*v.value(), _qualidadeHost);
        _qualidadeState = QStringLiteral("card");
    } else if (v.hasData()) {
        QPushButton *b = nullptr;
        // The action calls the dialog without a record, which starts a new configuration instead
        // of an edit.
        w = _buildEmptyState(
            QStringLiteral("Configurar Qualidade"), QStringLiteral("verified"),
            [this] { _showQualidadeDialog(); }, QStringLiteral("Qualidade não configurada"), &b,
            _qualidadeHost);
        b->setObjectName(QStringLiteral("QualidadeConfigurar"));
        _qualidadeButton = b;
        _qualidadeState = QStringLiteral("empty");
    } else if (v.hasError()) {
        w = ui::label(QStringLiteral("Erro: ") + v.errorText(), 14, QFont::Normal, Colors::danger,
                      _qualidadeHost);
        _qualidadeState = QStringLiteral("error");
    } else {
        w = spinnerBox(_qualidadeHost);
        _qualidadeState = QStringLiteral("loading");
    }
    // Comes after the new content is fully built; only then is the old one hidden and scheduled
    // for deletion.
    replace(_qualidadeContent, _qualidadeHost, w);
}

// Follows the same steps as the quality section with the shipping provider, host, button and
// state, so a change to the order of cases in one usually belongs in the other as well.
void ProdutoQualidadeExpedicaoTab::_buildExpedicaoSection()
{
    const auto &v =
        _container->get<ProdutoModeloProviders>().expedicaoByProdutoProvider(_produtoCodigo).peek();
    // As in the quality section, only the card and empty branches set it again.
    _expedicaoButton = nullptr;
    QWidget *w = nullptr;
    if (v.hasData() && v.value()) {
        w = _buildExpedicaoCard(*v.value(), _expedicaoHost);
        _expedicaoState = QStringLiteral("card");
    } else if (v.hasData()) {
        QPushButton *b = nullptr;
        w = _buildEmptyState(
            QStringLiteral("Configurar Expedição"), QStringLiteral("local_shipping"),
            [this] { _showExpedicaoDialog(); }, QStringLiteral("Expedição não configurada"), &b,
            _expedicaoHost);
        b->setObjectName(QStringLiteral("ExpedicaoConfigurar"));
        _expedicaoButton = b;
        _expedicaoState = QStringLiteral("empty");
    } else if (v.hasError()) {
        w = ui::label(QStringLiteral("Erro: ") + v.errorText(), 14, QFont::Normal, Colors::danger,
                      _expedicaoHost);
        _expedicaoState = QStringLiteral("error");
    } else {
        w = spinnerBox(_expedicaoHost);
        _expedicaoState = QStringLiteral("loading");
    }
    // The new widget was created as a child of the same host, which replace() relies on to add it
    // to the right layout.
    replace(_expedicaoContent, _expedicaoHost, w);
}

// An empty q means there is nothing to edit yet. The record is a by-value parameter, so it stays
// valid while the dialog is open.
QCoro::Task<> ProdutoQualidadeExpedicaoTab::_showQualidadeDialog(std::optional<ProdQualidade> q)
{
    QPointer<ProdutoQualidadeExpedicaoTab> self(this);
    const auto salva = co_await QualidadeCrudDialog::ask(this, *_container, _produtoCodigo, q);
    // The tab may be gone once the dialog closes, so the pointer is tested before the tab is used
    // as the notice's parent. A falsy result shows nothing.
    if (self && salva) {
        pform::notice(this, QStringLiteral("Qualidade salva com sucesso!"));
    }
}

// Same course as the quality dialog: wait, check the tab, then announce the save. The section
// itself is redrawn only through its provider's watch.
QCoro::Task<> ProdutoQualidadeExpedicaoTab::_showExpedicaoDialog(std::optional<ProdExpedicao> e)
{
    QPointer<ProdutoQualidadeExpedicaoTab> self(this);
    const auto salva = co_await ExpedicaoCrudDialog::ask(this, *_container, _produtoCodigo, e);
    if (self && salva) {
        pform::notice(this, QStringLiteral("Expedição salva com sucesso!"));
    }
}
