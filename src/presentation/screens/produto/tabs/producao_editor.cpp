/*
 * Exposes two watched sources for one product, its mould and its production times, and deletes a
 * time. The editor keeps no copy of the data: molde() and tempos() peek at the providers, and the
 * watches turn a change in either source into changed(). remove() marks the time busy, sends the
 * delete, then invalidates the times and waits for their reload before it returns the outcome.
 */
#include "presentation/screens/produto/tabs/producao_editor.h"

#include "core/helper/errors.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"
#include "presentation/widgets/record_work.h"

#include <QPointer>

using namespace produtomodelo;

ProducaoEditor::ProducaoEditor(StateContainer &container, QString produtoCodigo, QObject *parent)
    : QObject(parent), _container(&container), _produtoCodigo(std::move(produtoCodigo)),
      _work(new RecordWork(this))
{
    auto &providers = _container->get<ProdutoModeloProviders>();
    _moldeWatch =
        providers.moldeByProdutoProvider(_produtoCodigo).watch(this, [this] { Q_EMIT changed(); });
    _temposWatch = providers.tempoProducaoByProdutoProvider(_produtoCodigo).watch(this, [this] {
        Q_EMIT changed();
    });
}

const AsyncValue<std::optional<ProdMolde>> &ProducaoEditor::molde() const
{
    return _container->get<ProdutoModeloProviders>().moldeByProdutoProvider(_produtoCodigo).peek();
}

const AsyncValue<QList<ProdTempoProducao>> &ProducaoEditor::tempos() const
{
    return _container->get<ProdutoModeloProviders>()
        .tempoProducaoByProdutoProvider(_produtoCodigo)
        .peek();
}

QString ProducaoEditor::textoConfirmacao(const ProdTempoProducao &tempo)
{
    return QStringLiteral("Deseja realmente excluir o tempo de produção da Máquina ") +
           QString::number(tempo.idMaquina) + QStringLiteral("?");
}

QString ProducaoEditor::textoTempo(const ProdTempoProducao &tempo)
{
    return QStringLiteral("Tempo: ") + tempo.tempo.value_or(QStringLiteral("Não definido"));
}

QCoro::Task<ProducaoEditor::Outcome> ProducaoEditor::remove(ProdTempoProducao tempo)
{
    Outcome out;
    // The outcome returned here has ok false and an empty message, which tells the caller that
    // nothing was attempted.
    if (_work->isBusy(tempo.codigo)) {
        co_return out;
    }
    QPointer<ProducaoEditor> self(this);
    auto &providers = _container->get<ProdutoModeloProviders>();
    // The mark lives in the coroutine's frame, so the time stays busy across both waits, the
    // delete and the reload.
    RecordWork::Mark busy = _work->begin(tempo.codigo, QStringLiteral("Excluindo..."));
    try {
        const bool ok = co_await providers.produtoModeloRepositoryProvider().deleteTempoProducao(
            tempo.codigo, this);
        if (!ok) {
            // Thrown so that a refusal takes the same path as a failed call and gets the "Erro ao
            // excluir: " prefix.
            throw AppException(QStringLiteral("Falha ao excluir tempo de produção"));
        }
        out.ok = true;
        out.message = QStringLiteral("Tempo de produção excluído!");
    } catch (const RequestCancelledError &) {
        co_return out;
    } catch (const std::exception &e) {
        out.message = QStringLiteral("Erro ao excluir: ") + errorText(e);
    }
    // The product code needed for the reload is a member, so this step is skipped once the editor
    // is gone; the outcome is still returned.
    if (self) {
        // Also after a refusal: the list shows what the server holds.
        providers.invalidateTempos(_produtoCodigo);
        co_await RecordWork::reloaded(&providers.tempoProducaoByProdutoProvider(_produtoCodigo));
    }
    co_return out;
}
