#pragma once

#include "core/state/async_value.h"
#include "core/state/data_source.h"
#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/record_editor.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class StateContainer;

// The complement form without widgets: the warehouse and the four codes (material type, cycle,
// subproduct type, colour) with the lists they are chosen from; saves.
//
// - The fields start from the stored record (a code the list lacks stays chosen as it is).
// - An edit sends the stored record with only the form's fields replaced, so `idEmpresa` goes
//   back as it was, and the product picture (`prodImagem`) as the record links it at the time
//   of the save (an upload may have linked another since the dialog opened); a new record
//   sends them as null and an empty `codigo`.
// - "Depósito" left empty is sent as null; blanks are sent as typed.
class ComplementosFormEditor : public RecordEditor {
    Q_OBJECT
public:
    using SaveResult = SaveOutcome<produtomodelo::ProdItemComplemento>;

    ComplementosFormEditor(StateContainer &container, QString produtoCodigo,
                           std::optional<produtomodelo::ProdItemComplemento> stored,
                           QObject *parent = nullptr);

    [[nodiscard]] bool isEditing() const { return _stored.has_value(); }
    [[nodiscard]] const QString &produtoCodigo() const { return _produtoCodigo; }

    // The form's fields (the dialog binds its widgets to them).
    QString deposito;
    std::optional<int> tipoMaterial;
    std::optional<int> idCiclo;
    std::optional<int> tipoSubproduto;
    std::optional<int> idCor;

    [[nodiscard]] const AsyncValue<QList<produtomodelo::TipoSubproduto>> &tiposSubproduto() const;
    [[nodiscard]] const AsyncValue<QList<produtomodelo::TipoMaterial>> &tiposMaterial() const;
    [[nodiscard]] const AsyncValue<QList<produtomodelo::Ciclo>> &ciclos() const;
    [[nodiscard]] const AsyncValue<QList<produtomodelo::Cor>> &cores() const;

    // What a save sends now.
    [[nodiscard]] produtomodelo::ProdItemComplemento record() const;
    QCoro::Task<SaveResult> save();

Q_SIGNALS:
    void changed();

private:
    QString _produtoCodigo;
    std::optional<produtomodelo::ProdItemComplemento> _stored;
    Watch _tiposSubprodutoWatch;
    Watch _tiposMaterialWatch;
    Watch _ciclosWatch;
    Watch _coresWatch;
};
