#include "presentation/widgets/dialogs/qualidade_editor.h"

#include "core/helper/errors.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"
#include "presentation/widgets/dialogs/record_field_rules.h"

#include <QPointer>

using namespace produtomodelo;

QualidadeEditor::QualidadeEditor(StateContainer &container, QString produtoCodigo,
                                 std::optional<ProdQualidade> stored, QObject *parent)
    : QObject(parent), _container(&container), _produtoCodigo(std::move(produtoCodigo)),
      _stored(std::move(stored))
{
    if (_stored) {
        cotaControlada = _stored->cotaControlada.value_or(QString());
    }
}

QCoro::Task<QualidadeEditor::SaveResult> QualidadeEditor::save()
{
    SaveResult result;
    if (_busy) {
        co_return result;
    }
    const std::optional<QString> cota = formfield::textOrNull(cotaControlada);
    QPointer<QualidadeEditor> self(this);
    auto &providers = _container->get<ProdutoModeloProviders>();
    _busy = true;
    Q_EMIT busyChanged(true);
    try {
        ProdQualidade salva = _stored.value_or(ProdQualidade{});
        const std::optional<QString> codigo =
            co_await providers.produtoModeloRepositoryProvider().createOrUpdateQualidade(
                cota, _produtoCodigo, this);
        salva.codigo = codigo.value_or(salva.codigo);
        salva.idProduto = _produtoCodigo;
        salva.cotaControlada = cota;
        result.kind = SaveResult::Kind::Saved;
        result.qualidade = salva;
    } catch (const RequestCancelledError &) {
        co_return result;
    } catch (const std::exception &e) {
        result.kind = SaveResult::Kind::Failed;
        result.message = QStringLiteral("Erro ao salvar: ") + errorText(e);
    }
    if (result.kind == SaveResult::Kind::Saved) {
        providers.invalidateQualidade(_produtoCodigo);
    }
    if (self) {
        _busy = false;
        Q_EMIT busyChanged(false);
    }
    co_return result;
}
