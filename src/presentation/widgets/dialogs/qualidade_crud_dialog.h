#pragma once

#include "core/widgets/overlay_dialog.h"
#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;
class QualidadeEditor;
class StateContainer;
namespace pform {
class BusyButton;
class TextInput;
} // namespace pform

// "Cadastrar Qualidade" / "Editar Qualidade": the controlled dimensions of a product. Answers
// the record as stored, or nothing when closed otherwise. While a save runs "Salvar" shows a
// spinner and is disabled; a refused save keeps the dialog open and shows the red notice
// "Erro ao salvar: " + the failure.
class QualidadeCrudDialog : public QWidget {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<produtomodelo::ProdQualidade>>
    ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
        std::optional<produtomodelo::ProdQualidade> qualidade);
    static QualidadeCrudDialog *open(QWidget *anchor, StateContainer &container,
                                     QString produtoCodigo,
                                     std::optional<produtomodelo::ProdQualidade> qualidade);
    QCoro::Task<std::optional<produtomodelo::ProdQualidade>> result();

    [[nodiscard]] OverlayDialog *host() const { return _host; }
    [[nodiscard]] QualidadeEditor *editor() const { return _editor; }
    [[nodiscard]] pform::TextInput *cotaField() const { return _cota; }
    [[nodiscard]] pform::BusyButton *saveButton() const { return _save; }
    [[nodiscard]] QPushButton *cancelButton() const { return _cancel; }

    QCoro::Task<> _handleSave();

private:
    QualidadeCrudDialog(StateContainer &container, OverlayDialog *host, QString produtoCodigo,
                        std::optional<produtomodelo::ProdQualidade> qualidade);

    StateContainer *_container;
    QPointer<OverlayDialog> _host;
    QualidadeEditor *_editor;
    pform::TextInput *_cota;
    pform::BusyButton *_save;
    QPushButton *_cancel;
};
