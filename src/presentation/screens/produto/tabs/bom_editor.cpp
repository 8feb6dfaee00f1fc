/*
 * Combines a product's BOM lines and the unit list behind one changed() signal and deletes lines.
 * bom() and unidades() read the watched sources on each call, so no copy is held here. remove()
 * marks the component code busy, calls the repository, invalidates the BOM and waits for the
 * reload before it returns its Outcome.
 */
#include "presentation/screens/produto/tabs/bom_editor.h"

#include "core/helper/errors.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"
#include "presentation/widgets/record_work.h"

#include <QPointer>

using namespace produtomodelo;

BomEditor::BomEditor(StateContainer &container, QString produtoCodigo, QObject *parent)
    : QObject(parent), _container(&container), _produtoCodigo(std::move(produtoCodigo)),
      _work(new RecordWork(this))
{
    auto &providers = _container->get<ProdutoModeloProviders>();
    _bomWatch =
        providers.bomByProdutoProvider(_produtoCodigo).watch(this, [this] { Q_EMIT changed(); });
    _unidadesWatch =
        providers.unidadeMedidaListProvider().watch(this, [this] { Q_EMIT changed(); });
}

const AsyncValue<QList<ProdProdutoBom>> &BomEditor::bom() const
{
    return _container->get<ProdutoModeloProviders>().bomByProdutoProvider(_produtoCodigo).peek();
}

const AsyncValue<QList<UnidadeMedida>> &BomEditor::unidades() const
{
    return _container->get<ProdutoModeloProviders>().unidadeMedidaListProvider().peek();
}

QString BomEditor::siglaUnidade(int idUnidadeMed) const
{
    const auto &u = unidades();
    // Data is tested first: the error and loading texts appear only when no list is held.
    if (u.hasData()) {
        for (const UnidadeMedida &unidade : u.value()) {
            if (unidade.codigo == idUnidadeMed) {
                return unidade.sigla;
            }
        }
        return QStringLiteral("N/A");
    }
    return u.hasError() ? QStringLiteral("Erro") : QStringLiteral("...");
}

QString BomEditor::textoConfirmacao(const ProdProdutoBom &linha)
{
    return QStringLiteral("Deseja realmente excluir o componente \"") +
           linha.produtoCompDescricao.value_or(linha.produtoComp) + QStringLiteral("\"?");
}

bool BomEditor::isBusy(const ProdProdutoBom &linha) const
{
    return _work->isBusy(linha.produtoComp);
}

// The line is taken by value, so the coroutine keeps its own copy while suspended, even if the
// list is replaced.
QCoro::Task<BomEditor::Outcome> BomEditor::remove(ProdProdutoBom linha)
{
    Outcome out;
    if (isBusy(linha)) {
        // The message stays empty, which sets this apart from a failed delete.
        co_return out;
    }
    // The editor can be destroyed while the call is awaited; self tells afterwards whether members
    // may still be used.
    QPointer<BomEditor> self(this);
    auto &providers = _container->get<ProdutoModeloProviders>();
    RecordWork::Mark busy = _work->begin(linha.produtoComp, QStringLiteral("Excluindo..."));
    try {
        const bool ok = co_await providers.produtoModeloRepositoryProvider().deleteBomItem(
            _produtoCodigo, linha.produtoComp, this);
        if (!ok) {
            // A refusal becomes an exception so that it gets the same "Erro ao excluir: " message
            // as other failures.
            throw AppException(QStringLiteral("Falha ao excluir componente"));
        }
        out.ok = true;
        out.message = QStringLiteral("Componente excluído com sucesso!");
    } catch (const RequestCancelledError &) {
        // A cancelled call ends without a message and without a reload.
        co_return out;
    } catch (const std::exception &e) {
        out.message = QStringLiteral("Erro ao excluir: ") + errorText(e);
    }
    if (self) {
        // Also after a refusal: the list shows what the server holds.
        providers.invalidateBom(_produtoCodigo);
        co_await RecordWork::reloaded(&providers.bomByProdutoProvider(_produtoCodigo));
    }
    co_return out;
}

void BomEditor::reload()
{
    _container->get<ProdutoModeloProviders>().invalidateBom(_produtoCodigo);
}
