/*
 * Sets up a complete logging screen for widget tests and offers steps to drive and observe it.
 * Building a Tela scripts the server's answers, then creates the container and takes the flow from
 * it. A test next puts the flow in a state with restaurar() or semApontamento(), optionally stores
 * a timer with timerGuardado(), and calls show() or showAndStart(). Afterwards it acts through the
 * view and checks requests, WebSocket messages and notices. The same OP, machine and logging
 * number 501 run through answers, flow and timer key, so they must be changed together.
 */
#pragma once

#include "core/providers/apontamento_flow_notifier.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/op_timer_provider.h"
#include "core/widgets/notices.h"
#include "features/dashboard/apontamentos/tela_apontamento_view.h"
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// The logging screen over a scripted backend with a fake clock, for the screen's widget tests:
// the server's answers for every source of the screen, the flow in its usual states, stored
// timers, and the notices shown.
namespace telafx {

constexpr int kOp = 26001;
constexpr int kMaq = 302;

// An open logging has no end fields at all, rather than null ones. With `aberto` false it gets an
// end on the same day, 12:30 after a start at 11:05.
inline QJsonObject apontamento(int id, int produzida, bool aberto = true)
{
    QJsonObject a{{"idApProd", id},
                  {"codOp", kOp},
                  {"codMaq", kMaq},
                  {"codDepto", 30},
                  {"codOperador", 1},
                  {"qtProduzida", produzida},
                  {"dtIniProd", "2026-03-02"},
                  {"hrIniProd", "11:05:00"},
                  {"status", "A"}};
    if (!aberto) {
        a.insert("dtFimProd", "2026-03-02");
        a.insert("hrFimProd", "12:30:00");
    }
    return a;
}
inline QJsonObject progresso(int produzida, int produzir = 600)
{
    return QJsonObject{{"codOp", kOp},
                       {"qtdeProduzir", produzir},
                       {"qtdeProduzida", produzida},
                       {"qtdeRestante", produzir - produzida},
                       {"percentualConcluido", 100.0 * produzida / produzir},
                       {"status", "P"},
                       {"qtdeRefugo", 0}};
}
// The order follows from the code: department 20 gets 2 and department 30 gets 3, so codes should
// be multiples of ten to keep distinct places.
inline QJsonObject depto(int cod, const QString &desc, int produzida, std::optional<int> maxima)
{
    QJsonObject d{{"codDepto", cod},     {"descDepto", desc},
                  {"ordem", cod / 10},   {"qtdeProduzida", produzida},
                  {"podeApontar", true}, {"isFinal", false}};
    // Without a maximum the member is still sent, as a JSON null.
    d.insert("qtdeMaxima", maxima ? QJsonValue(*maxima) : QJsonValue());
    return d;
}
// An answer that carries a GraphQL error with this message, for a test to script in place of one
// of the default answers.
inline ScriptedResponse boom(const QString &message)
{
    return ScriptedResponse::graphqlErrors({QJsonObject{{"message", message}}});
}

// A backend answering every source of the screen, a container on a fake clock, the flow,
// and a window that shows the screen.
struct Tela {
    // Declared before `env`, so the server outlives the container that is bound to its address.
    FakeBackend server;
    std::unique_ptr<TestEnv> env;
    // `ap` and `flow` are taken from the container once, in the constructor. After env->restart()
    // they would still refer to the container that was torn down.
    ApontamentoProviders *ap = nullptr;
    ApontamentoFlowNotifier *flow = nullptr;
    QWidget window;
    // Null until show() has run; the helpers that go through the view need it.
    TelaApontamentoView *view = nullptr;

    explicit Tela(QSize size = {1200, 900})
    {
        // The answers tell one story: logging 501 starts at 0, stands at 20 while active, and has
        // 25 after a partial registration. A test can script a field again after construction to
        // tell another.
        server.graphqlData("iniciarApontamento", apontamento(501, 0));
        server.graphqlData("registrarProducaoParcial", apontamento(501, 25));
        server.graphqlData("registrarRefugo", QJsonObject{{"idRefugo", 9},
                                                          {"codOp", kOp},
                                                          {"codMaq", kMaq},
                                                          {"codDefeito", 5},
                                                          {"qtDefeito", 3}});
        server.graphqlData("iniciarParada", QJsonObject{{"idParada", 4}, {"codigoMotivo", 2}});
        server.graphqlData("finalizarApontamento", apontamento(501, 20, false));
        server.graphqlData("apontamentosAtivos", QJsonArray{apontamento(501, 20)});
        server.graphqlData("apontamentosPorOP", QJsonArray{apontamento(501, 20)});
        server.graphqlData("progressoOP", progresso(240));
        // The first department has made all of its 600; the second, where the logging runs, stands
        // at 240, the same figure as the OP's progress.
        server.graphqlData("progressoDepartamentos", QJsonArray{depto(20, "Moldagem", 600, 600),
                                                                depto(30, "Corte", 240, 600)});
        server.graphqlData("buscarOPsFilhas", QJsonArray{});
        server.graphqlData("refugosPorOP", QJsonArray{});
        server.graphqlData("horasDesdeInspecao", 1.0);
        server.graphqlData("configInspecao", QJsonObject{{"intIdconf", 1}, {"cotasIntervalo", 4}});
        server.graphqlData("buscarInspecoesPorOP", QJsonArray{});
        server.graphqlData("buscarProdutoPorOP", QJsonObject{{"codigo", 10011},
                                                             {"produto", "Bojo Bolha M Nude"},
                                                             {"prodImagem", "b.pdf"}});
        server.graphqlData("defeitos",
                           QJsonArray{QJsonObject{{"codDefeito", 5}, {"descDefeito", "Rebarba"}}});
        server.graphqlData(
            "motivosParada",
            QJsonArray{QJsonObject{{"codMotivo", 2}, {"descMotivo", "Troca de molde"}}});
        // Created only now because it needs the server's address; `true` asks for the fake clock
        // that showAndStart() advances.
        env = std::make_unique<TestEnv>(server.baseUrl(), true);
        ap = &env->container().get<ApontamentoProviders>();
        flow = &ap->apontamentoFlowProvider();
        window.resize(size);
        // show() puts the view into this layout, so the window must have it from the start.
        new QVBoxLayout(&window);
    }
    // The view goes first, while container, window and server still exist. Deleting it also takes
    // it out of the window, which then does not delete it again. Without show() the pointer is
    // null and nothing happens.
    ~Tela() { delete view; }

