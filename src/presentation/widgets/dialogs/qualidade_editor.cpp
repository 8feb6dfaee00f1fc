/*
 * Holds the quality text of one product and saves it. The constructor fills the text from the
 * stored record, if there is one; save() turns it into a nullable value and passes
 * RecordEditor::sendRecord a lambda that sends it and builds the record handed back.
 */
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
    : RecordEditor(container, parent), _produtoCodigo(std::move(produtoCodigo)),
      _stored(std::move(stored))
{
    if (_stored) {
        cotaControlada = _stored->cotaControlada.value_or(QString());
    }
}

QCoro::Task<QualidadeEditor::SaveResult> QualidadeEditor::save()
{
    // Text, product code and stored record are captured by value when save() is called, so typing
    // during the request changes neither what is sent nor what is returned.
    return sendRecord<ProdQualidade>([this, cota = formfield::textOrNull(cotaControlada),
                                      codigo = _produtoCodigo,
                                      salva = _stored.value_or(ProdQualidade{}),
                                      &p = providers()]() mutable -> QCoro::Task<ProdQualidade> {
        const std::optional<QString> chave =
            co_await p.produtoModeloRepositoryProvider().createOrUpdateQualidade(cota, codigo,
                                                                                 this);
        // A key in the answer wins; without one the stored record keeps its own.
        salva.codigo = chave.value_or(salva.codigo);
        salva.idProduto = codigo;
        salva.cotaControlada = cota;
        // Comes after the co_await, so a request that throws reloads nothing.
        p.invalidateQualidade(codigo);
        co_return salva;
    });
}
