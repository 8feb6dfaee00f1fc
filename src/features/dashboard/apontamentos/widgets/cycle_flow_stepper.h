#pragma once

#include "domain/models/production_records.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;

// One department of the cycle flow: a circle in the state's colour with its icon, the name, the
// count, a small bar when the department has a maximum, and a "Bloqueado" or "Final" tag. It reacts
// to clicks (and Space/Enter when focused) only when it was given an action; screen readers see a
// push button, disabled without an action.
class StepItem : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool tapEnabled READ hasAction)
public:
    enum class Estado { Bloqueado, Completo, Atual, NaoIniciado, EmAndamento };

    StepItem(const ProgressoDepto &depto, bool isCurrent, bool isComplete, bool podeApontar,
             std::function<void()> action = {}, QWidget *parent = nullptr);

    // The first matching state: blocked, complete, current, nothing logged yet, in progress.
    [[nodiscard]] Estado estado() const;
    // The circle colour of the state.
    [[nodiscard]] QColor _getStepColor() const;
    [[nodiscard]] QString iconName() const;
    // "Bloqueado", "Final" or empty.
    [[nodiscard]] QString tagText() const;
    [[nodiscard]] bool isCurrent() const { return _isCurrent; }
    [[nodiscard]] bool hasAction() const { return static_cast<bool>(_action); }
    // Whether the small bar under the count is shown (a maximum present and not 0).
    [[nodiscard]] bool hasBar() const;
    [[nodiscard]] const ProgressoDepto &depto() const { return _depto; }
    // What a click does (with an action).
    Q_INVOKABLE void tap() { activate(); }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void activate();

    ProgressoDepto _depto;
    bool _isCurrent;
    bool _isComplete;
    bool _podeApontar;
    std::function<void()> _action;
    bool _pressed = false;
};

// The OP's departments in cycle order, each a StepItem joined by connectors (green after a
// complete step, grey otherwise), in a card titled "Fluxo de Produção" that scrolls sideways.
// An empty list shows nothing (the widget hides itself). Tapping a department that may be logged
// calls the step action with it and emits stepTapped.
class CycleFlowStepper : public QWidget {
    Q_OBJECT
public:
    using StepAction = std::function<void(const ProgressoDepto &)>;

    explicit CycleFlowStepper(const QList<ProgressoDepto> &departamentos,
                              std::optional<int> codDeptoAtual = std::nullopt,
                              StepAction onStepTapped = {}, QWidget *parent = nullptr);

    // Redraws for new data, keeping the sideways scroll position.
    void setDepartamentos(const QList<ProgressoDepto> &departamentos,
                          std::optional<int> codDeptoAtual);
    void setStepAction(StepAction onStepTapped) { _onStepTapped = std::move(onStepTapped); }

    [[nodiscard]] const QList<StepItem *> &steps() const { return _steps; }
    // The colour of each connector, left to right.
    [[nodiscard]] QList<QColor> connectorColors() const;

Q_SIGNALS:
    void stepTapped(const ProgressoDepto &depto);

private:
    void _buildSteps();

    QList<ProgressoDepto> _departamentos;
    std::optional<int> _codDeptoAtual;
    StepAction _onStepTapped;
    CardFrame *_card;
    QScrollArea *_scroll;
    QWidget *_row = nullptr;
    QList<StepItem *> _steps;
    QList<QWidget *> _connectors;
};
