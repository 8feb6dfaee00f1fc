#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/record_editor.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class StateContainer;

// The shipping form without widgets: pieces per box, box size, height, width, thickness and
// net weight of one product; validates and saves.
//
// - Every field may be empty (sent as null). Pieces per box and box size must otherwise be whole
//   numbers; height, width and thickness decimal numbers with the point as separator ("10.5";
//   "10,5" is refused). The net weight is text and is sent as typed ("4,8" included).
// - The fields start from the stored record, decimals in their text form (10 → "10.0").
// - Saving an edit sends the stored record with the form's fields replaced (its key, company and
//   anything else the form does not show are kept); a new record is sent with the key "".
// - One save at a time.
class ExpedicaoEditor : public RecordEditor {
    Q_OBJECT
public:
    struct Errors {
        std::optional<QString> qtdPcCx;
        std::optional<QString> tamCx;
        std::optional<QString> altura;
        std::optional<QString> largura;
        std::optional<QString> espessura;
        [[nodiscard]] bool ok() const
        {
            return !qtdPcCx && !tamCx && !altura && !largura && !espessura;
        }
    };
    using SaveResult = SaveOutcome<produtomodelo::ProdExpedicao>;

    ExpedicaoEditor(StateContainer &container, QString produtoCodigo,
                    std::optional<produtomodelo::ProdExpedicao> stored, QObject *parent = nullptr);

    [[nodiscard]] bool isEditing() const { return _stored.has_value(); }
    [[nodiscard]] const QString &produtoCodigo() const { return _produtoCodigo; }

    QString qtdPcCx;
    QString tamCx;
    QString altura;
    QString largura;
    QString espessura;
    QString pesoLiquido;

    [[nodiscard]] Errors validate() const;
    // The record a save sends now (the form must be valid).
    [[nodiscard]] produtomodelo::ProdExpedicao record() const;
    // Validates and sends the record. Saved: the product's shipping data reloads; Failed:
    // "Erro ao salvar: " + the failure.
    QCoro::Task<SaveResult> save();

private:
    QString _produtoCodigo;
    std::optional<produtomodelo::ProdExpedicao> _stored;
};
