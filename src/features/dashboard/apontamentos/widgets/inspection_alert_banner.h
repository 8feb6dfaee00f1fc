#pragma once

#include "core/state/data_source.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class ColorProgressBar;
class QLabel;
class QPushButton;
class StateContainer;

// Warns when the time since the OP's last inspection nears (≥ 80 %) or passes the inspection
// interval set on the server (configInspecaoProvider, horasDesdeInspecaoProvider). Shows nothing
// (the widget hides itself) while either is loading or failed, without an interval, or below
// 80 %. Its arrow button calls the given action (open the inspection screen).
class InspectionAlertBanner : public QWidget {
    Q_OBJECT
public:
    enum class Nivel { Nenhum, Proximo, Vencido };
    struct Avaliacao {
        Nivel nivel = Nivel::Nenhum;
        double horas = 0;
        double intervalo = 0;
        double percentual = 0;
    };

    InspectionAlertBanner(StateContainer &container, int codOp,
                          std::function<void()> onRealizarInspecao = {}, QWidget *parent = nullptr);

    void setCodOp(int codOp);
    [[nodiscard]] int codOp() const { return _codOp; }
    void setOnRealizarInspecao(std::function<void()> action);

    // Overdue when hours ≥ interval; near when hours ÷ interval ≥ 80 % and not overdue. No
    // interval: nothing.
    [[nodiscard]] static Avaliacao avaliar(std::optional<double> intervalo, double horas);
    // The banner's title and message for a near or overdue evaluation.
    [[nodiscard]] static QString titulo(const Avaliacao &a);
    [[nodiscard]] static QString mensagem(const Avaliacao &a);
    // The fill of the overdue bar: hours ÷ interval limited to 0..1 (full at interval 0).
    [[nodiscard]] static double fracao(const Avaliacao &a);

    [[nodiscard]] const Avaliacao &avaliacao() const { return _avaliacao; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString messageText() const;
    // The bar (null unless overdue).
    [[nodiscard]] ColorProgressBar *bar() const { return _bar; }
    [[nodiscard]] QPushButton *actionButton() const { return _botao; }

private:
    void rebuild();
    QWidget *_buildBanner();

    StateContainer &_container;
    int _codOp;
    std::function<void()> _action;
    Watch _configWatch;
    Watch _horasWatch;
    Avaliacao _avaliacao;
    QWidget *_banner = nullptr;
    QLabel *_titulo = nullptr;
    QLabel *_mensagem = nullptr;
    ColorProgressBar *_bar = nullptr;
    QPushButton *_botao = nullptr;
};
