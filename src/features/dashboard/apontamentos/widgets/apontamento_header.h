#pragma once

#include "domain/models/op_timer_state.h"
#include "domain/models/production_records.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/elided_label.h"

#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <optional>

class BlinkingStatusBadge;
class CronometroWidget;
class OpTimerNotifier;
class QLabel;
class QPushButton;
class StateContainer;

// What the order header shows. Every member is optional; an action left empty disables its
// button. Designated initialisers read well: {.op = op, .operador = operador, .onImagem = ...}.
struct ApontamentoHeaderInputs {
    std::optional<OrdemProducao> op{};
    std::optional<QString> nomeProduto{};
    std::optional<QString> codigoProduto{};
    std::optional<Departamento> departamento{};
    std::optional<Maquina> maquina{};
    std::optional<Operador> operador{};
    std::optional<ApontamentoProducao> apontamentoAtivo{};
    std::function<void()> onImagem{};
    std::function<void()> onDesenho{};
    std::function<void()> onInspecao{};
};

// The top card of the logging screen: the OP and product, the product code, the OP status badge
// ("PAUSADO" while the logging's timer is paused with time on it), the clock, the department,
// machine, operator and quantity, and the "Imagem", "Desenho" and "Inspeção" buttons.
//
// With an OP and an operator it watches the logging's timer (opTimerProvider, created when it
// does not exist yet) under the key codOp, codOperador, the active logging's idApProd and the
// machine's codMaq. setInputs() updates everything in place, so the screen can call it on every
// change of its sources without losing the card.
class ApontamentoHeader : public CardFrame {
    Q_OBJECT
public:
    explicit ApontamentoHeader(StateContainer &container, ApontamentoHeaderInputs inputs = {},
                               QWidget *parent = nullptr);
    ~ApontamentoHeader() override;

    void setInputs(ApontamentoHeaderInputs inputs);
    [[nodiscard]] const ApontamentoHeaderInputs &inputs() const { return _inputs; }

    // "OP " + codOp (or "-") + " - " + the product name, else the OP's descricao, else
    // "Carregando...".
    [[nodiscard]] static QString titulo(const ApontamentoHeaderInputs &inputs);
    // The timer key of the inputs; absent without an OP or an operator.
    [[nodiscard]] static std::optional<TimerIdentifier>
    timerKey(const ApontamentoHeaderInputs &inputs);
    // Paused for the status badge: a timer state that is not running with time on it.
    [[nodiscard]] static bool pausado(const std::optional<OpTimerState> &state);

    [[nodiscard]] QString titleText() const;
    // The status badge and the clock (hidden when they do not apply).
    [[nodiscard]] BlinkingStatusBadge *statusBadge() const { return _badge; }
    [[nodiscard]] CronometroWidget *cronometro() const { return _cronometro; }
    [[nodiscard]] const std::optional<OpTimerState> &timerState() const { return _timerState; }
    [[nodiscard]] QPushButton *imagemButton() const { return _imagem; }
    [[nodiscard]] QPushButton *desenhoButton() const { return _desenho; }
    [[nodiscard]] QPushButton *inspecaoButton() const { return _inspecao; }

private:
    QWidget *_buildDetailContainer(const QString &label, const QString &icon, const QColor &square,
                                   const QColor &iconColor, ElidedLabel **value);
    QPushButton *_buildActionButton(const QString &text, const QString &icon, bool primary);
    void watchTimer();
    void applyTimer();
    void apply();

    StateContainer &_container;
    ApontamentoHeaderInputs _inputs;
    std::optional<TimerIdentifier> _timerKey;
    QPointer<OpTimerNotifier> _timer;
    QMetaObject::Connection _timerConnection;
    std::optional<OpTimerState> _timerState;

    ElidedLabel *_titulo;
    QWidget *_codigoBadge;
    QLabel *_codigoText;
    BlinkingStatusBadge *_badge;
    CronometroWidget *_cronometro;
    ElidedLabel *_departamento = nullptr;
    ElidedLabel *_maquina = nullptr;
    ElidedLabel *_operador = nullptr;
    ElidedLabel *_qtdeProduzir = nullptr;
    QPushButton *_imagem;
    QPushButton *_desenho;
    QPushButton *_inspecao;
};
