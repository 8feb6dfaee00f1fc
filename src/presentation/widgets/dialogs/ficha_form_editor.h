#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/record_editor.h"
#include "presentation/widgets/record_work.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class StateContainer;

// The technical sheet form without widgets: code, revision, date and actions; validates and
// saves.
//
// - Texts are sent as typed, each null when empty; the date is not checked.
// - "Número da Revisão" must be a whole number when filled: "Digite um número válido".
// - An edit sends the stored sheet with only the form's fields replaced, so `idEmpresa` goes
//   back as it was, and the drawing (`imagem`) as the sheet links it at the time of the save;
//   a new sheet sends them as null.
// - A refused create or update is a failure: "Erro ao salvar: Exception: …".
class FichaFormEditor : public RecordEditor {
    Q_OBJECT
public:
    using SaveResult = SaveOutcome<produtomodelo::ProdFichaProduto>;

    FichaFormEditor(StateContainer &container, QString produtoCodigo,
                    std::optional<produtomodelo::ProdFichaProduto> stored,
                    QObject *parent = nullptr);

    [[nodiscard]] bool isEditing() const { return _stored.has_value(); }
    [[nodiscard]] const QString &produtoCodigo() const { return _produtoCodigo; }

    QString codigoFicha;
    QString nrRevisao;
    QString data;
    QString acoes;

    // A picked date as the field shows it: "YYYY-MM-DD".
    static QString dateText(QDate date);
    // The revision field's error, if any.
    [[nodiscard]] std::optional<QString> nrRevisaoError() const;
    // What a save sends now (valid form only).
    [[nodiscard]] produtomodelo::ProdFichaProduto record() const;
    QCoro::Task<SaveResult> save();

    // Deletes a sheet (its drawing stays in the file store): "Ficha técnica excluída!", or
    // "Erro ao excluir: " + the failure, a refusal included. The sheets reload either way.
    struct DeleteResult {
        bool ok = false;
        QString message;
    };
    // The sheet is busy in `work` ("Excluindo...") until the call and the reload have returned;
    // a delete of a busy sheet does nothing (no message).
    static QCoro::Task<DeleteResult> remove(StateContainer *container, QString produtoCodigo,
                                            QString codigo, QPointer<QObject> scope,
                                            QPointer<RecordWork> work = {});
    // The confirmation text, naming the sheet by its code (or its key).
    static QString textoConfirmacao(const produtomodelo::ProdFichaProduto &ficha);

Q_SIGNALS:
    void changed();

private:
    QString _produtoCodigo;
    std::optional<produtomodelo::ProdFichaProduto> _stored;
};
