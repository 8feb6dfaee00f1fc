#include "presentation/widgets/dialogs/tipo_subproduto_editor.h"

#include "core/helper/errors.h"
#include "core/helper/number_text.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"

#include <QPointer>

using namespace produtomodelo;

TipoSubprodutoEditor::TipoSubprodutoEditor(StateContainer &container, QObject *parent)
    : QObject(parent), _container(&container)
{
}

TipoSubprodutoEditor::Errors TipoSubprodutoEditor::validate() const
{
    Errors e;
    if (codigo.trimmed().isEmpty()) {
        e.codigo = QStringLiteral("Código é obrigatório");
    } else if (!numtext::parseWhole(codigo).value) {
        e.codigo = QStringLiteral("Código deve ser um número");
    }
    if (descricao.trimmed().isEmpty()) {
        e.descricao = QStringLiteral("Descrição é obrigatória");
    }
    return e;
}

QCoro::Task<TipoSubprodutoEditor::SaveResult> TipoSubprodutoEditor::save()
{
    SaveResult result;
    if (_busy || !validate().ok()) {
        co_return result;
    }
    QPointer<TipoSubprodutoEditor> self(this);
    TipoSubproduto tipo;
    tipo.codigo = *numtext::parseWhole(codigo).value;
    tipo.descricao = descricao.trimmed();
    _busy = true;
    Q_EMIT busyChanged(true);
    auto &providers = _container->get<ProdutoModeloProviders>();
    try {
        // The server stores the code it was given; its answer may name it or not.
        const std::optional<int> codigo =
            co_await providers.produtoModeloRepositoryProvider().createTipoSubproduto(tipo, this);
        tipo.codigo = codigo.value_or(tipo.codigo);
        if (!self) {
            co_return result;
        }
        providers.tipoSubprodutoListProvider().invalidate();
        result.kind = SaveResult::Kind::Created;
        result.tipo = tipo;
    } catch (const RequestCancelledError &) {
        co_return result;
    } catch (const std::exception &e) {
        result.kind = SaveResult::Kind::Failed;
        result.message = QStringLiteral("Erro ao salvar: ") + errorText(e);
    }
    if (self) {
        _busy = false;
        Q_EMIT busyChanged(false);
    }
    co_return result;
}
