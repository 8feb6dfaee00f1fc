/*
 * Shows a product's mould and its production times per machine as two sections in one scrolling
 * column, both read from ProducaoEditor. The editor's changed signal rebuilds both sections, while
 * a change in its running work rebuilds only the times, whose cards carry the busy text. Each
 * builder discards its previous widget, turns the editor's value into a card, list, empty, error
 * or loading view, and records that state's name. The dialog and delete coroutines never rebuild a
 * section themselves: they wait, check that the tab still exists and show a notice.
 */
#include "presentation/screens/produto/tabs/produto_producao_tab.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/screens/produto/tabs/producao_editor.h"
#include "presentation/widgets/dialogs/molde_crud_dialog.h"
#include "presentation/widgets/dialogs/tempo_producao_dialog.h"
#include "presentation/widgets/produto_notices.h"
#include "presentation/widgets/produto_page_style.h"
#include "presentation/widgets/record_work.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace produtomodelo;

namespace {

const QColor kMuted(0x62, 0x75, 0x7E);

QWidget *spinnerBox(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 16, 0, 16);
    col->addWidget(new Spinner(32, Colors::primary, w), 0, Qt::AlignCenter);
    return w;
}

// The text can be selected with the mouse, so a user can copy the error message.
QLabel *errorText(const QString &text, QWidget *parent)
{
    auto *l = ui::label(text, 14, QFont::Normal, Colors::danger, parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

// The editor is created first because both builders read from it, and _refresh comes last because
// it fills the two hosts.
ProdutoProducaoTab::ProdutoProducaoTab(StateContainer &container, QString produtoCodigo,
                                       QWidget *parent)
    : QWidget(parent), _container(&container), _produtoCodigo(std::move(produtoCodigo))
{
    setObjectName(QStringLiteral("ProdutoProducaoTab"));
    // Uses the member _produtoCodigo, as the parameter of nearly the same name was already moved
    // from.
    _editor = new ProducaoEditor(container, _produtoCodigo, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Content is resized to the viewport's width, so the tab is meant to scroll vertically only.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("ProducaoConteudo"));
    // The id selector keeps the transparency to this widget; cards inside it keep their own
    // backgrounds. Together with the unfilled viewport it lets the tab's background show through.
    content->setStyleSheet(QStringLiteral("#ProducaoConteudo { background: transparent; }"));
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *col = new QVBoxLayout(content);
    const int margin = responsiveValue<int>(this, 16, 20, 24, 24);
    col->setContentsMargins(margin, margin, margin, margin);
    col->setSpacing(16);
    col->addWidget(pform::sectionHeader(
        QStringLiteral("Informações do Molde"),
        QStringLiteral("Dados de ferramental e temperaturas para a produção."), nullptr, content));
    // A fixed slot in the column. Rebuilt content goes into the host, so the section keeps its
    // place between the header and the divider.
    _moldeHost = new QWidget(content);
    _moldeLayout = new QVBoxLayout(_moldeHost);
    _moldeLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_moldeHost);

    col->addWidget(ui::divider(content));

    _add = pform::primaryButton(QStringLiteral("Adicionar"), QStringLiteral("add"));
    _add->setObjectName(QStringLiteral("TempoAdicionar"));
    connect(_add, &QPushButton::clicked, this, [this] { _showTempoProducaoDialog(); });
    col->addWidget(pform::sectionHeader(
        QStringLiteral("Tempos por Máquina"),
        QStringLiteral("Cadastre os tempos de ciclo para cada máquina."), _add, content));
    _temposHost = new QWidget(content);
    _temposLayout = new QVBoxLayout(_temposHost);
    _temposLayout->setContentsMargins(0, 0, 0, 0);
    _temposLayout->setSpacing(10);
    col->addWidget(_temposHost);
    col->addStretch(1);

    connect(_editor, &ProducaoEditor::changed, this, &ProdutoProducaoTab::_refresh);
    // Only the time cards show running work, so the mould section is left alone here.
    connect(_editor->work(), &RecordWork::changed, this, [this] { _buildTemposSection(); });
    _refresh();
}

// The list holds QPointers, and entries whose button was already destroyed are skipped, so callers
// never receive a null pointer.
QList<QPushButton *> ProdutoProducaoTab::deleteButtons() const
{
    QList<QPushButton *> out;
    for (const auto &b : _deleteButtons) {
        if (b) {
            out << b;
        }
    }
    return out;
}

// Rebuilds both sections, whichever value changed. Neither builder compares with what is on
// screen.
void ProdutoProducaoTab::_refresh()
{
    _buildMoldeSection();
    _buildTemposSection();
}

QWidget *ProdutoProducaoTab::_buildInfoChip(const QString &label, const QString &value,
                                            QWidget *parent)
{
    return pform::infoChip(label, value, parent);
}

// Tells four cases apart in this order: a mould, data without a mould, an error, and still
// loading. Data without a value means that the product has no mould, which is not the same as
// loading.
void ProdutoProducaoTab::_buildMoldeSection()
{
    if (_moldeContent) {
        // Hidden at once because deleteLater waits for the event loop; until then the old content
        // would share the host with the new.
        _moldeContent->hide();
        _moldeContent->deleteLater();
    }
    // Cleared up front, since the old button exists until its deferred deletion. The error and
    // loading branches set no button, so it stays null there.
    _moldeButton = nullptr;
    const auto &v = _editor->molde();
    QWidget *w = nullptr;
    if (v.hasData() && v.value()) {
        // A copy, because the edit button's handler keeps it after this call, when the editor's
        // value may have changed.
        const ProdMolde molde = *v.value();
        auto *card = new InfoCard(QString(), _moldeHost);
        card->setObjectName(QStringLiteral("MoldeCard"));
        // The card's style rule selects by object name. After the renaming, "#InfoCard" would no
        // longer match and the card would lose its look, so the selector is renamed too.
        card->setStyleSheet(
            card->styleSheet().replace(QStringLiteral("#InfoCard"), QStringLiteral("#MoldeCard")));
        auto *header = new QWidget(card);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(ui::label(QStringLiteral("Dados do Molde"), 17, QFont::DemiBold,
                                 Colors::primary, header),
                       1);
        auto *edit = ui::iconButton(QStringLiteral("edit"), Colors::primary,
                                    QStringLiteral("Editar"), 36, header);
        edit->setObjectName(QStringLiteral("MoldeEditar"));
        edit->setAccessibleName(QStringLiteral("Editar Molde"));
        connect(edit, &QPushButton::clicked, this, [this, molde] { _showMoldeDialog(molde); });
        row->addWidget(edit);
        card->setHeader(header);
        card->body()->addWidget(ui::divider(card));
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(12);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        // Serves the optional texts only. The mould number is an optional integer and is converted
        // on its own, and qtdProdMolde is printed without a fallback.
        const auto na = [](const std::optional<QString> &t) {
            return t.value_or(QStringLiteral("N/A"));
        };
        // The four chips fill a grid of two by two, given as row and column: mould and quantity on
        // row 0, lower and upper temperature on row 1. Equal column stretch shares the width.
        grid->addWidget(
            _buildInfoChip(QStringLiteral("Molde"),
                           molde.molde ? QString::number(*molde.molde) : QStringLiteral("N/A"),
                           card),
            0, 0);
        grid->addWidget(
            _buildInfoChip(QStringLiteral("Qtd/Molde"), QString::number(molde.qtdProdMolde), card),
            0, 1);
        grid->addWidget(
            _buildInfoChip(QStringLiteral("Temp. Inferior"), na(molde.tempInferior), card), 1, 0);
        grid->addWidget(
            _buildInfoChip(QStringLiteral("Temp. Superior"), na(molde.tempSuperior), card), 1, 1);
        card->body()->addLayout(grid);
        _moldeButton = edit;
        _moldeState = QStringLiteral("card");
        w = card;
    } else if (v.hasData()) {
        auto *box = ui::tintedBox(kMuted, 0.06, 0.0, 12, _moldeHost);
        auto *boxCol = new QVBoxLayout(box);
        boxCol->setContentsMargins(24, 24, 24, 24);
        boxCol->setSpacing(12);
        boxCol->addWidget(new IconLabel(QStringLiteral("build"), QColor(0x9E, 0x9E, 0x9E), 48, box),
                          0, Qt::AlignHCenter);
        auto *msg =
            ui::label(QStringLiteral("Nenhum molde cadastrado."), 15, QFont::Normal, kMuted, box);
        msg->setAlignment(Qt::AlignHCenter);
        boxCol->addWidget(msg);
        auto *cadastrar = pform::primaryButton(QStringLiteral("Cadastrar Molde"), {}, box);
        cadastrar->setObjectName(QStringLiteral("MoldeCadastrar"));
        // std::nullopt opens the dialog with no mould to start from, whereas the card's edit
        // button passes the current one.
        connect(cadastrar, &QPushButton::clicked, this, [this] { _showMoldeDialog(std::nullopt); });
        boxCol->addWidget(cadastrar, 0, Qt::AlignHCenter);
        _moldeButton = cadastrar;
        _moldeState = QStringLiteral("empty");
        w = box;
    } else if (v.hasError()) {
        // Reached only when there is no data; an error alongside data would leave the card in
        // place.
        w = errorText(QStringLiteral("Erro: ") + v.errorText(), _moldeHost);
        _moldeState = QStringLiteral("error");
    } else {
        w = spinnerBox(_moldeHost);
        _moldeState = QStringLiteral("loading");
    }
    _moldeContent = w;
    _moldeLayout->addWidget(w);
    w->show();
}

// Runs for new data and for each change of running work, so a card's busy label and disabled
// button come from building it again, not from updating it in place.
void ProdutoProducaoTab::_buildTemposSection()
{
    if (_temposContent) {
        _temposContent->hide();
        _temposContent->deleteLater();
    }
    // Emptied together with the old cards, so deleteButtons never mixes buttons of two builds.
    _deleteButtons.clear();
    const auto &v = _editor->tempos();
    // All four states are built inside this one container, unlike the mould section, where each
    // branch creates its own top widget.
    auto *w = new QWidget(_temposHost);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    if (v.hasData() && !v.value().isEmpty()) {
        // One card per machine: the server keeps one time per product and machine.
        for (const ProdTempoProducao &tempo : v.value()) {
            auto *card = new InfoCard(QString(), w);
            card->setObjectName(QStringLiteral("TempoCard"));
            // Same renaming of the selector as for the mould card, needed to keep the style after
            // the change of object name.
            card->setStyleSheet(card->styleSheet().replace(QStringLiteral("#InfoCard"),
                                                           QStringLiteral("#TempoCard")));
            auto *row = new QHBoxLayout;
            row->setSpacing(12);
            row->addWidget(new IconLabel(QStringLiteral("timer"), Colors::primary, 28, card));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(
                ui::label(QStringLiteral("Máquina ") + QString::number(tempo.idMaquina), 15,
                          QFont::DemiBold, Colors::primary, card));
            texts->addWidget(
                ui::label(ProducaoEditor::textoTempo(tempo), 14, QFont::Normal, kMuted, card));
            row->addLayout(texts, 1);
            auto *excluir = ui::iconButton(QStringLiteral("delete"), Colors::danger,
                                           QStringLiteral("Excluir"), 36, card);
            excluir->setAccessibleName(QStringLiteral("Excluir tempo da Máquina ") +
                                       QString::number(tempo.idMaquina));
            // Captures the time by value, since the loop variable refers to the editor's list and
            // the click comes later.
            connect(excluir, &QPushButton::clicked, this,
                    [this, tempo] { _deleteTempoProducao(tempo); });
            // A time being deleted says so and cannot be confirmed again.
            const QString busy = _editor->work()->text(tempo.codigo);
            if (!busy.isEmpty()) {
                // The text is looked up by tempo.codigo, the same key that _deleteTempoProducao
                // checks before it asks for confirmation.
                auto *busyLabel = ui::label(busy, 13, QFont::Normal, kMuted, card);
                busyLabel->setObjectName(QStringLiteral("TempoOcupado"));
                busyLabel->setWordWrap(false);
                row->addWidget(busyLabel);
                excluir->setEnabled(false);
            }
            row->addWidget(excluir);
            card->body()->addLayout(row);
            // Added for busy cards as well, so positions match the list: with three times and the
            // second being deleted, there are still three buttons and index 1 is the disabled one.
            _deleteButtons << excluir;
            col->addWidget(card);
        }
        _temposState = QStringLiteral("list");
    } else if (v.hasData()) {
        auto *msg = ui::label(QStringLiteral("Nenhum tempo de produção cadastrado."), 15,
                              QFont::Normal, kMuted, w);
        msg->setAlignment(Qt::AlignHCenter);
        // Equal space above and below sets the message apart, as there is no card around it.
        col->addSpacing(16);
        col->addWidget(msg);
        col->addSpacing(16);
        _temposState = QStringLiteral("empty");
    } else if (v.hasError()) {
        col->addWidget(errorText(QStringLiteral("Erro ao carregar tempos: ") + v.errorText(), w));
        _temposState = QStringLiteral("error");
    } else {
        col->addWidget(spinnerBox(w));
        _temposState = QStringLiteral("loading");
    }
    _temposContent = w;
    // The host's layout takes the new container; the hidden old one leaves it when it is deleted.
    _temposLayout->addWidget(w);
    w->show();
}

// Serves both creating and editing, depending on whether a mould is passed. A falsy result ends it
// silently, and no section is rebuilt from here.
QCoro::Task<> ProdutoProducaoTab::_showMoldeDialog(std::optional<ProdMolde> molde)
{
    QPointer<ProdutoProducaoTab> self(this);
    const auto salvo =
        co_await MoldeCrudDialog::ask(this, *_container, _produtoCodigo, std::move(molde));
    if (self && salvo) {
        pform::notice(this, QStringLiteral("Molde salvo com sucesso!"));
    }
}

// Takes no time to edit: on this tab a time can only be added or deleted.
QCoro::Task<> ProdutoProducaoTab::_showTempoProducaoDialog()
{
    QPointer<ProdutoProducaoTab> self(this);
    const auto novo = co_await TempoProducaoDialog::ask(this, *_container, _produtoCodigo);
    // The pointer is tested first, because the tab may have been destroyed while the dialog was
    // open.
    if (self && novo) {
        pform::notice(this, QStringLiteral("Tempo de produção adicionado!"));
    }
}

// The time is held by value in the coroutine's frame, because the card whose click started this
// may be rebuilt while the question is open.
QCoro::Task<> ProdutoProducaoTab::_deleteTempoProducao(ProdTempoProducao tempo)
{
    if (_editor->work()->isBusy(tempo.codigo)) {
        co_return; // its delete runs already
    }
    QPointer<ProdutoProducaoTab> self(this);
    const bool sim = co_await pform::confirm(this, QStringLiteral("Confirmar exclusão"),
                                             ProducaoEditor::textoConfirmacao(tempo),
                                             QStringLiteral("Excluir"), true);
    // A refusal and a destroyed tab both end here, before anything is removed.
    if (!self || !sim) {
        co_return;
    }
    const auto r = co_await _editor->remove(tempo); // nothing when a delete of it already runs
    // Checked again after the second wait. An empty message, as when a delete of this time was
    // already running, shows no notice.
    if (!self || r.message.isEmpty()) {
        co_return;
    }
    pform::notice(this, r.message);
}
