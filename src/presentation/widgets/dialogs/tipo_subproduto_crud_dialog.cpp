#include "presentation/widgets/dialogs/tipo_subproduto_crud_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/tipo_subproduto_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_colors.h"
#include "presentation/widgets/produto_notices.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace produtomodelo;

QCoro::Task<std::optional<TipoSubproduto>> TipoSubprodutoCrudDialog::ask(QWidget *anchor,
                                                                         StateContainer &container)
{
    co_return co_await open(anchor, container)->result();
}

TipoSubprodutoCrudDialog *TipoSubprodutoCrudDialog::open(QWidget *anchor, StateContainer &container)
{
    auto *host = OverlayDialog::open(anchor, {.title = QStringLiteral("Novo Tipo Subproduto"),
                                              .maxWidth = 420,
                                              .minWidth = 360,
                                              .focusFirstField = true});
    auto *d = new TipoSubprodutoCrudDialog(container, host);
    host->body()->addWidget(d);
    return d;
}

QCoro::Task<std::optional<TipoSubproduto>> TipoSubprodutoCrudDialog::result()
{
    OverlayDialog *host = _host;
    co_return co_await host->resultAs<TipoSubproduto>();
}

TipoSubprodutoCrudDialog::TipoSubprodutoCrudDialog(StateContainer &container, OverlayDialog *host)
    : QWidget(host), _host(host), _editor(new TipoSubprodutoEditor(container, this))
{
    setObjectName(QStringLiteral("TipoSubprodutoCrudDialog"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(12);
    _codigo = new pform::TextInput(QStringLiteral("Código *"), QString(), this);
    _codigo->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    col->addWidget(_codigo);
    _descricao = new pform::TextInput(QStringLiteral("Descrição *"), QString(), this);
    col->addWidget(_descricao);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    _cancelar = ui::textButton(QStringLiteral("Cancelar"), Colors::primary, {}, this);
    row->addWidget(_cancelar);
    _criar = new pform::BusyButton(QStringLiteral("Criar"), {}, pform::kBlue, this);
    row->addWidget(_criar);
    col->addLayout(row);

    connect(_cancelar, &QPushButton::clicked, this, [this] {
        if (_host) {
            _host->done();
        }
    });
    connect(_criar, &QPushButton::clicked, this, [this] { _handleSave(); });
    connect(_codigo->edit(), &QLineEdit::returnPressed, this, [this] { _handleSave(); });
    connect(_descricao->edit(), &QLineEdit::returnPressed, this, [this] { _handleSave(); });
    connect(_codigo->edit(), &QLineEdit::textChanged, this, [this](const QString &t) {
        _editor->codigo = t;
        if (_tentou) {
            _showErrors();
        }
    });
    connect(_descricao->edit(), &QLineEdit::textChanged, this, [this](const QString &t) {
        _editor->descricao = t;
        if (_tentou) {
            _showErrors();
        }
    });
    connect(_editor, &TipoSubprodutoEditor::busyChanged, this, [this](bool busy) {
        _criar->setBusy(busy);
        _cancelar->setEnabled(!busy);
    });
    // Closed while "Criar" runs (Esc, a click beside it): the request ends with the dialog, and
    // the list reloads in case the server had already stored the type, which would otherwise
    // be missing from the dropdown and refused as a duplicate when created again.
    connect(host, &OverlayDialog::finished, this, [this, &container](const QVariant &result) {
        if (!result.isValid() && _editor && _editor->isBusy()) {
            container.get<ProdutoModeloProviders>().tipoSubprodutoListProvider().invalidate();
        }
    });
}

TipoSubprodutoCrudDialog::~TipoSubprodutoCrudDialog()
{
    // The editor goes first, while this dialog is still whole: a "Criar" that runs ends with it
    // and resumes _handleSave at once, which must see the dialog going. (Left to QWidget's
    // teardown of the children, the save would resume inside a half-destroyed dialog, whose
    // guarded pointer is still set.)
    _gone = true;
    delete _editor;
    _editor = nullptr;
}

void TipoSubprodutoCrudDialog::_showErrors()
{
    const auto e = _editor->validate();
    _codigo->setError(e.codigo);
    _descricao->setError(e.descricao);
}

QCoro::Task<> TipoSubprodutoCrudDialog::_handleSave()
{
    if (_editor->isBusy()) {
        co_return;
    }
    _tentou = true;
    _showErrors();
    if (!_editor->validate().ok()) {
        co_return;
    }
    QPointer<TipoSubprodutoCrudDialog> self(this);
    const auto r = co_await _editor->save();
    if (!self || _gone || !_host) {
        co_return;
    }
    if (r.kind == TipoSubprodutoEditor::SaveResult::Kind::Created) {
        pform::notice(this, QStringLiteral("Tipo de Subproduto criado com sucesso!"));
        _host->done(QVariant::fromValue(*r.tipo));
    } else if (r.kind == TipoSubprodutoEditor::SaveResult::Kind::Failed) {
        pform::notice(this, r.message, pform::NoticeKind::Failure);
    }
}
