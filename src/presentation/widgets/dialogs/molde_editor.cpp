/*
 * Holds the mould form as text and turns it into a ProdMolde when a save needs one. save()
 * validates first, then takes record() as a snapshot, sends it and invalidates the product's mould
 * before answering with what was sent. record() depends on that order, as it reports no parse
 * errors itself.
 */
#include "presentation/widgets/dialogs/molde_editor.h"

#include "core/helper/errors.h"
#include "core/helper/number_text.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"
#include "presentation/widgets/dialogs/record_field_rules.h"

#include <QPointer>

using namespace produtomodelo;

MoldeEditor::MoldeEditor(StateContainer &container, QString produtoCodigo,
                         std::optional<ProdMolde> stored, QObject *parent)
    : RecordEditor(container, parent), _produtoCodigo(std::move(produtoCodigo)),
      _stored(std::move(stored))
{
    if (_stored) {
        molde = formfield::wholeText(_stored->molde);
        tempInferior = _stored->tempInferior.value_or(QString());
        tempSuperior = _stored->tempSuperior.value_or(QString());
        qtdProdMolde = QString::number(_stored->qtdProdMolde);
    }
}

MoldeEditor::Errors MoldeEditor::validate() const
{
    Errors e;
    e.molde = formfield::wholeError(molde);
    const auto qtd = numtext::parseWhole(qtdProdMolde);
    // Empty and unreadable text get different messages: "" gives "Campo obrigatório", "abc" gives
    // kNumeroInvalido.
    if (qtd.empty) {
        e.qtdProdMolde = QStringLiteral("Campo obrigatório");
    } else if (!qtd.value) {
        e.qtdProdMolde = formfield::kNumeroInvalido;
    }
    return e;
}

ProdMolde MoldeEditor::record() const
{
    ProdMolde form;
    form.codigo = QString();
    form.idProduto = _produtoCodigo;
    form.molde = numtext::parseWhole(molde).value;
    form.tempInferior = formfield::textOrNull(tempInferior);
    form.tempSuperior = formfield::textOrNull(tempSuperior);
    // After a successful validate() the value is present, so the 1 applies just when record() is
    // called on an invalid form.
    form.qtdProdMolde = numtext::parseWhole(qtdProdMolde).value.value_or(1);
    if (!_stored) {
        return form;
    }
    // Takes the four listed members from the form; the empty codigo set above does not replace the
    // stored key.
    return _stored->copyWith(form, &ProdMolde::molde, &ProdMolde::tempInferior,
                             &ProdMolde::tempSuperior, &ProdMolde::qtdProdMolde);
}

QCoro::Task<MoldeEditor::SaveResult> MoldeEditor::save()
{
    if (!validate().ok()) {
        return notSent<ProdMolde>();
    }
    // record() is evaluated here, so typing during the request does not change what is sent or
    // answered.
    return sendRecord<ProdMolde>(
        [this, enviado = record(), codigo = _produtoCodigo,
         &p = providers()]() -> QCoro::Task<ProdMolde> {
            co_await p.produtoModeloRepositoryProvider().createOrUpdateMolde(enviado, this);
            // Reached once the request has succeeded; a failure thrown by the await skips it.
            p.invalidateMolde(codigo);
            co_return enviado;
        },
        QStringLiteral("Molde salvo com sucesso!"));
}
