/*
 * Shows a form for one component line of a product and keeps it in step with a BomItemEditor,
 * which holds the values, the checks and the list of units. User input goes from the widgets to
 * the editor; the editor's changed signal comes back through _refresh(), which updates the chosen
 * component, the unit field and the busy state. Errors stay hidden until the first attempt to
 * save, and after that they follow each edit of the checked fields. The constructor fills the
 * fields from the editor before it connects them.
 */
#include "presentation/widgets/dialogs/bom_item_crud_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/bom_item_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_colors.h"
#include "presentation/widgets/produto_notices.h"
#include "presentation/widgets/produto_page_style.h"
#include "presentation/widgets/produto_search_field.h"
#include "presentation/widgets/produto_search_model.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace produtomodelo;

namespace {
// Comes to 652. It is used as both minimum and maximum, so the width stays fixed.
constexpr int kContentWidth = 700 - 2 * 24; // 700 wide with the dialog's padding
} // namespace

QCoro::Task<std::optional<ProdProdutoBom>>
BomItemCrudDialog::ask(QWidget *anchor, StateContainer &container, QString produtoPai,
                       std::optional<ProdProdutoBom> bomItem)
{
    co_return co_await open(anchor, container, std::move(produtoPai), std::move(bomItem))->result();
}

BomItemCrudDialog *BomItemCrudDialog::open(QWidget *anchor, StateContainer &container,
                                           QString produtoPai,
                                           std::optional<ProdProdutoBom> bomItem)
{
    // The factory captures the arguments by reference and moves two of them out, so it can be
    // called only once and only while open() is still running.
    return openIn<BomItemCrudDialog>(
        anchor, {.title = {}, .maxWidth = kContentWidth, .minWidth = kContentWidth},
        [&](OverlayDialog *host) {
            return new BomItemCrudDialog(container, host, std::move(produtoPai),
                                         std::move(bomItem));
        });
}

