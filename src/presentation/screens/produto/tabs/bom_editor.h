#pragma once

#include "core/state/async_value.h"
#include "core/state/data_source.h"
#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class RecordWork;
class StateContainer;

// The BOM tab without widgets: the product's BOM lines and the unit list it shows them with,
// and deleting a line. Watches both sources while it lives.
class BomEditor : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool ok = false;
        QString message; // the notice's text
    };

    BomEditor(StateContainer &container, QString produtoCodigo, QObject *parent = nullptr);

    [[nodiscard]] const QString &produtoCodigo() const { return _produtoCodigo; }
    [[nodiscard]] const AsyncValue<QList<produtomodelo::ProdProdutoBom>> &bom() const;
    [[nodiscard]] const AsyncValue<QList<produtomodelo::UnidadeMedida>> &unidades() const;

    // The unit's abbreviation for a line: "..." while the list loads, "Erro" when it failed,
    // "N/A" when no unit has that code.
    [[nodiscard]] QString siglaUnidade(int idUnidadeMed) const;
    // The confirmation text, naming the component by its description (or its code).
    [[nodiscard]] static QString textoConfirmacao(const produtomodelo::ProdProdutoBom &linha);

    // Deletes a line: "Componente excluído com sucesso!", or "Erro ao excluir: " + the failure
    // (a refusal included). The BOM reloads after a delete. The line is busy ("Excluindo...")
    // until the call and the reload have returned; a delete of a busy line does nothing.
    QCoro::Task<Outcome> remove(produtomodelo::ProdProdutoBom linha);
    // The lines with a delete running, by component code.
    [[nodiscard]] RecordWork *work() const { return _work; }
    [[nodiscard]] bool isBusy(const produtomodelo::ProdProdutoBom &linha) const;
    // A line was saved in the dialog: the BOM reloads.
    void reload();

Q_SIGNALS:
    void changed();

private:
    StateContainer *_container;
    QString _produtoCodigo;
    Watch _bomWatch;
    Watch _unidadesWatch;
    RecordWork *_work;
};
