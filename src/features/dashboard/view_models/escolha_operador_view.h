#pragma once

#include "domain/models/production_records.h"
#include "features/dashboard/apontamentos/tap_frame.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;
class StateContainer;

// How one department is offered for the chosen OP: its cycle step and its progress decide
// whether it is mandatory, allowed, complete and how far along it is.
struct DepartamentoNoCiclo {
    Departamento departamento;
    bool obrigatorio = false;         // its cycle step is mandatory ("S")
    bool permitido = true;            // the server lets the operator log in it
    bool completo = false;            // produced reached the maximum
    std::optional<double> percentual; // produced ÷ maximum × 100, when there is a maximum > 0

    // The department's place in the cycle and its progress; without either it is allowed,
    // unmarked and without percentage.
    [[nodiscard]] static DepartamentoNoCiclo calcular(const Departamento &departamento,
                                                      const std::optional<CicloFluxo> &ciclo,
                                                      const QList<ProgressoDepto> &progresso);
    [[nodiscard]] QString tooltip() const;
    // The percentage written after the name (whole number + "%"), empty when none is shown.
    [[nodiscard]] QString marcaPercentual() const;
};

// The departments to offer: with a cycle of at least one step, only the cycle's departments,
// in ascending step order; otherwise all of them as the server sent them.
[[nodiscard]] QList<Departamento> departamentosDoCiclo(const QList<Departamento> &departamentos,
                                                       const std::optional<CicloFluxo> &ciclo);

// A department chip of the department dialog. Only an allowed department can be chosen.
class DepartamentoChip : public TapFrame {
    Q_OBJECT
public:
    explicit DepartamentoChip(DepartamentoNoCiclo info, QWidget *parent = nullptr);
    [[nodiscard]] const DepartamentoNoCiclo &info() const { return _info; }
    [[nodiscard]] QLabel *nome() const { return _nome; }

private:
    DepartamentoNoCiclo _info;
    QLabel *_nome;
};

// The third step of the logging flow: a summary of the chosen OP and the identified operator,
// and two dialogs one after the other (department, then machine). Choosing a machine sets both in
// the flow and starts the logging; the flow then moves to the logging screen, or its error shows
// here in a red notice.
class EscolhaOperadorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kErroMs = 5000;

    explicit EscolhaOperadorView(StateContainer &container, QWidget *parent = nullptr);

    // Department dialog, then machine dialog, then the start of the logging. Never throws.
    QCoro::Task<> _mostrarDialogoDeptoMaquina(Operador operador);
    [[nodiscard]] bool dialogosAbertos() const { return _dialogosAbertos; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _rebuild();
    void _depoisDoQuadro();

    StateContainer *_container;
    QVBoxLayout *_conteudo;
    bool _dialogosAbertos = false;
    bool _quadroPendente = false;
};
