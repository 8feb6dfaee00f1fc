#include "presentation/widgets/dialogs/tempo_producao_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/dialogs/tempo_producao_editor.h"
#include "presentation/widgets/produto_form_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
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
    auto *host = OverlayDialog::open(
        anchor,
        {.title = QStringLiteral("Adicionar Tempo de Produção"), .maxWidth = 480, .minWidth = 420});
    auto *d = new TempoProducaoDialog(container, host, std::move(produtoCodigo));
    host->body()->addWidget(d);
    return d;
}

QCoro::Task<std::optional<ProdTempoProducao>> TempoProducaoDialog::result()
{
    OverlayDialog *host = _host;
    co_return co_await host->resultAs<ProdTempoProducao>();
}

TempoProducaoDialog::TempoProducaoDialog(StateContainer &container, OverlayDialog *host,
                                         QString produtoCodigo)
    : QWidget(host), _container(&container), _host(host),
      _editor(new TempoProducaoEditor(container, std::move(produtoCodigo), this))
{
    setObjectName(QStringLiteral("TempoProducaoDialog"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(12);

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
    connect(_maquina->combo(), &QComboBox::activated, this,
            [this](int index) { chooseMaquina(index); });
    connect(_tempo->edit(), &QLineEdit::textChanged, this,
            [this](const QString &t) { _editor->tempo = t; });
    connect(_tempo->edit(), &QLineEdit::returnPressed, this, [this] { _handleSave(); });
    connect(_editor, &TempoProducaoEditor::changed, this, &TempoProducaoDialog::_refresh);
    // Closed while a save was on its way (Esc): the request ends with the dialog, and the times
    // reload in case the server had already taken it.
    connect(host, &OverlayDialog::finished, this, [this](const QVariant &result) {
        if (!result.isValid() && _editor->isBusy()) {
            _container->get<ProdutoModeloProviders>().invalidateTempos(_editor->produtoCodigo());
        }
    });
    _refresh();
}

void TempoProducaoDialog::chooseMaquina(int index)
{
    const auto &m = _editor->maquinas();
    if (m.hasData() && index >= 0 && index < m.value().size()) {
        _editor->maquina = m.value().at(index).codigo;
        if (_maquina->combo()->currentIndex() != index) {
            _maquina->combo()->setCurrentIndex(index);
        }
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
    _loading->setVisible(_state == QLatin1String("loading"));
    _erro->setVisible(_state == QLatin1String("error"));
    _form->setVisible(_state == QLatin1String("form"));
    _save->setBusy(_editor->isBusy());
    _save->setEnabled(_editor->canSave());
    _cancel->setEnabled(!_editor->isBusy());
    if (_host) {
        _host->relayout();
    }
}

void TempoProducaoDialog::_showErrors()
{
    _maquina->setError(_editor->validate().maquina);
}

QCoro::Task<> TempoProducaoDialog::_handleSave()
{
    if (!_editor->canSave()) {
        co_return;
    }
    _tentou = true;
    _showErrors();
    QPointer<TempoProducaoDialog> self(this);
    const auto r = co_await _editor->save();
    if (!self || !_host) {
        co_return;
    }
    if (r.kind == TempoProducaoEditor::SaveResult::Kind::Saved) {
        _host->done(QVariant::fromValue(*r.tempo));
    } else if (r.kind == TempoProducaoEditor::SaveResult::Kind::Failed) {
        pform::notice(this, r.message);
    }
}