BomItemCrudDialog::BomItemCrudDialog(StateContainer &container, OverlayDialog *host,
                                     QString produtoPai, std::optional<ProdProdutoBom> bomItem)
    : ProdutoDialogShell(host, QStringLiteral("BomItemCrudDialog"), 0)
{
    // Read before bomItem is moved into the editor on the next line; afterwards the argument no
    // longer tells whether a line was passed in.
    const bool editing = bomItem.has_value();
    // The editor comes before the widgets because the search field is built on the editor's own
    // search object.
    _editor = new BomItemEditor(container, produtoPai, std::move(bomItem), this);
    setEditor(_editor);

    QVBoxLayout *col = column();

    QPushButton *close = nullptr;
    col->addWidget(pform::dialogHeader(editing ? QStringLiteral("Editar Componente")
                                               : QStringLiteral("Adicionar Componente"),
                                       &close, this));
    // The title label is made by dialogHeader() and found here by its object name, so this must
    // follow that call and depends on that name.
    _title = findChild<QLabel *>(QStringLiteral("DialogTitle"));
    connect(close, &QPushButton::clicked, this, [this] { finish(); });

    col->addWidget(ui::label(QStringLiteral("Produto Componente *"), 14, QFont::DemiBold,
                             Colors::primary, this));
    _produto = new ProdutoSearchField(
        _editor->search(),
        {.label = QString(),
         .hint = QStringLiteral("Digite o código ou descrição do produto..."),
         .maxPopupHeight = 200,
         .maxPopupWidth = 600},
        this);
    _produto->setLocked(editing);
    _produto->edit()->setAccessibleName(QStringLiteral("Produto Componente *")); // its caption
    // A choice goes straight to the editor. Errors are worked out again only if a save has been
    // tried, so a form being filled in for the first time shows none.
    connect(_produto, &ProdutoSearchField::chosen, this, [this](const Produto &p) {
        _editor->setSelectedProduto(p);
        if (_tentou) {
            _showErrors();
        }
    });
    connect(_produto, &ProdutoSearchField::cleared, this,
            [this] { _editor->setSelectedProduto(std::nullopt); });
    col->addWidget(_produto);

    _componenteBox = ui::tintedBox(QColor(0xE3, 0xF2, 0xFD), 1.0, 0.0, 8, this);
    auto *boxRow = new QHBoxLayout(_componenteBox);
    boxRow->setContentsMargins(12, 10, 12, 10);
    boxRow->setSpacing(10);
    boxRow->addWidget(
        new IconLabel(QStringLiteral("info"), QColor(0x19, 0x76, 0xD2), 22, _componenteBox));
    _componente = ui::label(QString(), 14, QFont::Medium, QColor(0x0D, 0x47, 0xA1), _componenteBox);
    _componente->setObjectName(QStringLiteral("ComponenteEscolhido"));
    boxRow->addWidget(_componente, 1);
    col->addWidget(_componenteBox);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    _quantidade =
        new pform::TextInput(QStringLiteral("Quantidade *"), QStringLiteral("Ex: 2.5"), this);
    _quantidade->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(_quantidade, 2, Qt::AlignTop);
    // An empty holder for the unit field, filled later by _refreshUnidades() with a spinner, an
    // error text or the combo box. It keeps the place in the row whichever is inside. The row is
    // shared 2 to 3, so 640 px of free width gives 256 to the quantity and 384 to the unit.
    _unidadeHost = new QWidget(this);
    _unidadeLayout = new QVBoxLayout(_unidadeHost);
    _unidadeLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_unidadeHost, 3, Qt::AlignTop);
    col->addLayout(row);

    _perda = new pform::TextInput(QStringLiteral("Perda Percentual (%)"),
                                  QStringLiteral("Ex: 5.00"), this);
    _perda->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    col->addWidget(_perda);
    _observacao = new pform::TextAreaInput(QStringLiteral("Observação"),
                                           QStringLiteral("Observações adicionais..."), 3, this);
    col->addWidget(_observacao);

    addButtons(editing ? QStringLiteral("Atualizar") : QStringLiteral("Adicionar"));

    // The form starts from the line being edited; from then on the widgets feed the editor.
    _editor->loadExistingData();
    // The fields are filled before their signals are connected, so loading a line does not write
    // the same text back into the editor or set off a check.
    _quantidade->setText(_editor->quantidade);
    _perda->setText(_editor->perda);
    _observacao->setText(_editor->observacao);
    connect(_quantidade->edit(), &QLineEdit::textChanged, this, [this](const QString &t) {
        _editor->quantidade = t;
        if (_tentou) {
            _showErrors();
        }
    });
    connect(_perda->edit(), &QLineEdit::textChanged, this, [this](const QString &t) {
        _editor->perda = t;
        if (_tentou) {
            _showErrors();
        }
    });
    connect(_observacao->edit(), &QPlainTextEdit::textChanged, this,
            [this] { _editor->observacao = _observacao->text(); });
    connect(_editor, &BomItemEditor::changed, this, &BomItemCrudDialog::_refresh);

    // Closed while a save was on its way (Esc): the request ends with the dialog, and the list
    // reloads in case the server had already taken it.
    reloadIfClosedWhileBusy([c = &container, pai = _editor->produtoPai()] {
        // The callback holds the container's address and its own copy of the parent product's
        // code, and nothing of the dialog, so it can run while the dialog is going away.
        c->get<ProdutoModeloProviders>().invalidateBom(pai);
    });
    // The first refresh comes last because it uses widgets made throughout the constructor, among
    // them the component box, the unit holder and the loss field for the Tab order.
    _refresh();
}

bool BomItemCrudDialog::isEditing() const
{
    return _editor->isEditing();
}

// Brings the widgets up to date with the editor each time it reports a change. The unit field is
// handled before the errors, because _showErrors() can mark it only once the combo box exists.
void BomItemCrudDialog::_refresh()
{
    const auto &p = _editor->selectedProduto();
    _componenteBox->setVisible(p.has_value());
    if (p) {
        _componente->setText(ProdutoSearchModel::titulo(*p));
    }
    _refreshUnidades();
    showBusy(_editor->isBusy());
    if (_tentou) {
        _showErrors();
    }
}