    static Operador operador()
    {
        return Operador{1, "João Batista Ferreira", QString("CR10001"), QString("S")};
    }
    static OrdemProducao op()
    {
        OrdemProducao o;
        o.codOp = kOp;
        o.status = "P";
        o.qtdeProduzir = 600;
        return o;
    }
    static Departamento departamento() { return Departamento{30, "Corte"}; }
    static Maquina maquina() { return Maquina{kMaq, "CL-01", 30, std::nullopt}; }
    // The timer of operator 1 for logging 501; timer() looks it up with this key, so it must match
    // what timerGuardado() stores.
    static TimerIdentifier key() { return TimerIdentifier{kOp, 1, 501, kMaq}; }

    // The flow on the logging screen of the running logging 501.
    void restaurar(int produzida = 20)
    {
        flow->restaurarApontamentoAtivo(
            {.apontamento = ApontamentoProducao::fromJson(apontamento(501, produzida)),
             .departamento = departamento(),
             .maquina = maquina(),
             .op = op(),
             .operador = operador()});
    }
    // The flow with OP, operator, department and machine chosen but no logging yet.
    void semApontamento()
    {
        flow->avancarParaEscolhaOP(operador());
        // The null answer is in place before selecionarOP() runs, and that call is awaited so that
        // department and machine are set on a finished choice.
        server.graphqlData("fluxoCiclo", QJsonValue());
        th::await(flow->selecionarOP(op()));
        flow->setDepartamentoMaquina(departamento(), maquina());
    }
    // Stores a timer state for the OP and machine before anything reads it.
    void timerGuardado(qint64 elapsed, bool running, std::optional<QString> motivo,
                       std::optional<int> id = std::nullopt)
    {
        // `elapsed` is in seconds: 90 stands for a minute and a half. `motivo` is the reason of a
        // pause, and nullopt leaves it out.
        OpTimerState::Fields f;
        f.id = id;
        f.codOp = kOp;
        f.codOperador = 1;
        f.idApProd = 501;
        f.codMaq = kMaq;
        f.elapsed = std::chrono::seconds(elapsed);
        f.isRunning = running;
        f.motivoPausa = motivo;
        // The storage key is built from OP and machine alone; operator and logging number are kept
        // inside the stored state.
        env->timers().put(OpTimerState::storageKey(kOp, kMaq), OpTimerState(f).toJson().toJson());
    }
    OpTimerNotifier &timer()
    {
        return env->container().get<OpTimerProviders>().opTimerProvider(key());
    }

    void show()
    {
        view = new TelaApontamentoView(env->container());
        window.layout()->addWidget(view);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Shows the screen and runs its start-up sequence to the end.
    void showAndStart()
    {
        show();
        // The clock may only be advanced once the start-up sequence has a timer waiting on it.
        // Advancing earlier would move the time with nothing to fire, and the sequence would then
        // wait on a clock that no longer moves.
        QVERIFY(th::waitUntil([&] {
            return env->clock().pendingTimers() > 0 && !view->sequenciaInicialConcluida();
        }));
        env->clock().advance(1000);
        QVERIFY(th::waitUntil([&] { return view->sequenciaInicialConcluida(); }));
    }
    // Counts the requests the server received for a GraphQL field, so a test can compare the
    // number before and after a step.
    qsizetype count(const QString &field) const { return server.graphqlRequests(field).size(); }
    // The timer's WebSocket messages of one type that reached the server, in order.
    QList<QJsonObject> frames(const QString &type) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &m : server.webSocketMessages()) {
            if (m.value("type").toString() == type) {
                out << m;
            }
        }
        return out;
    }
    QList<Notice> notices() { return NoticeHost::of(&window)->history(); }
    // Both must match exactly: the whole text, not a fragment, and the colour as QColor::name()
    // writes it, in lower case such as "#ff0000". The history is searched, so a notice that has
    // already gone still counts.
    bool noticeWith(const QString &text, const QString &color)
    {
        return th::waitUntil([&] {
            for (const Notice &n : notices()) {
                if (n.text == text && n.color.name() == color) {
                    return true;
                }
            }
            return false;
        });
    }
    // Registers a quantity as a user does, by typing it and pressing the confirm button; the view
    // must be shown.
    void registrarPeloPainel(int q)
    {
        QLineEdit *edit = view->controlWidget()->quantidadeField()->edit();
        th::typeText(edit, QString::number(q));
        th::click(view->controlWidget()->confirmarButton());
    }
};

} // namespace telafx
