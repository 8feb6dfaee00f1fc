/*
 * Collects a machine and a time for one product and creates the record. Changes of the machine
 * list and of the busy flag are both passed on as changed(), which tells the form to read
 * maquinas(), isBusy() and canSave() again. save() checks, copies the fields into a record and
 * leaves the sending to sendRecord().
 */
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
    : RecordEditor(container, parent), _produtoCodigo(std::move(produtoCodigo))
{
    connect(this, &RecordEditor::busyChanged, this, &TempoProducaoEditor::changed);
    _maquinasWatch = providers().maquinasListProvider().watch(this, [this] { Q_EMIT changed(); });
}

const AsyncValue<QList<Maquina>> &TempoProducaoEditor::maquinas() const
{
    return providers().maquinasListProvider().peek();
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
    // canSave() also covers a running save, so a second call ends here as Invalid. validate()
    // guarantees that the machine dereferenced below is set.
    if (!canSave() || !validate().ok()) {
        return notSent<ProdTempoProducao>();
    }
    ProdTempoProducao novo;
    novo.idMaquina = *maquina;
    novo.tempo = formfield::textOrNull(tempo);
    novo.idProduto = _produtoCodigo;
    // The record is captured as a copy, so edits made during the request don't reach it.
    return sendRecord<ProdTempoProducao>(
        [this, novo, codigo = _produtoCodigo,
         &p = providers()]() mutable -> QCoro::Task<ProdTempoProducao> {
            const std::optional<QString> chave =
                co_await p.produtoModeloRepositoryProvider().createTempoProducao(
                    novo.idMaquina, codigo, novo.tempo, this);
            // Without a key in the answer the record goes back with an empty one.
            novo.codigo = chave.value_or(QString());
            p.invalidateTempos(codigo);
            co_return novo;
        },
        QStringLiteral("Tempo de produção adicionado!"));
}
