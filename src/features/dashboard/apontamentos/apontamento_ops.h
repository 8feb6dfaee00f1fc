#pragma once

#include "core/providers/apontamento_flow_notifier.h"
#include "core/state/data_source.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class AnimatedSwitcher;
class LeitorCracha;
class QLabel;
class QTimer;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class StateContainer;

// The page at "/apontamento" that frames the production-logging flow: a title bar with back and
// home, and below it the screen of the flow's current step, swapped with a 300 ms cross-fade when
// the step changes. It keeps nothing of its own: the preferences store and the flow decide.
class ApontamentoOps : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 300;

    explicit ApontamentoOps(StateContainer &container, QWidget *parent = nullptr);
    ~ApontamentoOps() override;

    // The key of each step's screen: "loading", "identificacao", "op", "operador", "timer".
    [[nodiscard]] static QString chaveDaEtapa(ApontamentoFlowStep step);
    // The key of the screen shown (empty while the preferences store is not open).
    [[nodiscard]] QString currentStepKey() const;
    [[nodiscard]] QWidget *currentStepScreen() const;
    // The width limit of the step screen for the window's width class (0: none).
    [[nodiscard]] int larguraMaxima() const;

    // The title bar's buttons.
    void _voltar();
    void _irParaInicio();
    // A badge read anywhere on the logging pages: what it does depends on the flow's step.
    QCoro::Task<> _aoLerCracha(QString codigo);
    [[nodiscard]] LeitorCracha *leitor() const { return _leitor; }
    // Before the logging screen, a terminal left without input this long goes back to the
    // identification; nothing is written. ORVANTO_TERMINAL_OCIOSO_S sets it in seconds.
    static constexpr int kOciosoMs = 120'000;
    void setTempoOciosoMs(int ms);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Leaving the logging pages with entries waiting on this terminal says so.
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Back to the identification (the flow's open dialogs closed), then the badge identified there.
    void _identificarDeNovo(const QString &codigo);
    // Left unattended before the logging screen: back to the identification, nobody identified.
    void _aoFicarOcioso();
    void _rebuild();
    void _aplicarLarguraMaxima();
    [[nodiscard]] QWidget *_construirEtapa(ApontamentoFlowStep step);

    StateContainer *_container;
    Watch _preferencias;
    bool _fluxoConectado = false;
    QLabel *_titulo;
    QPushButton *_botaoVoltar;
    QPushButton *_botaoInicio;
    QStackedLayout *_corpo;
    QWidget *_carregando;
    QLabel *_erro;
    QScrollArea *_rolagem;
    AnimatedSwitcher *_etapa;
    LeitorCracha *_leitor;
    QTimer *_ocioso;
    class Atividade;
    Atividade *_atividade;
    bool _perguntandoTroca = false;
};
