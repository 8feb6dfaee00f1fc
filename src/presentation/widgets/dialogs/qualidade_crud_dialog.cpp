#include "presentation/widgets/dialogs/qualidade_crud_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/dialogs/qualidade_editor.h"
#include "presentation/widgets/produto_form_kit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace produtomodelo;

QCoro::Task<std::optional<ProdQualidade>>
QualidadeCrudDialog::ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
                         std::optional<ProdQualidade> qualidade)
{
    co_return co_await open(anchor, container, std::move(produtoCodigo), std::move(qualidade))
        ->result();
}

QualidadeCrudDialog *QualidadeCrudDialog::open(QWidget *anchor, StateContainer &container,
                                               QString produtoCodigo,
                                               std::optional<ProdQualidade> qualidade)
{
    const bool editing = qualidade.has_value();
    auto *host =
        OverlayDialog::open(anchor, {.title = editing ? QStringLiteral("Editar Qualidade")
                                                      : QStringLiteral("Cadastrar Qualidade"),
                                     .maxWidth = 520,
                                     .minWidth = 420});
    auto *d =
        new QualidadeCrudDialog(container, host, std::move(produtoCodigo), std::move(qualidade));
    host->body()->addWidget(d);
    return d;
}

QCoro::Task<std::optional<ProdQualidade>> QualidadeCrudDialog::result()
{
    OverlayDialog *host = _host;
    co_return co_await host->resultAs<ProdQualidade>();
}

QualidadeCrudDialog::QualidadeCrudDialog(StateContainer &container, OverlayDialog *host,
                                         QString produtoCodigo,
                                         std::optional<ProdQualidade> qualidade)
    : QWidget(host), _container(&container), _host(host),
      _editor(new QualidadeEditor(container, std::move(produtoCodigo), std::move(qualidade), this))
{
    setObjectName(QStringLiteral("QualidadeCrudDialog"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(12);
    _cota = new pform::TextInput(QStringLiteral("Cota Controlada"), QString(), this);
    _cota->setText(_editor->cotaControlada);
    col->addWidget(_cota);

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
    connect(_cota->edit(), &QLineEdit::textChanged, this,
            [this](const QString &t) { _editor->cotaControlada = t; });
    connect(_cota->edit(), &QLineEdit::returnPressed, this, [this] { _handleSave(); });
    connect(_editor, &QualidadeEditor::busyChanged, this, [this](bool busy) {
        _save->setBusy(busy);
        _cancel->setEnabled(!busy);
    });
    connect(host, &OverlayDialog::finished, this, [this](const QVariant &result) {
        if (!result.isValid() && _editor->isBusy()) {
            _container->get<ProdutoModeloProviders>().invalidateQualidade(_editor->produtoCodigo());
        }
    });
}

QCoro::Task<> QualidadeCrudDialog::_handleSave()
{
    if (_editor->isBusy()) {
        co_return;
    }
    QPointer<QualidadeCrudDialog> self(this);
    const auto r = co_await _editor->save();
    if (!self || !_host) {
        co_return;
    }
    if (r.kind == QualidadeEditor::SaveResult::Kind::Saved) {
        _host->done(QVariant::fromValue(*r.qualidade));
    } else if (r.kind == QualidadeEditor::SaveResult::Kind::Failed) {
        pform::notice(this, r.message, pform::NoticeKind::Failure);
    }
}
