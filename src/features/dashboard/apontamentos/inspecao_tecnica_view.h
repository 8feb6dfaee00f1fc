#pragma once

#include "core/state/data_source.h"
#include "domain/models/inspection_records.h"

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <optional>

class FormTextArea;
class FormTextField;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class StateContainer;

// The technical-inspection page: the quantity inspected, the measured length, width and
// thickness with a verdict each, and observations, next to the product's technical drawing and
// below its data sheet. It is pushed over the logging screen as a page of its own inside the
// window (it covers the whole window until it closes), and closes itself by its back arrow or
// after a successful registration. While it is the top page the keyboard stays inside it (Tab
// wraps around its fields), as inside the in-window dialogs: nothing typed reaches the covered
// screen.
class InspecaoTecnicaView : public QWidget {
    Q_OBJECT
public:
    struct Args {
        int codOp = 0;
        int codDepto = 0;
        QString nomeOperador;
        int codOperador = 0; // the identified operator, whose pending writes the inspection joins
    };

    // Pushes the page over the window of `anchor`.
    static InspecaoTecnicaView *open(QWidget *anchor, StateContainer &container, Args args);
    // The pages open in the window of `anchor`, bottom to top.
    static QList<InspecaoTecnicaView *> openPages(QWidget *anchor);

    InspecaoTecnicaView(StateContainer &container, Args args, QWidget *parent = nullptr);
    ~InspecaoTecnicaView() override;

    [[nodiscard]] const Args &args() const { return _args; }
    // Closes the page (the back arrow): what was entered is discarded.
    void fechar();

    // The register button's handler.
    QCoro::Task<> _registrarInspecao();
    // The inspection of the form as it would be sent, or nothing when the quantity is invalid
    // (its message then shows under the field).
    [[nodiscard]] std::optional<RegistrarInspecaoTecnicaInput> _montarInput();

    void setDesenhoVisivel(bool visivel);
    [[nodiscard]] bool desenhoVisivel() const { return _desenhoVisivel; }

    // A measurement's expected value: the decimal text form (shortest fixed-point, whole values
    // with ".0", never an exponent).
    [[nodiscard]] static QString formatarEsperado(double value);
    // A measurement as typed: a decimal number with a point, or nothing.
    [[nodiscard]] static std::optional<double> lerMedida(const QString &text);

    [[nodiscard]] FormTextField *quantidadeField() const { return _quantidade; }
    [[nodiscard]] FormTextField *medidaField(int i) const { return _medidas[i]; }
    [[nodiscard]] QComboBox *statusCombo(int i) const { return _status[i]; }
    [[nodiscard]] FormTextArea *observacoesField() const { return _observacoes; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuild();
    QWidget *_buildFormulario(const ProdutoInspecao &produto);
    QWidget *_buildMedicaoRow(int i, const QString &label, const std::optional<double> &esperado);
    QWidget *_buildPDFViewer(const QString &fileName);
    void _rebuildDesenho();
    void _mostrarEsperados(const ProdutoInspecao &produto);
    void _cobrirJanela();
    // Whether an event for `watched` (outside this page, in its window) must be kept from it.
    [[nodiscard]] bool _foraDaPagina(QObject *watched) const;
    // Focuses the first (or last) field of the page that takes Tab focus.
    void _focarDentro(bool ultimo);

    StateContainer *_container;
    Args _args;
    Watch _produtoWatch;
    bool _desenhoVisivel = false;

    QLabel *_subtitulo;
    QVBoxLayout *_body;
    QWidget *_conteudo = nullptr;   // the current body (by the product's state)
    QHBoxLayout *_row = nullptr;    // form and drawing, when a product is shown
    QWidget *_formColumn = nullptr;
    QWidget *_desenhoColumn = nullptr;
    std::optional<ProdutoInspecao> _produtoMostrado;
    std::optional<std::optional<QString>> _desenhoMostrado; // the file the drawing column shows
    int _estadoMostrado = -1;       // 0 loading, 1 error, 2 none, 3 product

    FormTextField *_quantidade = nullptr;
    FormTextField *_medidas[3] = {nullptr, nullptr, nullptr};
    QComboBox *_status[3] = {nullptr, nullptr, nullptr};
    FormTextArea *_observacoes = nullptr;
};
