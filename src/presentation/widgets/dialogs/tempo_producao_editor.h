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

// The new-production-time form without widgets: a machine from the server's list and the time,
// free text meant as "HH:MM:SS" (sent as typed; the server may refuse it). Watches the machine
// list while it lives.
//
// - Nothing can be saved until the machine list has loaded (and never when it failed): a time
//   needs a machine.
// - An empty time is sent as null.
// - One save at a time: a second call while one runs does nothing, so a double click creates
//   one record.
class TempoProducaoEditor : public RecordEditor {
    Q_OBJECT
public:
    struct Errors {
        std::optional<QString> maquina;
        [[nodiscard]] bool ok() const { return !maquina; }
    };
    using SaveResult = SaveOutcome<produtomodelo::ProdTempoProducao>;

    TempoProducaoEditor(StateContainer &container, QString produtoCodigo,
                        QObject *parent = nullptr);

    [[nodiscard]] const QString &produtoCodigo() const { return _produtoCodigo; }
    [[nodiscard]] const AsyncValue<QList<produtomodelo::Maquina>> &maquinas() const;
    // "Salvar" works: the machine list is there and no save runs.
    [[nodiscard]] bool canSave() const override { return maquinas().hasData() && !isBusy(); }

    // The form's fields.
    std::optional<int> maquina; // Maquina::codigo
    QString tempo;

    [[nodiscard]] Errors validate() const;
    // Validates and creates the record. Saved: "Tempo de produção adicionado!" and the product's
    // times reload; Failed: "Erro ao salvar: " + the failure (a refusal included).
    QCoro::Task<SaveResult> save();

Q_SIGNALS:
    void changed();

private:
    QString _produtoCodigo;
    Watch _maquinasWatch;
};
