#pragma once

#include "core/state/async_value.h"
#include "core/state/data_source.h"
#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class RecordWork;
class StateContainer;

// The production tab without widgets: the product's mould and its production times, and
// deleting a time. Watches both sources while it lives.
class ProducaoEditor : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool ok = false;
        QString message; // the notice's text
    };

    ProducaoEditor(StateContainer &container, QString produtoCodigo, QObject *parent = nullptr);

    [[nodiscard]] const QString &produtoCodigo() const { return _produtoCodigo; }
    [[nodiscard]] const AsyncValue<std::optional<produtomodelo::ProdMolde>> &molde() const;
    [[nodiscard]] const AsyncValue<QList<produtomodelo::ProdTempoProducao>> &tempos() const;

    // The confirmation text, naming the machine by its code.
    [[nodiscard]] static QString textoConfirmacao(const produtomodelo::ProdTempoProducao &tempo);
    // The card's second line: "Tempo: " + the time as stored, or "Tempo: Não definido".
    [[nodiscard]] static QString textoTempo(const produtomodelo::ProdTempoProducao &tempo);

    // Deletes a time: "Tempo de produção excluído!", or "Erro ao excluir: " + the failure (a
    // refusal included). The times reload afterwards either way. The time is busy
    // ("Excluindo...") until the call and the reload have returned; a delete of a busy time
    // does nothing.
    QCoro::Task<Outcome> remove(produtomodelo::ProdTempoProducao tempo);
    // The times with a delete running, by key.
    [[nodiscard]] RecordWork *work() const { return _work; }

Q_SIGNALS:
    void changed();

private:
    StateContainer *_container;
    QString _produtoCodigo;
    Watch _moldeWatch;
    Watch _temposWatch;
    RecordWork *_work;
};
