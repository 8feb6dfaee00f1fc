#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/record_editor.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class StateContainer;

// The mould form without widgets: mould number, lower and upper temperature (free text) and the
// pieces per mould cycle of one product; validates and saves.
//
// - A new mould starts with "1" pieces per cycle; an edited one with its stored values.
// - "Molde" may be empty (sent as null); anything else must be a whole number. The pieces per
//   cycle are required and a whole number.
// - Saving an edit sends the stored record with the form's fields replaced (its key, company
//   and anything else the form does not show are kept); a new mould is sent with the key "".
// - One save at a time: a second call while one runs does nothing.
class MoldeEditor : public RecordEditor {
    Q_OBJECT
public:
    struct Errors {
        std::optional<QString> molde;
        std::optional<QString> qtdProdMolde;
        [[nodiscard]] bool ok() const { return !molde && !qtdProdMolde; }
    };
    using SaveResult = SaveOutcome<produtomodelo::ProdMolde>;

    MoldeEditor(StateContainer &container, QString produtoCodigo,
                std::optional<produtomodelo::ProdMolde> stored, QObject *parent = nullptr);

    [[nodiscard]] bool isEditing() const { return _stored.has_value(); }
    [[nodiscard]] const QString &produtoCodigo() const { return _produtoCodigo; }

    // The form's fields (the dialog binds its widgets to them).
    QString molde;
    QString tempInferior;
    QString tempSuperior;
    QString qtdProdMolde = QStringLiteral("1");

    [[nodiscard]] Errors validate() const;
    // The record a save sends now (the form must be valid).
    [[nodiscard]] produtomodelo::ProdMolde record() const;
    // Validates and sends the record. Saved: "Molde salvo com sucesso!" and the product's mould
    // reloads; Failed: "Erro ao salvar: " + the failure.
    QCoro::Task<SaveResult> save();

private:
    QString _produtoCodigo;
    std::optional<produtomodelo::ProdMolde> _stored;
};
