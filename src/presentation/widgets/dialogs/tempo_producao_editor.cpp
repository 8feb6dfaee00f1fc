#include "presentation/widgets/dialogs/tempo_producao_editor.h"

#include "core/helper/errors.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"
#include "presentation/widgets/dialogs/record_field_rules.h"

#include <QPointer>

using namespace produtomodelo;

TempoProducaoEditor::TempoProducaoEditor(StateContainer &container, QString produtoCodigo,
                                         QObject *parent)
    : QObject(parent), _container(&container), _produtoCodigo(std::move(produtoCodigo))
{
    _maquinasWatch = _container->get<ProdutoModeloProviders>().maquinasListProvider().watch(
        this, [this] { Q_EMIT changed(); });
}

const AsyncValue<QList<Maquina>> &TempoProducaoEditor::maquinas() const
{
    return _container->get<ProdutoModeloProviders>().maquinasListProvider().peek();
}

TempoProducaoEditor::Errors TempoProducaoEditor::validate() const
{
    Errors e;
    if (!maquina) {
        e.maquina = QStringLiteral("Selecione uma máquina");
    }
    return e;
}

QCoro::Task<TempoProducaoEditor::SaveResult> TempoProducaoEditor::save()
{
    SaveResult result;
    if (!canSave() || !validate().ok()) {
        co_return result;
    }
    ProdTempoProducao novo;
    novo.idMaquina = *maquina;
    novo.tempo = formfield::textOrNull(tempo);
    novo.idProduto = _produtoCodigo;
    QPointer<TempoProducaoEditor> self(this);
    auto &providers = _container->get<ProdutoModeloProviders>();
    _busy = true;
    Q_EMIT changed();
    try {
        const std::optional<QString> codigo =
            co_await providers.produtoModeloRepositoryProvider().createTempoProducao(
                novo.idMaquina, _produtoCodigo, novo.tempo, this);
        novo.codigo = codigo.value_or(QString());
        result.kind = SaveResult::Kind::Saved;
        result.tempo = novo;
        result.message = QStringLiteral("Tempo de produção adicionado!");
    } catch (const RequestCancelledError &) {
        co_return result;
    } catch (const std::exception &e) {
        result.kind = SaveResult::Kind::Failed;
        result.message = QStringLiteral("Erro ao salvar: ") + errorText(e);
    }
    if (result.kind == SaveResult::Kind::Saved) {
        providers.invalidateTempos(_produtoCodigo);
    }
    if (self) {
        _busy = false;
        Q_EMIT changed();
    }
    co_return result;
}
