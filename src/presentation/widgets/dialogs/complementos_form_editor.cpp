/*
 * Keeps the values of the complemento form, gives access to its four lookup lists and saves the
 * record. The constructor copies a stored record into the fields and then watches the lists,
 * forwarding list updates and busy changes as changed(). save() takes a snapshot of the fields
 * through record() and passes it to sendRecord().
 */
#include "presentation/widgets/dialogs/complementos_form_editor.h"

#include "core/helper/errors.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"
#include "presentation/widgets/dialogs/record_field_rules.h"
#include "presentation/widgets/pdf_attachment_section.h"

#include <QPointer>

using namespace produtomodelo;

ComplementosFormEditor::ComplementosFormEditor(StateContainer &container, QString produtoCodigo,
                                               std::optional<ProdItemComplemento> stored,
                                               QObject *parent)
    : RecordEditor(container, parent), _produtoCodigo(std::move(produtoCodigo)),
      _stored(std::move(stored))
{
    connect(this, &RecordEditor::busyChanged, this, &ComplementosFormEditor::changed);
    // The stored codes are taken at once, without waiting for the lists or checking that they
    // contain them. Without a stored record the fields keep their initial values.
    if (_stored) {
        deposito = _stored->deposito.value_or(QString());
        tipoMaterial = _stored->tipoMaterial;
        idCiclo = _stored->idCiclo;
        tipoSubproduto = _stored->tipoSubproduto;
        idCor = _stored->idCor;
    }
    auto &p = providers();
    // The watches only announce a change; listeners then read the current state through the
    // getters below.
    const auto emitChanged = [this] { Q_EMIT changed(); };
    _tiposSubprodutoWatch = p.tipoSubprodutoListProvider().watch(this, emitChanged);
    _tiposMaterialWatch = p.tipoMaterialListProvider().watch(this, emitChanged);
    _ciclosWatch = p.ciclosListProvider().watch(this, emitChanged);
    _coresWatch = p.coresListProvider().watch(this, emitChanged);
}

const AsyncValue<QList<TipoSubproduto>> &ComplementosFormEditor::tiposSubproduto() const
{
    return providers().tipoSubprodutoListProvider().peek();
}

const AsyncValue<QList<TipoMaterial>> &ComplementosFormEditor::tiposMaterial() const
{
    return providers().tipoMaterialListProvider().peek();
}

const AsyncValue<QList<Ciclo>> &ComplementosFormEditor::ciclos() const
{
    return providers().ciclosListProvider().peek();
}

const AsyncValue<QList<Cor>> &ComplementosFormEditor::cores() const
{
    return providers().coresListProvider().peek();
}

ProdItemComplemento ComplementosFormEditor::record() const
{
    ProdItemComplemento form;
    form.codigo = _stored ? _stored->codigo : QString();
    form.idProduto = _produtoCodigo;
    form.deposito = formfield::textOrNull(deposito);
    form.tipoMaterial = tipoMaterial;
    form.idCiclo = idCiclo;
    form.tipoSubproduto = tipoSubproduto;
    form.idCor = idCor;
    if (!_stored) {
        return form;
    }
    // Members not listed, such as codigo, keep their stored values. A new form field must be added
    // here as well as to form, or an edit would not save it.
    ProdItemComplemento out =
        _stored->copyWith(form, &ProdItemComplemento::idProduto, &ProdItemComplemento::deposito,
                          &ProdItemComplemento::tipoMaterial, &ProdItemComplemento::idCiclo,
                          &ProdItemComplemento::tipoSubproduto, &ProdItemComplemento::idCor);
    // The picture the record links now, not the one it linked when the dialog opened.
    if (const auto atual =
            pdfanexo::currentFileName(container(), pdfanexo::Alvo::Complemento, _produtoCodigo)) {
        // When currentFileName() has no answer, the stored prodImagem stays.
        out.prodImagem = *atual;
    }
    return out;
}

QCoro::Task<ComplementosFormEditor::SaveResult> ComplementosFormEditor::save()
{
    // record() is evaluated when the lambda is created, so typing during the request changes
    // neither what is sent nor what is answered.
    return sendRecord<ProdItemComplemento>(
        [this, complemento = record()]() -> QCoro::Task<ProdItemComplemento> {
            // An exception here skips the return, so the record is answered only once the call has
            // completed.
            co_await repository().createOrUpdateComplemento(complemento, this);
            co_return complemento;
        });
}
