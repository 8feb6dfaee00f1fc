#include "presentation/widgets/dialogs/expedicao_crud_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/dialogs/expedicao_editor.h"
#include "presentation/widgets/produto_form_kit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace produtomodelo;

QCoro::Task<std::optional<ProdExpedicao>>
ExpedicaoCrudDialog::ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
                         std::optional<ProdExpedicao> expedicao)
{
    co_return co_await open(anchor, container, std::move(produtoCodigo), std::move(expedicao))
        ->result();
}

ExpedicaoCrudDialog *ExpedicaoCrudDialog::open(QWidget *anchor, StateContainer &container,
                                               QString produtoCodigo,
                                               std::optional<ProdExpedicao> expedicao)
{
    const bool editing = expedicao.has_value();
    auto *host =
        OverlayDialog::open(anchor, {.title = editing ? QStringLiteral("Editar Expedição")
                                                      : QStringLiteral("Cadastrar Expedição"),
                                     .maxWidth = 520,
                                     .minWidth = 420});
    auto *d =
        new ExpedicaoCrudDialog(container, host, std::move(produtoCodigo), std::move(expedicao));
    host->body()->addWidget(d);
    return d;
}

QCoro::Task<std::optional<ProdExpedicao>> ExpedicaoCrudDialog::result()
{
    OverlayDialog *host = _host;
    co_return co_await host->resultAs<ProdExpedicao>();
}

ExpedicaoCrudDialog::ExpedicaoCrudDialog(StateContainer &container, OverlayDialog *host,
                                         QString produtoCodigo,
                                         std::optional<ProdExpedicao> expedicao)
    : QWidget(host), _container(&container), _host(host),
      _editor(new ExpedicaoEditor(container, std::move(produtoCodigo), std::move(expedicao), this))
{
    setObjectName(QStringLiteral("ExpedicaoCrudDialog"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(12);

    struct Campo {
        pform::TextInput **field;
        QString label;
        QString ExpedicaoEditor::*member;
        Qt::InputMethodHints hints;
    };
    const Campo campos[] = {
        {&_qtdPcCx, QStringLiteral("Qtd Peças/Caixa"), &ExpedicaoEditor::qtdPcCx,
         Qt::ImhDigitsOnly},
        {&_tamCx, QStringLiteral("Tamanho Caixa"), &ExpedicaoEditor::tamCx, Qt::ImhDigitsOnly},
        {&_altura, QStringLiteral("Altura"), &ExpedicaoEditor::altura, Qt::ImhFormattedNumbersOnly},
        {&_largura, QStringLiteral("Largura"), &ExpedicaoEditor::largura,
         Qt::ImhFormattedNumbersOnly},
        {&_espessura, QStringLiteral("Espessura"), &ExpedicaoEditor::espessura,
         Qt::ImhFormattedNumbersOnly},
        {&_pesoLiquido, QStringLiteral("Peso Líquido"), &ExpedicaoEditor::pesoLiquido,
         Qt::ImhFormattedNumbersOnly},
    };
    for (const Campo &c : campos) {
        auto *field = new pform::TextInput(c.label, QString(), this);
        *c.field = field;
        field->edit()->setInputMethodHints(c.hints);
        field->setText(_editor->*c.member);
        col->addWidget(field);
        connect(field->edit(), &QLineEdit::textChanged, this,
                [this, member = c.member](const QString &t) {
                    _editor->*member = t;
                    if (_tentou) {
                        _showErrors();
                    }
                });
        connect(field->edit(), &QLineEdit::returnPressed, this, [this] { _handleSave(); });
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
    connect(_editor, &ExpedicaoEditor::busyChanged, this, [this](bool busy) {
        _save->setBusy(busy);
        _cancel->setEnabled(!busy);
    });
    connect(host, &OverlayDialog::finished, this, [this](const QVariant &result) {
        if (!result.isValid() && _editor->isBusy()) {
            _container->get<ProdutoModeloProviders>().invalidateExpedicao(_editor->produtoCodigo());
        }
    });
}

void ExpedicaoCrudDialog::_showErrors()
{
    const auto e = _editor->validate();
    _qtdPcCx->setError(e.qtdPcCx);
    _tamCx->setError(e.tamCx);
    _altura->setError(e.altura);
    _largura->setError(e.largura);
    _espessura->setError(e.espessura);
}

QCoro::Task<> ExpedicaoCrudDialog::_handleSave()
{
    if (_editor->isBusy()) {
        co_return;
    }
    _tentou = true;
    _showErrors();
    QPointer<ExpedicaoCrudDialog> self(this);
    const auto r = co_await _editor->save();
    if (!self || !_host) {
        co_return;
    }
    if (r.kind == ExpedicaoEditor::SaveResult::Kind::Saved) {
        _host->done(QVariant::fromValue(*r.expedicao));
    } else if (r.kind == ExpedicaoEditor::SaveResult::Kind::Failed) {
        pform::notice(this, r.message, pform::NoticeKind::Failure);
    }
}
