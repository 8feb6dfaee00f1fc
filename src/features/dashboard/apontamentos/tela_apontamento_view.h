#pragma once

#include "core/helper/clock.h"
#include "core/state/data_source.h"
#include "domain/models/inspection_records.h"
#include "domain/models/op_timer_state.h"
#include "domain/models/production_records.h"

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

class ApontamentoFlowNotifier;
class ApontamentoHeader;
class ApontamentoProviders;
class CombinedControlWidget;
class CycleFlowStepper;
class HistoricoApontamentosBox;
class InfoHistoryPanel;
class InspecaoProviders;
class InspecoesTecnicasListWidget;
class InspectionAlertBanner;
class NaoEnviadosPanel;
struct JournalEntry;
class OpTimerNotifier;
class OpsFilhasSection;
class ProgressoOPWidget;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class StateContainer;
struct ApontamentoFlowState;

// The production logging screen, the last step of the logging flow: it makes sure the logging
// exists on the server, decides once whether its timer has to be started, and shows the order
// header with the timer, the inspection alert, the control panel, the OP's progress, the cycle
// flow and the history / inspections / child OPs. It holds no data of its own: everything comes
// from the flow state and the shared data sources, and every change goes through the flow or the
// timer.
//
// Once the flow leaves the logging step the screen is on its way out (the host page keeps it only
// for its transition): it stops following the flow and watches nothing new.
class TelaApontamentoView : public QWidget {
    Q_OBJECT
public:
    // What the screen shows, tested on every change in this order.
    enum class Estado { iniciando, erro, normal };

    explicit TelaApontamentoView(StateContainer &container, QWidget *parent = nullptr);
    ~TelaApontamentoView() override;

    [[nodiscard]] Estado estado() const { return _estado; }
    [[nodiscard]] bool sequenciaInicialConcluida() const { return _sequenciaConcluida; }
    [[nodiscard]] CombinedControlWidget *controlWidget() const { return _control; }
    [[nodiscard]] InfoHistoryPanel *infoPanel() const { return _infoPanel; }
    [[nodiscard]] HistoricoApontamentosBox *historico() const { return _historico; }
    [[nodiscard]] NaoEnviadosPanel *naoEnviados() const { return _naoEnviados; }
    // While the server does not answer, the screen asks again this often (a read it already
    // makes), so that the connection indicator and its data come back by themselves.
    static constexpr int kSondaMs = 5000;

    // "dd/MM/yyyy HH:mm" of a UTC date ("YYYY-MM-DD") and time ("HH:MM:SS[.ffffff]") in local
    // time, or "-" when either is absent or unreadable.
    [[nodiscard]] static QString _formatUtcDateTime(const std::optional<QString> &date,
                                                    const std::optional<QString> &time,
                                                    const QString &pattern);
    // hours:minutes:seconds, each at least two digits.
    [[nodiscard]] static QString _formatarTempo(std::chrono::seconds duration);
    // The timer key of a flow state (the one way the screen, its header and its actions build it).
    [[nodiscard]] static TimerIdentifier timerKey(const ApontamentoFlowState &state);

    // Opens the PDF dialog for a stored file.
    void _showPDFViewer(const QString &fileName, const QString &title);
    // Pushes the inspection page for the flow's OP, department and operator.
    void _abrirInspecao();

    // --- the control panel's actions --------------------------------------------------------
    QCoro::Task<> _registrarProducaoParcial(int quantidade);
    QCoro::Task<> _showRefugoDialog();
    QCoro::Task<> _showPauseReasonDialog();
    QCoro::Task<> _registrarParada(int codMotivo);
    void _continuar();
    QCoro::Task<> _finalizarApontamento();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _sequenciaInicial();
    void _decidirTimer();
    void _onFlowChanged();
    void _rewatch(const ApontamentoFlowState &state);
    void _buildPages();
    void _refreshAll();

    void _buildNewHeader();
    void _buildInspectionAlert();
    void _buildCombinedControlWidget();
    void _buildProgressSection();
    void _buildCycleFlowStepper();
    void _buildInfoAndHistoryPanel();
    void _buildHistoryList();
    void _buildOpsFilhas();
    void _onStepAction(const ProgressoDepto &depto);
    // The connection changed: while it is down the screen probes; when it returns, what failed
    // to load loads again.
    void _aoMudarConexao();
    void _sondar();
    // A write that waited in the journal reached the server, or was refused by it.
    void _aoConfirmarPendente(const JournalEntry &e);
    void _aoRecusarPendente(const JournalEntry &e, const QString &erro);

    // The "OP Finalizada com Sucesso!" dialog in `janela`; then back to identification.
    static QCoro::Task<> _mostrarOpConcluida(QPointer<QWidget> janela, ApontamentoFlowNotifier &fl,
                                             int codOp, ProgressoOP progresso);

    [[nodiscard]] ApontamentoFlowNotifier &flow() const;
    [[nodiscard]] ApontamentoProviders &providers() const;
    [[nodiscard]] InspecaoProviders &inspecao() const;
    [[nodiscard]] int codOp() const;
    // The timer of the flow's OP and machine, while an OP and an operator are selected.
    [[nodiscard]] OpTimerNotifier *timer() const;

    StateContainer *_container;
    Estado _estado = Estado::normal;
    bool _sequenciaAgendada = false;
    bool _sequenciaConcluida = false;
    bool _naEtapa = false; // the flow has been at the logging step while this screen lived
    std::optional<int> _codOperadorDaTela; // the operator logging on this screen
    bool _saindo = false;  // ... and has left it since: the screen is going away
    TimerHandle _esperaInicial;
    TimerHandle _sonda;

    QStackedLayout *_pages = nullptr;
    QWidget *_iniciandoPage = nullptr;
    QWidget *_erroPage = nullptr;
    QLabel *_erroTexto = nullptr;
    QWidget *_normalPage = nullptr;
    QWidget *_column = nullptr;

    QVBoxLayout *_headerHost = nullptr;
    QVBoxLayout *_alertHost = nullptr;
    CombinedControlWidget *_control = nullptr;
    QVBoxLayout *_progressHost = nullptr;
    QVBoxLayout *_stepperHost = nullptr;
    InfoHistoryPanel *_infoPanel = nullptr;
    HistoricoApontamentosBox *_historico = nullptr;
    ApontamentoHeader *_header = nullptr;
    InspectionAlertBanner *_alert = nullptr;
    ProgressoOPWidget *_progresso = nullptr;
    CycleFlowStepper *_stepper = nullptr;
    InspecoesTecnicasListWidget *_inspecoes = nullptr;
    OpsFilhasSection *_filhas = nullptr;
    NaoEnviadosPanel *_naoEnviados = nullptr;

    // What the regions currently watch.
    std::optional<int> _watchedCodOp;
    Watch _produtoWatch;
    Watch _deptosWatch;
    Watch _progressoWatch;
    Watch _historicoWatch;
    Watch _filhasWatch;
    QPointer<OpTimerNotifier> _watchedTimer;
    QMetaObject::Connection _timerConnection;
};