// Puts one of three things in the unit holder: the combo box when there are units, an error text
// when loading failed, or a spinner while neither is there. Data is tested first, so a list that
// is present wins over an error. _unidadeContent points to whatever is inside, and _unidade is set
// only while that is the combo box.
void BomItemCrudDialog::_refreshUnidades()
{
    const auto &v = _editor->unidades();
    if (v.hasData()) {
        if (!_unidade) {
            // Removes the spinner or error text left from an earlier call; on the first call the
            // pointer is null and delete does nothing.
            delete _unidadeContent.data();
            _unidade = new pform::ComboInput(QStringLiteral("Unidade de Medida *"), _unidadeHost);
            connect(_unidade->combo(), &QComboBox::activated, this, [this](int index) {
                // The list is read again when the user picks, not captured when the combo box was
                // made, since the editor may hold another list or none by then. The index is
                // checked against that current list before it is used.
                const auto &u = _editor->unidades();
                if (u.hasData() && index >= 0 && index < u.value().size()) {
                    _editor->setSelectedUnidade(u.value().at(index).codigo);
                }
            });
            _unidadeContent = _unidade;
            _unidadeLayout->addWidget(_unidade);
            _unidade->show();
            // Made after the other fields (once the units arrive), it takes its place in the Tab
            // order as it has on screen: after the quantity, before the loss.
            QWidget::setTabOrder(_quantidade->edit(), _unidade->combo());
            QWidget::setTabOrder(_unidade->combo(), _perda->edit());
        }
        QComboBox *combo = _unidade->combo();
        // Filling the list and setting the index below are done by the program, so the combo box
        // sends no signals for them.
        const QSignalBlocker block(combo);
        if (combo->count() != v.value().size()) {
            combo->clear();
            for (const UnidadeMedida &u : v.value()) {
                combo->addItem(u.sigla + QStringLiteral(" - ") + u.descricao);
            }
        }
        // The editor keeps the unit by its codigo, the combo box by position, so the position is
        // looked up: a match with the third unit gives 2. With no unit chosen, or one that is not
        // in the list, -1 leaves the combo box without a selection.
        int index = -1;
        if (const auto codigo = _editor->selectedUnidade()) {
            for (int i = 0; i < v.value().size(); ++i) {
                if (v.value().at(i).codigo == *codigo) {
                    index = i;
                    break;
                }
            }
        }
        combo->setCurrentIndex(index);
        return;
    }
    // This may delete the combo box itself, so _unidade is cleared right after it; the next time
    // units arrive, the null pointer makes a new one get built and connected.
    delete _unidadeContent.data();
    _unidade = nullptr;
    if (v.hasError()) {
        auto *error = ui::label(QStringLiteral("Erro: ") + v.errorText(), 13, QFont::Normal,
                                Colors::danger, _unidadeHost);
        error->setObjectName(QStringLiteral("UnidadesErro"));
        _unidadeContent = error;
    } else {
        _unidadeContent = new Spinner(28, Colors::primary, _unidadeHost);
    }
    _unidadeLayout->addWidget(_unidadeContent, 0, Qt::AlignLeft | Qt::AlignVCenter);
    _unidadeContent->show();
}

// Checks the whole form once and hands each field its part of the result, so a corrected field is
// updated along with those still wrong. The unit part is skipped while a spinner or error text
// stands in for the combo box.
void BomItemCrudDialog::_showErrors()
{
    const auto e = _editor->validate();
    _produto->setError(e.produto);
    _quantidade->setError(e.quantidade);
    if (_unidade) {
        _unidade->setError(e.unidade);
    }
    _perda->setError(e.perda);
}

// Leaves the saving to saveRecord() and adds only the step that turns on error display. Once
// _tentou is set, the handlers in the constructor and _refresh() call _showErrors() on later
// changes, so messages follow the user's corrections without another click.
QCoro::Task<> BomItemCrudDialog::_handleSave()
{
    return saveRecord(_editor, {.before = [this] {
                          _tentou = true;
                          _showErrors();
                      }});
}
