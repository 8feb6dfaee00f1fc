#pragma once

#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class StateContainer;

// The new-subproduct-type form without widgets: the code (a whole number chosen by the user) and
// the description; validates and creates the type on the server.
class TipoSubprodutoEditor : public QObject {
    Q_OBJECT
public:
    struct Errors {
        std::optional<QString> codigo;
        std::optional<QString> descricao;
        [[nodiscard]] bool ok() const { return !codigo && !descricao; }
    };
    struct SaveResult {
        enum class Kind { Invalid, Created, Failed } kind = Kind::Invalid;
        std::optional<produtomodelo::TipoSubproduto> tipo; // as created
        QString message;                                   // the failure notice's text
    };

    explicit TipoSubprodutoEditor(StateContainer &container, QObject *parent = nullptr);

    QString codigo;
    QString descricao;

    [[nodiscard]] bool isBusy() const { return _busy; }
    // "Código é obrigatório", "Código deve ser um número" (also beyond 32 bits),
    // "Descrição é obrigatória".
    [[nodiscard]] Errors validate() const;
    // Validates, then sends {"codigo", "descricao"} (the description trimmed). On success the
    // list of subproduct types reloads.
    QCoro::Task<SaveResult> save();

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    StateContainer *_container;
    bool _busy = false;
};
