/*
 * Shows one text field and four dropdown slots bound to a ComplementosFormEditor. User input is
 * written straight into the editor's fields; in the other direction, the editor's changed() signal
 * runs _refresh(), which has _fill() redraw each slot from the state of its list. The chosen codes
 * live in the editor, so they survive when a slot's widget is replaced. Saving hands the editor to
 * saveRecord(), and ask() is open() followed by awaiting result().
 */
#include "presentation/widgets/dialogs/complementos_crud_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/complementos_form_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_notices.h"
#include "presentation/widgets/produto_page_style.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace produtomodelo;

namespace {
constexpr int kContentWidth = 520;

// The member holding the code is passed as a pointer because its name differs between the lists:
// codCiclo for cycles, codigo for the others.
template<typename T, typename Key>
QList<QPair<int, QString>> entriesOf(const QList<T> &list, Key key)
{
    QList<QPair<int, QString>> out;
    out.reserve(list.size());
    for (const T &item : list) {
        out.append({item.*key, item.descricao});
    }
    return out;
}
} // namespace

QCoro::Task<std::optional<ProdItemComplemento>>
ComplementosCrudDialog::ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
                            std::optional<ProdItemComplemento> complemento)
{
    co_return co_await open(anchor, container, std::move(produtoCodigo), std::move(complemento))
        ->result();
}

ComplementosCrudDialog *ComplementosCrudDialog::open(QWidget *anchor, StateContainer &container,
                                                     QString produtoCodigo,
                                                     std::optional<ProdItemComplemento> complemento)
{
    // The factory captures by reference and moves the arguments out, so it must run at most once
    // and before open() returns.
    return openIn<ComplementosCrudDialog>(
        anchor, {.title = {}, .maxWidth = kContentWidth, .minWidth = kContentWidth},
        [&](OverlayDialog *host) {
            return new ComplementosCrudDialog(container, host, std::move(produtoCodigo),
                                              std::move(complemento));
        });
}

ComplementosCrudDialog::ComplementosCrudDialog(StateContainer &container, OverlayDialog *host,
                                               QString produtoCodigo,
                                               std::optional<ProdItemComplemento> complemento)
    : ProdutoDialogShell(host, QStringLiteral("ComplementosCrudDialog"), 0)
{
    // Read before complemento is moved into the editor, so the title does not depend on a
    // moved-from value.
    const bool editing = complemento.has_value();
    _editor = new ComplementosFormEditor(container, std::move(produtoCodigo),
                                         std::move(complemento), this);
    setEditor(_editor);

    QVBoxLayout *col = column();
    QPushButton *close = nullptr;
    col->addWidget(pform::dialogHeader(editing ? QStringLiteral("Editar Complementos")
                                               : QStringLiteral("Cadastrar Complementos"),
                                       &close, this));
    connect(close, &QPushButton::clicked, this, [this] { finish(); });

    _deposito = new pform::TextInput(QStringLiteral("Depósito"), QString(), this);
    // Set before connecting, so textChanged reports later edits only.
    _deposito->setText(_editor->deposito);
    connect(_deposito->edit(), &QLineEdit::textChanged, this,
            [this](const QString &t) { _editor->deposito = t; });
    col->addWidget(_deposito);

    // This order must match the slot numbers used in _refresh(), and it is also the index that
    // dropdown() takes.
    const QString labels[4] = {QStringLiteral("Tipo Subproduto"), QStringLiteral("Tipo Material"),
                               QStringLiteral("Ciclo"), QStringLiteral("Cor")};
    for (int i = 0; i < 4; ++i) {
        Slot &s = _slots[i];
        s.label = labels[i];
        s.host = new QWidget(this);
        // Keeps the row from collapsing to the 4 pixel progress bar and jumping when the dropdown
        // replaces it.
        s.host->setMinimumHeight(56);
        s.layout = new QVBoxLayout(s.host);
        s.layout->setContentsMargins(0, 0, 0, 0);
        col->addWidget(s.host);
    }

    addButtons();
    connect(_editor, &ComplementosFormEditor::changed, this, &ComplementosCrudDialog::_refresh);
    // Captures the container and a copy of the code rather than the dialog, so the callback does
    // not need the dialog to exist; the container must outlive it.
    reloadIfClosedWhileBusy([&container, codigo = _editor->produtoCodigo()] {
        container.get<ProdutoModeloProviders>().invalidateComplemento(codigo);
    });
    // First drawing, needed because lists that are already loaded may never raise changed().
    _refresh();
}

