#pragma once

#include "core/state/data_source.h"
#include "domain/models/op_timer_state.h"
#include "domain/models/production_records.h"
#include "features/dashboard/apontamentos/tap_frame.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <chrono>
#include <optional>

class ColorProgressBar;
class IconLabel;
class OpTimerNotifier;
class QLabel;
class QVBoxLayout;
class StateContainer;

// One running logging of the operator: its timer's clock and state, the OP, department and
// machine, the production against the OP's quantity and when it began. Reading the timer of its
// OP and machine creates that timer (with its WebSocket) when it does not exist yet; the timer
// goes on after the screen is left.
class ActiveApontamentoItem : public TapFrame {
    Q_OBJECT
public:
    ActiveApontamentoItem(StateContainer &container, ApontamentoProducao apontamento,
                          QWidget *parent = nullptr);

    [[nodiscard]] const ApontamentoProducao &apontamento() const { return _apontamento; }
    // Paused: the timer has a pause reason, or it stands with time counted.
    [[nodiscard]] bool isPausado() const;

    // "HH:MM:SS", each part at least two digits (hours may have more).
    [[nodiscard]] static QString formatarTempo(std::chrono::seconds elapsed);
    // The start as "dd/MM HH:mm", copied part by part from the date "YYYY-MM-DD" and the time
    // "HH:MM[:SS]"; only "dd/MM" without a usable time; "-" without a date; the date text as it
    // is when it does not have three parts.
    [[nodiscard]] static QString formatarInicio(const std::optional<QString> &dtIniProd,
                                                const std::optional<QString> &hrIniProd);
    // The production bar: green from 100 %, blue from 75 %, orange from 50 %, red below.
    [[nodiscard]] static QColor corProgresso(double percentual);

private:
    void _atualizarTimer();
    void _atualizarNomes();
    void _atualizarProducao();
    void _atualizarNomeAcessivel();

    StateContainer *_container;
    ApontamentoProducao _apontamento;
    OpTimerNotifier *_timer;
    Watch _departamentos;
    Watch _maquinas;
    Watch _ops;

    QWidget *_badgeFrame;
    IconLabel *_iconeBadge;
    QLabel *_badge;
    QWidget *_relogio;
    IconLabel *_iconeRelogio;
    QLabel *_tempo;
    QLabel *_motivo;
    QLabel *_departamento;
    QLabel *_maquina;
    QLabel *_producao;
    ColorProgressBar *_barra;
};

// The running loggings of one operator, in the server's order, in an orange card; each can be
// continued with one tap. Shows nothing while loading, when there are none, or on a failure.
class ActiveApontamentosCard : public QFrame {
    Q_OBJECT
public:
    ActiveApontamentosCard(StateContainer &container, int codOperador, QWidget *parent = nullptr);

    [[nodiscard]] int codOperador() const { return _codOperador; }
    [[nodiscard]] QList<ActiveApontamentoItem *> itens() const;

    // Finds the logging's OP, department, machine and operator on the server, one request after
    // the other (while the server is away: as this terminal remembers them), and jumps the flow
    // to its logging screen. Never throws: a failure ends in a red notice and leaves the flow as
    // it was. One at a time; applied only while the card is shown and the flow is still at the
    // identification.
    QCoro::Task<> _continuarApontamento(ApontamentoProducao apontamento);

Q_SIGNALS:
    // A "continuar" failed: the badge field takes the keyboard back.
    void continuarFalhou();

private:
    void _rebuild();

    StateContainer *_container;
    int _codOperador;
    Watch _watch;
    QVBoxLayout *_lista;
    QString _ultimoErro;
    bool _continuando = false;
};
