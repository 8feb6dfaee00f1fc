/*
 * Shows the form for a new production time and keeps it in step with a TempoProducaoEditor, which
 * holds the values and does the saving. Widget signals write into the editor, and the editor's
 * changed() signal runs _refresh(), which picks the spinner, the error or the form and sets the
 * buttons. Saving goes through the shell's saveRecord().
 */
#include "presentation/widgets/dialogs/tempo_producao_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/tempo_producao_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_notices.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace produtomodelo;

QCoro::Task<std::optional<ProdTempoProducao>>
TempoProducaoDialog::ask(QWidget *anchor, StateContainer &container, QString produtoCodigo)
{
    co_return co_await open(anchor, container, std::move(produtoCodigo))->result();
}

TempoProducaoDialog *TempoProducaoDialog::open(QWidget *anchor, StateContainer &container,
                                               QString produtoCodigo)
{
    // The factory lambda refers to open()'s own parameters and moves the product code out, so it
    // may run only once and only before open() returns.
    return openIn<TempoProducaoDialog>(
        anchor,
        {.title = QStringLiteral("Adicionar Tempo de Produção"), .maxWidth = 480, .minWidth = 420},
        [&](OverlayDialog *host) {
            return new TempoProducaoDialog(container, host, std::move(produtoCodigo));
        });
}

TempoProducaoDialog::TempoProducaoDialog(StateContainer &container, OverlayDialog *host,
                                         QString produtoCodigo)
    : ProdutoDialogShell(host, QStringLiteral("TempoProducaoDialog"), 4), _container(&container),
      _editor(new TempoProducaoEditor(container, std::move(produtoCodigo), this))
{
    setEditor(_editor);
    QVBoxLayout *col = column();

    _loading = new QWidget(this);
    auto *loadingCol = new QVBoxLayout(_loading);
    loadingCol->setContentsMargins(0, 16, 0, 16);
    loadingCol->addWidget(new Spinner(32, Colors::primary, _loading), 0, Qt::AlignCenter);
    col->addWidget(_loading);

    _erro = ui::label(QString(), 14, QFont::Normal, Colors::danger, this);
    _erro->setObjectName(QStringLiteral("MaquinasErro"));
    col->addWidget(_erro);

    _form = new QWidget(this);
    auto *formCol = new QVBoxLayout(_form);
    formCol->setContentsMargins(0, 0, 0, 0);
    formCol->setSpacing(12);
    _maquina = new pform::ComboInput(QStringLiteral("Máquina *"), _form);
    formCol->addWidget(_maquina);
    _tempo =
        new pform::TextInput(QStringLiteral("Tempo (HH:MM:SS)"), QStringLiteral("00:00:00"), _form);
    formCol->addWidget(_tempo);
    col->addWidget(_form);
    addButtons();

    // QComboBox emits activated for a choice by the user, not for setCurrentIndex(), so choices
    // set by code don't come back through here.
    connect(_maquina->combo(), &QComboBox::activated, this,
            [this](int index) { chooseMaquina(index); });
    connect(_tempo->edit(), &QLineEdit::textChanged, this,
            [this](const QString &t) { _editor->tempo = t; });
    saveOnEnter(_tempo->edit());
    // changed() stands for both a new state of the machine list and a change of the busy flag, so
    // one slot serves both.
    connect(_editor, &TempoProducaoEditor::changed, this, &TempoProducaoDialog::_refresh);
    // A cancelled request skips the reload inside the editor's save, yet the server may already
    // have stored the time. This reload covers that case.
    reloadIfClosedWhileBusy([this] {
        _container->get<ProdutoModeloProviders>().invalidateTempos(_editor->produtoCodigo());
    });
    // The list may already be loaded, in which case no changed() need follow; this call sets the
    // first state.
    _refresh();
}

void TempoProducaoDialog::chooseMaquina(int index)
{
    const auto &m = _editor->maquinas();
    // Ignores an index outside the loaded list, including the -1 of an empty choice.
    if (m.hasData() && index >= 0 && index < m.value().size()) {
        _editor->maquina = m.value().at(index).codigo;
        // After a click the combo already stands at this index; only a call from code has to move
        // it.
        if (_maquina->combo()->currentIndex() != index) {
            _maquina->combo()->setCurrentIndex(index);
        }
        // Before the first attempt to save, no error is shown; afterwards it follows each choice.
        if (_tentou) {
            _showErrors();
        }
    }
}

void TempoProducaoDialog::_refresh()
{
    const auto &m = _editor->maquinas();
    if (m.hasData()) {
        QComboBox *combo = _maquina->combo();
        // Clearing and filling the combo moves its current index; the blocker keeps those steps
        // from reaching listeners as choices.
        const QSignalBlocker block(combo);
        combo->clear();
        int index = -1;
        for (int i = 0; i < m.value().size(); ++i) {
            const Maquina &maquina = m.value().at(i);
            combo->addItem(maquina.nome);
            if (_editor->maquina && *_editor->maquina == maquina.codigo) {
                index = i;
            }
        }
        // The chosen machine is no longer in the list, or none was chosen. With codes 10, 20, 30
        // and choice 20 the index is 1; after a reload to 10, 30 it stays -1, and the choice is
        // dropped so that validate() asks for a machine again.
        if (index < 0) {
            _editor->maquina.reset();
        }
        combo->setCurrentIndex(index);
        _state = QStringLiteral("form");
    } else if (m.hasError()) {
        _erro->setText(QStringLiteral("Erro ao carregar máquinas: ") + m.errorText());
        _state = QStringLiteral("error");
    } else {
        _state = QStringLiteral("loading");
    }
    // _state holds one of three words, so exactly one of the three widgets is left visible.
    _loading->setVisible(_state == QLatin1String("loading"));
    _erro->setVisible(_state == QLatin1String("error"));
    _form->setVisible(_state == QLatin1String("form"));
    saveButton()->setBusy(_editor->isBusy());
    saveButton()->setEnabled(_editor->canSave());
    cancelButton()->setEnabled(!_editor->isBusy());
    // Switching between spinner, error and form changes the height the content needs.
    if (host()) {
        host()->relayout();
    }
}

void TempoProducaoDialog::_showErrors()
{
    // With a machine chosen, validate() gives an empty optional, which takes the place of an
    // earlier error.
    _maquina->setError(_editor->validate().maquina);
}

QCoro::Task<> TempoProducaoDialog::_handleSave()
{
    return saveRecord(_editor, {.before =
                                    [this] {
                                        // Set for good at the first attempt; chooseMaquina() reads
                                        // it to update the error.
                                        _tentou = true;
                                        _showErrors();
                                    },
                                .failureKind = pform::NoticeKind::Default});
}
