#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/record_editor.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class StateContainer;

// The quality form without widgets: the controlled dimensions of one product, free text. The
// request carries no record key: the backend finds the record by the product code. An empty
// text is sent as null. One save at a time.
class QualidadeEditor : public RecordEditor {
    Q_OBJECT
public:
    using SaveResult = SaveOutcome<produtomodelo::ProdQualidade>;

    QualidadeEditor(StateContainer &container, QString produtoCodigo,
                    std::optional<produtomodelo::ProdQualidade> stored, QObject *parent = nullptr);

    [[nodiscard]] bool isEditing() const { return _stored.has_value(); }
    [[nodiscard]] const QString &produtoCodigo() const { return _produtoCodigo; }

    QString cotaControlada;

    // Sends the text. Saved: the product's quality reloads; Failed: "Erro ao salvar: " + the
    // failure.
    QCoro::Task<SaveResult> save();

private:
    QString _produtoCodigo;
    std::optional<produtomodelo::ProdQualidade> _stored;
};
