#pragma once

#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class StateContainer;

// The quality form without widgets: the controlled dimensions of one product, free text. The
// request carries no record key: the backend finds the record by the product code. An empty
// text is sent as null. One save at a time.
class QualidadeEditor : public QObject {
    Q_OBJECT
public:
    struct SaveResult {
        enum class Kind { Invalid, Saved, Failed } kind = Kind::Invalid;
        std::optional<produtomodelo::ProdQualidade> qualidade; // as stored
        QString message;                                       // the failure notice's text
    };

    QualidadeEditor(StateContainer &container, QString produtoCodigo,
                    std::optional<produtomodelo::ProdQualidade> stored, QObject *parent = nullptr);

    [[nodiscard]] bool isEditing() const { return _stored.has_value(); }
    [[nodiscard]] const QString &produtoCodigo() const { return _produtoCodigo; }
    [[nodiscard]] bool isBusy() const { return _busy; }

    QString cotaControlada;

    // Sends the text. Saved: the product's quality reloads; Failed: "Erro ao salvar: " + the
    // failure.
    QCoro::Task<SaveResult> save();

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    StateContainer *_container;
    QString _produtoCodigo;
    std::optional<produtomodelo::ProdQualidade> _stored;
    bool _busy = false;
};
