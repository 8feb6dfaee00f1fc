#include "presentation/widgets/dialogs/molde_crud_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/dialogs/molde_editor.h"
#include "presentation/widgets/produto_form_kit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace produtomodelo;

QCoro::Task<std::optional<ProdMolde>> MoldeCrudDialog::ask(QWidget *anchor,
                                                           StateContainer &container,
                                                           QString produtoCodigo,
                                                           std::optional<ProdMolde> molde)
{
    co_return co_await open(anchor, container, std::move(produtoCodigo), std::move(molde))
        ->result();
}

MoldeCrudDialog *MoldeCrudDialog::open(QWidget *anchor, StateContainer &container,
                                       QString produtoCodigo, std::optional<ProdMolde> molde)
{
    const bool editing = molde.has_value();
    auto *host = OverlayDialog::open(anchor, {.title = editing ? QStringLiteral("Editar Molde")
                                                               : QStringLiteral("Cadastrar Molde"),
                                              .maxWidth = 480,
                                              .minWidth = 420});
    auto *d = new MoldeCrudDialog(container, host, std::move(produtoCodigo), std::move(molde));
    host->body()->addWidget(d);
    return d;
}

QCoro::Task<std::optional<ProdMolde>> MoldeCrudDialog::result()
{
    OverlayDialog *host = _host;
    co_return co_await host->resultAs<ProdMolde>();
}

MoldeCrudDialog::MoldeCrudDialog(StateContainer &container, OverlayDialog *host,
                                 QString produtoCodigo, std::optional<ProdMolde> molde)
    : QWidget(host), _container(&container), _host(host),
      _editor(new MoldeEditor(container, std::move(produtoCodigo), std::move(molde), this))
{
    setObjectName(QStringLiteral("MoldeCrudDialog"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(12);

    _molde = new pform::TextInput(QStringLiteral("Molde"), QString(), this);
    _tempInferior = new pform::TextInput(QStringLiteral("Temperatura Inferior"), QString(), this);
    _tempSuperior = new pform::TextInput(QStringLiteral("Temperatura Superior"), QString(), this);
    _qtd = new pform::TextInput(QStringLiteral("Qtd Prod/Molde *"), QString(), this);
    _molde->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _qtd->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _molde->setText(_editor->molde);
    _tempInferior->setText(_editor->tempInferior);
    _tempSuperior->setText(_editor->tempSuperior);
    _qtd->setText(_editor->qtdProdMolde);

    const auto bind = [this](pform::TextInput *field, QString MoldeEditor::*member) {
        connect(field->edit(), &QLineEdit::textChanged, this, [this, member](const QString &t) {
            _editor->*member = t;
            if (_tentou) {
                _showErrors();
            }
        });
        connect(field->edit(), &QLineEdit::returnPressed, this, [this] { _handleSave(); });
    };
    for (auto [field, member] : {std::pair{_molde, &MoldeEditor::molde},
                                 std::pair{_tempInferior, &MoldeEditor::tempInferior},
                                 std::pair{_tempSuperior, &MoldeEditor::tempSuperior},
                                 std::pair{_qtd, &MoldeEditor::qtdProdMolde}}) {
        col->addWidget(field);
        bind(field, member);
    }

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    _cancel = ui::textButton(QStringLiteral("Cancelar"), Colors::primary, {}, this);
    row->addWidget(_cancel);
    _save = new pform::BusyButton(QStringLiteral("Salvar"), {}, pform::kDark, this);
    row->addWidget(_save);
    col->addLayout(row);

    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_host) {
            _host->done();
        }
    });
    connect(_save, &QPushButton::clicked, this, [this] { _handleSave(); });
    connect(_editor, &MoldeEditor::busyChanged, this, [this](bool busy) {
        _save->setBusy(busy);
        _cancel->setEnabled(!busy);
    });
    // Closed while a save was on its way (Esc): the request ends with the dialog, and the mould
    // reloads in case the server had already taken it.
    connect(host, &OverlayDialog::finished, this, [this](const QVariant &result) {
        if (!result.isValid() && _editor->isBusy()) {
            _container->get<ProdutoModeloProviders>().invalidateMolde(_editor->produtoCodigo());
        }
    });
}

void MoldeCrudDialog::_showErrors()
{
    const auto e = _editor->validate();
    _molde->setError(e.molde);
    _qtd->setError(e.qtdProdMolde);
}

QCoro::Task<> MoldeCrudDialog::_handleSave()
{
    if (_editor->isBusy()) {
        co_return;
    }
    _tentou = true;
    _showErrors();
    QPointer<MoldeCrudDialog> self(this);
    const auto r = co_await _editor->save();
    if (!self || !_host) {
        co_return;
    }
    if (r.kind == MoldeEditor::SaveResult::Kind::Saved) {
        _host->done(QVariant::fromValue(*r.molde));
    } else if (r.kind == MoldeEditor::SaveResult::Kind::Failed) {
        pform::notice(this, r.message);
    }
}