pform::ComboInput *ComplementosCrudDialog::dropdown(int index) const
{
    // An index outside 0 to 3 answers null, just like a slot without a dropdown.
    return index >= 0 && index < 4 ? _slots[index].combo : nullptr;
}

template<typename T>
void ComplementosCrudDialog::_fill(Slot &slot, const T &async,
                                   const std::function<QList<QPair<int, QString>>()> &entries,
                                   std::optional<int> *chosen)
{
    // Tested before the error, so a list that still has data stays usable even if it also reports
    // an error.
    if (async.hasData()) {
        // The dropdown is built once and refilled on later calls. What it replaces is the progress
        // bar or the error label, and deleting a null pointer on the first call does nothing.
        if (!slot.combo) {
            delete slot.content.data();
            slot.combo = new pform::ComboInput(slot.label, slot.host);
            slot.content = slot.combo;
            slot.layout->addWidget(slot.combo);
            slot.combo->show();
            // activated fires only for a user's choice, so refilling never writes to the editor.
            // The slot is captured by reference, which works because _slots is a member array
            // whose elements do not move.
            connect(slot.combo->combo(), &QComboBox::activated, this, [&slot, chosen](int i) {
                if (i >= 0 && i < slot.codes.size()) {
                    *chosen = slot.codes.at(i);
                }
            });
        }
        QComboBox *combo = slot.combo->combo();
        const QSignalBlocker block(combo);
        combo->clear();
        // Cleared together with the combo: row i must always correspond to codes[i].
        slot.codes.clear();
        for (const auto &[code, text] : entries()) {
            slot.codes.append(code);
            combo->addItem(text);
        }
        // With 9 chosen and a list of 1, 2 and 3, a fourth row "ID: 9" is added and selected at
        // index 3.
        if (*chosen && !slot.codes.contains(**chosen)) {
            // A stored code the list lacks: shown as such and kept.
            slot.codes.append(**chosen);
            combo->addItem(QStringLiteral("ID: ") + QString::number(**chosen));
        }
        // The -1 matters: adding the first item to an empty combo selects it, which would show a
        // choice the editor does not hold.
        combo->setCurrentIndex(*chosen ? int(slot.codes.indexOf(**chosen)) : -1);
        return;
    }
    delete slot.content.data();
    // The combo was the content just deleted, so the pointer is cleared; dropdown() then answers
    // null and the next load builds a new one.
    slot.combo = nullptr;
    if (async.hasError()) {
        auto *error = ui::label(QStringLiteral("Erro: ") + async.errorText(), 13, QFont::Normal,
                                Colors::danger, slot.host);
        error->setObjectName(QStringLiteral("ComplementoListaErro"));
        slot.content = error;
    } else {
        auto *bar = new QProgressBar(slot.host);
        // An equal minimum and maximum of 0 makes the bar show activity without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        slot.content = bar;
    }
    slot.layout->addWidget(slot.content);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    slot.content->show();
}

// Each entries lambda is called only after _fill() has seen data, so value() is not read on a list
// that is loading or failed.
void ComplementosCrudDialog::_refresh()
{
    _fill(
        _slots[0], _editor->tiposSubproduto(),
        [this] { return entriesOf(_editor->tiposSubproduto().value(), &TipoSubproduto::codigo); },
        &_editor->tipoSubproduto);
    _fill(
        _slots[1], _editor->tiposMaterial(),
        [this] { return entriesOf(_editor->tiposMaterial().value(), &TipoMaterial::codigo); },
        &_editor->tipoMaterial);
    _fill(
        _slots[2], _editor->ciclos(),
        [this] { return entriesOf(_editor->ciclos().value(), &Ciclo::codCiclo); },
        &_editor->idCiclo);
    _fill(
        _slots[3], _editor->cores(),
        [this] { return entriesOf(_editor->cores().value(), &Cor::codigo); }, &_editor->idCor);
    // Kept current because the editor also raises changed() when its busy state changes.
    saveButton()->setBusy(_editor->isBusy());
}

QCoro::Task<> ComplementosCrudDialog::_handleSave()
{
    return saveRecord(_editor);
}
