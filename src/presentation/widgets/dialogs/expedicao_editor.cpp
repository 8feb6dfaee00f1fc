/*
 * Keeps the shipping form as text and converts it to a record only when one is needed. The
 * constructor turns the stored numbers into text, validate() checks that text, and record() parses
 * it and merges it into the stored record. save() runs them in that order and then invalidates the
 * product's shipping data so that it is loaded again.
 */
#include "presentation/widgets/dialogs/expedicao_editor.h"

#include "core/helper/errors.h"
#include "core/helper/number_text.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"
#include "presentation/widgets/dialogs/record_field_rules.h"

#include <QPointer>

using namespace produtomodelo;

ExpedicaoEditor::ExpedicaoEditor(StateContainer &container, QString produtoCodigo,
                                 std::optional<ProdExpedicao> stored, QObject *parent)
    : RecordEditor(container, parent), _produtoCodigo(std::move(produtoCodigo)),
      _stored(std::move(stored))
{
    if (_stored) {
        qtdPcCx = formfield::wholeText(_stored->qtdPcCx);
        tamCx = formfield::wholeText(_stored->tamCx);
        altura = formfield::decimalText(_stored->altura);
        largura = formfield::decimalText(_stored->largura);
        espessura = formfield::decimalText(_stored->espessura);
        pesoLiquido = _stored->pesoLiquido.value_or(QString());
    }
}

ExpedicaoEditor::Errors ExpedicaoEditor::validate() const
{
    Errors e;
    e.qtdPcCx = formfield::wholeError(qtdPcCx);
    e.tamCx = formfield::wholeError(tamCx);
    e.altura = formfield::decimalError(altura);
    e.largura = formfield::decimalError(largura);
    e.espessura = formfield::decimalError(espessura);
    return e;
}

// Takes only the parsed values and drops any parse failure, so validate() must have passed first;
// save() makes sure of that.
ProdExpedicao ExpedicaoEditor::record() const
{
    ProdExpedicao form;
    form.codigo = QString();
    form.idProduto = _produtoCodigo;
    form.qtdPcCx = numtext::parseWhole(qtdPcCx).value;
    form.tamCx = numtext::parseWhole(tamCx).value;
    form.altura = numtext::parseDecimal(altura).value;
    form.largura = numtext::parseDecimal(largura).value;
    form.espessura = numtext::parseDecimal(espessura).value;
    form.pesoLiquido = formfield::textOrNull(pesoLiquido);
    if (!_stored) {
        return form;
    }
    // Only the listed members come from `form`; the others, `codigo` and `idProduto` included,
    // keep their stored values. A field added to the form must be listed here too, or edits to it
    // would be lost on existing records.
    return _stored->copyWith(form, &ProdExpedicao::qtdPcCx, &ProdExpedicao::tamCx,
                             &ProdExpedicao::altura, &ProdExpedicao::largura,
                             &ProdExpedicao::espessura, &ProdExpedicao::pesoLiquido);
}

QCoro::Task<ExpedicaoEditor::SaveResult> ExpedicaoEditor::save()
{
    if (!validate().ok()) {
        return notSent<ProdExpedicao>();
    }
    // The record is built here and captured by value, so typing while the request runs changes
    // neither what is sent nor what is answered. Invalidation follows the awaited call, so it is
    // skipped when that call throws.
    return sendRecord<ProdExpedicao>([this, enviado = record(), codigo = _produtoCodigo,
                                      &p = providers()]() -> QCoro::Task<ProdExpedicao> {
        co_await p.produtoModeloRepositoryProvider().createOrUpdateExpedicao(enviado, this);
        p.invalidateExpedicao(codigo);
        co_return enviado;
    });
}
