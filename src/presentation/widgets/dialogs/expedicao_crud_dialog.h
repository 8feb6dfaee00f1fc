#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/produto_dialog_shell.h"

#include <QCoro/QCoroTask>
#include <optional>

class ExpedicaoEditor;
class StateContainer;
namespace pform {
class TextInput;
} // namespace pform

// "Cadastrar Expedição" / "Editar Expedição": the packing and dimensions of a product. Answers
// the record as sent, or nothing when closed otherwise. A number field holding something that
// is not a number shows "Digite um número válido" and nothing is sent. While a save runs
// "Salvar" shows a spinner and is disabled; a refused save keeps the dialog open and shows the
// red notice "Erro ao salvar: " + the failure.
class ExpedicaoCrudDialog : public ProdutoDialogShell {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<produtomodelo::ProdExpedicao>>
    ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
        std::optional<produtomodelo::ProdExpedicao> expedicao);
    static ExpedicaoCrudDialog *open(QWidget *anchor, StateContainer &container,
                                     QString produtoCodigo,
                                     std::optional<produtomodelo::ProdExpedicao> expedicao);
    QCoro::Task<std::optional<produtomodelo::ProdExpedicao>> result()
    {
        return resultOf<produtomodelo::ProdExpedicao>();
    }

    [[nodiscard]] ExpedicaoEditor *editor() const { return _editor; }
    [[nodiscard]] pform::TextInput *qtdPcCxField() const { return _qtdPcCx; }
    [[nodiscard]] pform::TextInput *tamCxField() const { return _tamCx; }
    [[nodiscard]] pform::TextInput *alturaField() const { return _altura; }
    [[nodiscard]] pform::TextInput *larguraField() const { return _largura; }
    [[nodiscard]] pform::TextInput *espessuraField() const { return _espessura; }
    [[nodiscard]] pform::TextInput *pesoLiquidoField() const { return _pesoLiquido; }

    QCoro::Task<> _handleSave() override;

private:
    ExpedicaoCrudDialog(StateContainer &container, OverlayDialog *host, QString produtoCodigo,
                        std::optional<produtomodelo::ProdExpedicao> expedicao);
    void _showErrors();

    StateContainer *_container;
    ExpedicaoEditor *_editor;
    pform::TextInput *_qtdPcCx;
    pform::TextInput *_tamCx;
    pform::TextInput *_altura;
    pform::TextInput *_largura;
    pform::TextInput *_espessura;
    pform::TextInput *_pesoLiquido;
    bool _tentou = false;
};
