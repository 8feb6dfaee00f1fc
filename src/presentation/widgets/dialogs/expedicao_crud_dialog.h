#pragma once

#include "core/widgets/overlay_dialog.h"
#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class ExpedicaoEditor;
class QPushButton;
class StateContainer;
namespace pform {
class BusyButton;
class TextInput;
} // namespace pform

// "Cadastrar Expedição" / "Editar Expedição": the packing and dimensions of a product. Answers
// the record as sent, or nothing when closed otherwise. A number field holding something that
// is not a number shows "Digite um número válido" and nothing is sent. While a save runs
// "Salvar" shows a spinner and is disabled; a refused save keeps the dialog open and shows the
// red notice "Erro ao salvar: " + the failure.
class ExpedicaoCrudDialog : public QWidget {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<produtomodelo::ProdExpedicao>>
    ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
        std::optional<produtomodelo::ProdExpedicao> expedicao);
    static ExpedicaoCrudDialog *open(QWidget *anchor, StateContainer &container,
                                     QString produtoCodigo,
                                     std::optional<produtomodelo::ProdExpedicao> expedicao);
    QCoro::Task<std::optional<produtomodelo::ProdExpedicao>> result();

    [[nodiscard]] OverlayDialog *host() const { return _host; }
    [[nodiscard]] ExpedicaoEditor *editor() const { return _editor; }
    [[nodiscard]] pform::TextInput *qtdPcCxField() const { return _qtdPcCx; }
    [[nodiscard]] pform::TextInput *tamCxField() const { return _tamCx; }
    [[nodiscard]] pform::TextInput *alturaField() const { return _altura; }
    [[nodiscard]] pform::TextInput *larguraField() const { return _largura; }
    [[nodiscard]] pform::TextInput *espessuraField() const { return _espessura; }
    [[nodiscard]] pform::TextInput *pesoLiquidoField() const { return _pesoLiquido; }
    [[nodiscard]] pform::BusyButton *saveButton() const { return _save; }
    [[nodiscard]] QPushButton *cancelButton() const { return _cancel; }

    QCoro::Task<> _handleSave();

private:
    ExpedicaoCrudDialog(StateContainer &container, OverlayDialog *host, QString produtoCodigo,
                        std::optional<produtomodelo::ProdExpedicao> expedicao);
    void _showErrors();

    StateContainer *_container;
    QPointer<OverlayDialog> _host;
    ExpedicaoEditor *_editor;
    pform::TextInput *_qtdPcCx;
    pform::TextInput *_tamCx;
    pform::TextInput *_altura;
    pform::TextInput *_largura;
    pform::TextInput *_espessura;
    pform::TextInput *_pesoLiquido;
    pform::BusyButton *_save;
    QPushButton *_cancel;
    bool _tentou = false;
};
