#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/record_editor.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class StateContainer;

// The new-subproduct-type form without widgets: the code (a whole number chosen by the user) and
// the description; validates and creates the type on the server.
class TipoSubprodutoEditor : public RecordEditor {
    Q_OBJECT
public:
    struct Errors {
        std::optional<QString> codigo;
        std::optional<QString> descricao;
        [[nodiscard]] bool ok() const { return !codigo && !descricao; }
    };
    using SaveResult = SaveOutcome<produtomodelo::TipoSubproduto>;

    explicit TipoSubprodutoEditor(StateContainer &container, QObject *parent = nullptr);

    QString codigo;
    QString descricao;

    // "Código é obrigatório", "Código deve ser um número" (also beyond 32 bits),
    // "Descrição é obrigatória".
    [[nodiscard]] Errors validate() const;
    // Validates, then sends {"codigo", "descricao"} (the description trimmed). On success the
    // list of subproduct types reloads.
    QCoro::Task<SaveResult> save();

private:
};
