/*
 * Validates the code and description of a new subproduct type and creates it on the server. The
 * code stays text until save() has passed validate(); only then is it parsed into the record that
 * sendRecord() sends.
 */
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
    : RecordEditor(container, parent)
{
}

TipoSubprodutoEditor::Errors TipoSubprodutoEditor::validate() const
{
    Errors e;
    // Blank is tested first so that it gets its own message: "  " is reported as missing, "abc" as
    // not a number.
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
    // Only the fields are checked here; sendRecord() itself turns away a second save while one
    // runs.
    if (!validate().ok()) {
        return notSent<TipoSubproduto>();
    }
    TipoSubproduto tipo;
    // The dereference relies on validate() having parsed the same text just before.
    tipo.codigo = *numtext::parseWhole(codigo).value;
    tipo.descricao = descricao.trimmed();
    return sendRecord<TipoSubproduto>(
        [this, tipo, &p = providers()]() mutable -> QCoro::Task<TipoSubproduto> {
            // The server stores the code it was given; its answer may name it or not.
            const std::optional<int> dado =
                co_await p.produtoModeloRepositoryProvider().createTipoSubproduto(tipo, this);
            // With 7 typed, an answer without a code keeps 7.
            tipo.codigo = dado.value_or(tipo.codigo);
            p.tipoSubprodutoListProvider().invalidate();
            co_return tipo;
        });
}
