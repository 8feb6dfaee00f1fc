#include "core/providers/apontamento_providers.h"
#include "core/providers/inspecao_providers.h"
#include "core/providers/op_timer_provider.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "features/dashboard/apontamentos/inspecao_tecnica_view.h"
#include "features/dashboard/apontamentos/tela_apontamento_view.h"
#include "features/dashboard/apontamentos/widgets/cycle_flow_stepper.h"
#include "presentation/widgets/web_pdf_viewer.h"
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"
#include "features/dashboard/apontamentos/widgets/form_fields.h"
#include "features/dashboard/apontamentos/widgets/refugo_dialog.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <ctime>
#include <memory>

// The logging screen over a scripted backend with a fake clock: the start-up decision on the
// timer, the screen states, the history list, and the control panel's actions with their
// notices, reloads and failures.
class TelaApontamentoTest : public QObject {
    Q_OBJECT

    static constexpr int kOp = 26001;
    static constexpr int kMaq = 302;

    static QJsonObject apontamento(int id, int produzida, bool aberto = true)
    {
        QJsonObject a{{"idApProd", id},          {"codOp", kOp},
                      {"codMaq", kMaq},          {"codDepto", 30},
                      {"codOperador", 1},        {"qtProduzida", produzida},
                      {"dtIniProd", "2026-03-02"}, {"hrIniProd", "11:05:00"},
                      {"status", "A"}};
        if (!aberto) {
            a.insert("dtFimProd", "2026-03-02");
            a.insert("hrFimProd", "12:30:00");
        }
        return a;
    }
    static QJsonObject progresso(int produzida, int produzir = 600)
    {
        return QJsonObject{{"codOp", kOp},
                           {"qtdeProduzir", produzir},
                           {"qtdeProduzida", produzida},
                           {"qtdeRestante", produzir - produzida},
                           {"percentualConcluido", 100.0 * produzida / produzir},
                           {"status", "P"},
                           {"qtdeRefugo", 0}};
    }
    static QJsonObject depto(int cod, const QString &desc, int produzida, std::optional<int> maxima)
    {
        QJsonObject d{{"codDepto", cod},      {"descDepto", desc},     {"ordem", cod / 10},
                      {"qtdeProduzida", produzida}, {"podeApontar", true}, {"isFinal", false}};
        d.insert("qtdeMaxima", maxima ? QJsonValue(*maxima) : QJsonValue());
        return d;
    }
    static ScriptedResponse boom(const QString &message)
    {
        return ScriptedResponse::graphqlErrors({QJsonObject{{"message", message}}});
    }

    // A backend answering every source of the screen, a container on a fake clock, the flow,
    // and a window that shows the screen.
    struct Tela {
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        ApontamentoProviders *ap = nullptr;
        ApontamentoFlowNotifier *flow = nullptr;
        QWidget window;
        TelaApontamentoView *view = nullptr;

        explicit Tela(QSize size = {1200, 900})
        {
            server.graphqlData("iniciarApontamento", apontamento(501, 0));
            server.graphqlData("registrarProducaoParcial", apontamento(501, 25));
            server.graphqlData("registrarRefugo", QJsonObject{{"idRefugo", 9}, {"codOp", kOp}, {"codMaq", kMaq},
                                                              {"codDefeito", 5}, {"qtDefeito", 3}});
            server.graphqlData("iniciarParada", QJsonObject{{"idParada", 4}, {"codigoMotivo", 2}});
            server.graphqlData("finalizarApontamento", apontamento(501, 20, false));
            server.graphqlData("apontamentosAtivos", QJsonArray{apontamento(501, 20)});
            server.graphqlData("apontamentosPorOP", QJsonArray{apontamento(501, 20)});
            server.graphqlData("progressoOP", progresso(240));
            server.graphqlData("progressoDepartamentos",
                               QJsonArray{depto(20, "Moldagem", 600, 600), depto(30, "Corte", 240, 600)});
            server.graphqlData("buscarOPsFilhas", QJsonArray{});
            server.graphqlData("refugosPorOP", QJsonArray{});
            server.graphqlData("horasDesdeInspecao", 1.0);
            server.graphqlData("configInspecao", QJsonObject{{"intIdconf", 1}, {"cotasIntervalo", 4}});
            server.graphqlData("buscarInspecoesPorOP", QJsonArray{});
            server.graphqlData("buscarProdutoPorOP",
                               QJsonObject{{"codigo", 10011}, {"produto", "Bojo Bolha M Nude"}, {"prodImagem", "b.pdf"}});
            server.graphqlData("defeitos", QJsonArray{QJsonObject{{"codDefeito", 5}, {"descDefeito", "Rebarba"}}});
            server.graphqlData("motivosParada", QJsonArray{QJsonObject{{"codMotivo", 2}, {"descMotivo", "Troca de molde"}}});
            env = std::make_unique<TestEnv>(server.baseUrl(), true);
            ap = &env->container().get<ApontamentoProviders>();
            flow = &ap->apontamentoFlowProvider();
            window.resize(size);
            new QVBoxLayout(&window);
        }
        ~Tela()
        {
            delete view;
        }

        static Operador operador() { return Operador{1, "João Batista Ferreira", QString("CR10001"), QString("S")}; }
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
        static TimerIdentifier key() { return TimerIdentifier{kOp, 1, 501, kMaq}; }

        // The flow on the logging screen of the running logging 501.
        void restaurar(int produzida = 20)
        {
            flow->restaurarApontamentoAtivo({.apontamento = ApontamentoProducao::fromJson(apontamento(501, produzida)),
                                             .departamento = departamento(),
                                             .maquina = maquina(),
                                             .op = op(),
                                             .operador = operador()});
        }
        // The flow with OP, operator, department and machine chosen but no logging yet.
        void semApontamento()
        {
            flow->avancarParaEscolhaOP(operador());
            server.graphqlData("fluxoCiclo", QJsonValue());
            th::await(flow->selecionarOP(op()));
            flow->setDepartamentoMaquina(departamento(), maquina());
        }
        // Stores a timer state for the OP and machine before anything reads it.
        void timerGuardado(qint64 elapsed, bool running, std::optional<QString> motivo)
        {
            OpTimerState::Fields f;
            f.codOp = kOp;
            f.codOperador = 1;
            f.idApProd = 501;
            f.codMaq = kMaq;
            f.elapsed = std::chrono::seconds(elapsed);
            f.isRunning = running;
            f.motivoPausa = motivo;
            env->timers().put(OpTimerState::storageKey(kOp, kMaq), OpTimerState(f).toJson().toJson());
        }
        OpTimerNotifier &timer() { return env->container().get<OpTimerProviders>().opTimerProvider(key()); }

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
            QVERIFY(th::waitUntil([&] { return env->clock().pendingTimers() > 0 && !view->sequenciaInicialConcluida(); }));
            env->clock().advance(1000);
            QVERIFY(th::waitUntil([&] { return view->sequenciaInicialConcluida(); }));
        }
        qsizetype count(const QString &field) const { return server.graphqlRequests(field).size(); }
        QList<Notice> notices() { return NoticeHost::of(&window)->history(); }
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
        void registrarPeloPainel(int q)
        {
            QLineEdit *edit = view->controlWidget()->quantidadeField()->edit();
            th::typeText(edit, QString::number(q));
            th::click(view->controlWidget()->confirmarButton());
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        // A zone without daylight saving, three hours behind UTC: local times are checkable.
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
    }

    // --- start-up ----------------------------------------------------------------------------

    void startupDecision_data()
    {
        QTest::addColumn<bool>("comApontamento");
        QTest::addColumn<int>("iniciarDelayMs"); // -1: the start answers before the wait ends
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<bool>("rodandoDepois");
        QTest::addColumn<qint64>("elapsedDepois");

        QTest::newRow("new logging not yet created: start from zero")
            << false << 3000 << qint64(0) << false << "" << "🔍 [TELA_APONTAMENTO] Novo apontamento - iniciando timer com 0s"
            << true << qint64(0);
        QTest::newRow("new logging created during the wait: leave it")
            << false << -1 << qint64(0) << false << ""
            << "⚠️ [TELA_APONTAMENTO] Apontamento ativo existe (501) mas timer local está zerado. Evitando auto-start para prevenir reset."
            << false << qint64(0);
        QTest::newRow("running timer")
            << true << 0 << qint64(100) << true << "" << "🔍 [TELA_APONTAMENTO] Timer já está rodando - não faz nada" << true
            << qint64(100);
        QTest::newRow("paused timer")
            << true << 0 << qint64(50) << false << "Pausa manual"
            << "🔍 [TELA_APONTAMENTO] Timer está pausado (Pausa manual) - mantém pausado" << false << qint64(50);
        QTest::newRow("stopped with time")
            << true << 0 << qint64(30) << false << ""
            << "🔍 [TELA_APONTAMENTO] Timer tem tempo acumulado (30s) mas não está rodando - mantém parado (hot reload detectado)"
            << false << qint64(30);
        QTest::newRow("existing logging at zero")
            << true << 0 << qint64(0) << false << ""
            << "⚠️ [TELA_APONTAMENTO] Apontamento ativo existe (501) mas timer local está zerado. Evitando auto-start para prevenir reset."
            << false << qint64(0);
    }

    void startupDecision()
    {
        QFETCH(bool, comApontamento);
        QFETCH(int, iniciarDelayMs);
        QFETCH(qint64, elapsed);
        QFETCH(bool, running);
        QFETCH(QString, motivo);
        QFETCH(QString, linha);
        QFETCH(bool, rodandoDepois);
        QFETCH(qint64, elapsedDepois);
        Tela t;
        th::LogCapture log;
        if (comApontamento) {
            t.timerGuardado(elapsed, running, motivo.isEmpty() ? std::nullopt : std::optional<QString>(motivo));
            t.restaurar();
        } else {
            t.semApontamento();
            if (iniciarDelayMs > 0) {
                ScriptedResponse r = ScriptedResponse::graphqlData("iniciarApontamento", apontamento(501, 0));
                r.delayMs = iniciarDelayMs;
                t.server.onGraphQL("iniciarApontamento", r);
            }
        }
        t.show();
        QVERIFY(th::waitUntil([&] { return t.env->clock().pendingTimers() > 0; }));
        if (!comApontamento) {
            QVERIFY(log.contains("🔍 [TELA_APONTAMENTO] Iniciando novo apontamento"));
            QVERIFY(th::waitUntil([&] { return t.count("iniciarApontamento") == 1; }));
            if (iniciarDelayMs > 0) {
                QCOMPARE(t.view->estado(), TelaApontamentoView::Estado::iniciando);
                QVERIFY(th::hasText(&t.window, "Iniciando Apontamento"));
            } else {
                QVERIFY(th::waitUntil([&] { return t.flow->state().apontamentoAtivo.has_value(); }));
            }
        } else {
            QVERIFY(log.contains("🔍 [TELA_APONTAMENTO] Continuando apontamento existente ID: 501"));
            QVERIFY(log.contains("🔍 [TELA_APONTAMENTO] hrIniProd: 11:05:00"));
        }
        t.env->clock().advance(1000);
        QVERIFY(th::waitUntil([&] { return t.view->sequenciaInicialConcluida(); }));
        QVERIFY2(log.contains(linha), qPrintable(log.lines().join('\n')));
        QVERIFY(log.contains(QStringLiteral("🔍 [TELA_APONTAMENTO] Timer state: isRunning=%1, elapsed=%2s")
                                 .arg(running ? "true" : "false")
                                 .arg(elapsed)));
        QCOMPARE(t.timer().state().isRunning(), rodandoDepois);
        if (rodandoDepois) {
            QVERIFY(t.timer().state().elapsed().count() >= elapsedDepois); // it may have ticked
        } else {
            QCOMPARE(t.timer().state().elapsed().count(), elapsedDepois); // never set back
        }
        QCOMPARE(t.timer().state().motivoPausa().value_or(QString()), motivo);
        QCOMPARE(t.count("iniciarApontamento"), comApontamento ? 0 : 1);
        // Never twice: nothing more happens later.
        QCOMPARE(log.count("Timer state: isRunning="), 1);
    }

    void knownTimerLogsItsTime()
    {
        Tela t;
        OpTimerState::Fields f;
        f.id = 77;
        f.codOp = kOp;
        f.codOperador = 1;
        f.codMaq = kMaq;
        f.elapsed = std::chrono::seconds(3725);
        f.motivoPausa = QString("Pausa manual");
        t.env->timers().put(OpTimerState::storageKey(kOp, kMaq), OpTimerState(f).toJson().toJson());
        t.restaurar();
        th::LogCapture log;
        t.showAndStart();
        QVERIFY(log.contains("🔍 [TELA_APONTAMENTO] Timer provider já conhece este apontamento - usando tempo: 3725s (01:02:05)"));
    }

    void screenStates()
    {
        Tela t;
        t.show();
        // No OP and no operator: a failed start replaces the screen by the error card.
        th::await(t.flow->iniciarApontamento());
        QCOMPARE(t.view->estado(), TelaApontamentoView::Estado::erro);
        QVERIFY(th::hasText(&t.window, "Dados incompletos: OP e Operador são obrigatórios"));
        QVERIFY(th::findButton(&t.window, "Voltar"));

        // With OP and operator an error is only logged; the regions stay.
        t.restaurar();
        QCOMPARE(t.view->estado(), TelaApontamentoView::Estado::normal);
        t.server.onGraphQL("registrarProducaoParcial", boom("sem conexão"));
        th::await(t.flow->registrarProducaoParcial(3));
        QVERIFY(t.flow->state().error.has_value());
        QCOMPARE(t.view->estado(), TelaApontamentoView::Estado::normal);
        QVERIFY(t.view->controlWidget()->isVisible());
    }

    // --- regions -------------------------------------------------------------------------

    void panelLimitFromDepartments_data()
    {
        QTest::addColumn<QJsonArray>("deptos");
        QTest::addColumn<int>("limite"); // -1: none
        QTest::addColumn<int>("jaApontado");
        QTest::addColumn<bool>("completo");
        QTest::newRow("the selected department") << QJsonArray{depto(20, "Moldagem", 600, 600), depto(30, "Corte", 240, 600)}
                                                 << 600 << 240 << false;
        QTest::newRow("not in the list: the first entry") << QJsonArray{depto(20, "Moldagem", 600, 600), depto(40, "Tingir", 0, 0)}
                                                          << 600 << 600 << true;
        QTest::newRow("no maximum") << QJsonArray{depto(30, "Corte", 240, std::nullopt)} << -1 << 240 << false;
        QTest::newRow("empty list") << QJsonArray{} << -1 << 0 << false;
    }

    void panelLimitFromDepartments()
    {
        QFETCH(QJsonArray, deptos);
        QFETCH(int, limite);
        QFETCH(int, jaApontado);
        QFETCH(bool, completo);
        Tela t;
        ScriptedResponse r = ScriptedResponse::graphqlData("progressoDepartamentos", deptos);
        r.delayMs = 300;
        t.server.onGraphQL("progressoDepartamentos", r);
        t.restaurar();
        t.show();
        // While the departments load: no limit, nothing logged, not complete.
        const auto carregando = t.view->controlWidget()->inputs();
        QVERIFY(!carregando.qtdeMaxima.has_value());
        QCOMPARE(carregando.qtdeJaApontada, 0);
        QVERIFY(!carregando.departamentoCompleto);
        QVERIFY(th::waitUntil([&] { return t.ap->progressoDepartamentosProvider(kOp).peek().hasData(); }));
        const auto in = t.view->controlWidget()->inputs();
        QCOMPARE(in.qtdeMaxima.value_or(-1), limite);
        QCOMPARE(in.qtdeJaApontada, jaApontado);
        QCOMPARE(in.departamentoCompleto, completo);
    }

    void formatUtcDateTime_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("padrao");
        QTest::addColumn<QString>("texto");
        QTest::newRow("fraction cut, local time") << "2025-03-05" << "13:07:45.123456" << "dd/MM/yyyy HH:mm"
                                                  << "05/03/2025 10:07";
        QTest::newRow("crosses midnight") << "2025-03-05" << "01:30:00" << "dd/MM/yyyy HH:mm" << "04/03/2025 22:30";
        QTest::newRow("time only") << "2025-03-05" << "18:59:59" << "HH:mm" << "15:59";
        QTest::newRow("no date") << "" << "10:00:00" << "HH:mm" << "-";
        QTest::newRow("no time") << "2025-03-05" << "" << "HH:mm" << "-";
        QTest::newRow("unreadable date") << "05/03/2025" << "10:00:00" << "HH:mm" << "-";
        QTest::newRow("unreadable time") << "2025-03-05" << "25:99" << "HH:mm" << "-";
    }

    void formatUtcDateTime()
    {
        QFETCH(QString, data);
        QFETCH(QString, hora);
        QFETCH(QString, padrao);
        QFETCH(QString, texto);
        const auto opt = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
        QCOMPARE(TelaApontamentoView::_formatUtcDateTime(opt(data), opt(hora), padrao), texto);
    }

    void historyOldestFirst()
    {
        Tela t;
        QJsonObject semId = apontamento(0, 7, false);
        semId.remove("idApProd");
        QJsonObject fracao = apontamento(502, 30, false);
        fracao.insert("dtIniProd", "2025-03-05");
        fracao.insert("hrIniProd", "13:07:45.123456");
        fracao.insert("dtFimProd", "2025-03-05");
        fracao.insert("hrFimProd", "15:00:00");
        t.server.graphqlData("apontamentosPorOP", QJsonArray{apontamento(503, 20), semId, fracao, apontamento(501, 12, false)});
        t.restaurar();
        t.show();
        QVERIFY(th::waitUntil([&] { return (th::findByText(t.view, "Apontamento #503", false) != nullptr); }));
        QStringList titulos;
        for (auto *l : t.view->findChildren<QLabel *>("HistoricoTitulo")) {
            titulos << l->text();
        }
        QCOMPARE(titulos, (QStringList{"Apontamento #null", "Apontamento #501", "Apontamento #502", "Apontamento #503"}));
        QStringList periodos;
        for (auto *l : t.view->findChildren<QLabel *>("HistoricoPeriodo")) {
            periodos << l->text();
        }
        QCOMPARE(periodos.at(2), QString("05/03/2025 10:07 - 12:00"));
        QCOMPARE(periodos.at(3), QString("02/03/2026 08:05 - -")); // still running
        QCOMPARE(t.view->findChildren<QLabel *>("AtivoBadge").size(), 1);
        QVERIFY((th::findByText(t.view, "Produzido: 12 un.", false) != nullptr));
    }

    void historyEmptyAndError()
    {
        Tela t;
        t.server.graphqlData("apontamentosPorOP", QJsonArray{});
        t.restaurar();
        t.show();
        QVERIFY(th::waitUntil([&] { return (th::findByText(t.view, "Nenhum apontamento encontrado.", false) != nullptr); }));
        t.server.onGraphQL("apontamentosPorOP", boom("fora do ar"));
        t.ap->apontamentosPorOPProvider(kOp).invalidate();
        QVERIFY(th::waitUntil([&] { return th::findByTextContaining(t.view, "Erro ao carregar apontamentos: ", false) != nullptr; }));
    }

    void panelSideBySideFrom800()
    {
        InfoHistoryPanel panel;
        panel.setHistorico(new QLabel("h"));
        panel.setInspecoes(new QLabel("i"));
        panel.resize(799, 300);
        panel.show();
        QVERIFY(!panel.ladoALado());
        panel.resize(800, 300);
        QVERIFY(th::waitUntil([&] { return panel.ladoALado(); }));
        panel.resize(799, 300);
        QVERIFY(th::waitUntil([&] { return !panel.ladoALado(); }));
    }

    void headerFollowsTheProduct_data()
    {
        QTest::addColumn<QJsonValue>("produto"); // undefined: the lookup fails
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<bool>("acoes");
        QTest::newRow("found") << QJsonValue(QJsonObject{{"codigo", "0042"}, {"produto", "Bojo Bolha M Nude"}})
                               << "OP 26001 - Bojo Bolha M Nude" << true;
        QTest::newRow("no product") << QJsonValue() << "OP 26001 - Carregando..." << true;
        QTest::newRow("lookup fails") << QJsonValue(QJsonValue::Undefined) << "OP 26001 - Erro ao carregar produto" << false;
    }

    void headerFollowsTheProduct()
    {
        QFETCH(QJsonValue, produto);
        QFETCH(QString, titulo);
        QFETCH(bool, acoes);
        Tela t;
        if (produto.isUndefined()) {
            t.server.onGraphQL("buscarProdutoPorOP", boom("falhou"));
        } else {
            t.server.graphqlData("buscarProdutoPorOP", produto);
        }
        t.restaurar();
        t.show();
        QVERIFY(th::waitUntil([&] { return !t.env->container().get<InspecaoProviders>().produtoPorOPProvider(kOp).peek().isLoading(); }));
        QVERIFY(th::waitUntil([&] { return th::hasText(t.view, titulo); }));
        QCOMPARE(th::findButton(t.view, "Imagem")->isEnabled(), acoes);
        QCOMPARE(th::findButton(t.view, "Desenho")->isEnabled(), acoes);
        QCOMPARE(th::findButton(t.view, "Inspeção")->isEnabled(), acoes);
        if (produto.isObject()) {
            QVERIFY(th::hasText(t.view, "Cód: 42"));
        }
    }

    void headerImageAndDrawing_data()
    {
        QTest::addColumn<QJsonValue>("prodImagem");
        QTest::addColumn<QString>("imagem");  // the dialog's address end, or the notice
        QTest::addColumn<QString>("desenho");
        QTest::newRow("a file") << QJsonValue("desenho 10011.pdf") << "/api/pdfs/desenho%2010011.pdf"
                                << "/api/pdfs/desenho%2010011.pdf";
        QTest::newRow("empty name") << QJsonValue("") << "/api/pdfs/" << "Nenhum desenho técnico disponível.";
        QTest::newRow("none") << QJsonValue() << "Nenhuma imagem disponível." << "Nenhum desenho técnico disponível.";
    }

    void headerImageAndDrawing()
    {
        QFETCH(QJsonValue, prodImagem);
        QFETCH(QString, imagem);
        QFETCH(QString, desenho);
        Tela t;
        t.server.graphqlData("buscarProdutoPorOP", QJsonObject{{"codigo", 10011}, {"produto", "Bojo"}, {"prodImagem", prodImagem}});
        t.restaurar();
        t.show();
        QVERIFY(th::waitUntil([&] { return th::findButton(t.view, "Imagem")->isEnabled(); }));
        const QStringList titulos{"Imagem do Produto", "Desenho Técnico"};
        const QStringList esperados{imagem, desenho};
        const QStringList botoes{"Imagem", "Desenho"};
        for (int i = 0; i < 2; ++i) {
            NoticeHost::of(&t.window)->clearHistory();
            th::click(th::findButton(t.view, botoes[i]));
            OverlayDialog *d = OverlayDialog::topDialog(&t.window);
            if (esperados[i].startsWith('/')) {
                QVERIFY2(d, qPrintable(botoes[i]));
                QVERIFY(th::hasText(d, titulos[i]));
                auto *viewer = d->findChild<WebPdfViewer *>();
                QVERIFY(viewer);
                QVERIFY2(viewer->url().endsWith(esperados[i]), qPrintable(viewer->url()));
                QCOMPARE(viewer->title(), titulos[i]);
                th::click(th::findButton(d, "Fechar"));
                QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&t.window) == nullptr; }));
            } else {
                QVERIFY(!d);
                QVERIFY(t.noticeWith(esperados[i], "#323232"));
            }
        }
    }

    void inspectionPageFromTheHeader()
    {
        Tela t;
        t.restaurar();
        t.show();
        QVERIFY(th::waitUntil([&] { return th::findButton(t.view, "Inspeção")->isEnabled(); }));
        th::click(th::findButton(t.view, "Inspeção"));
        const auto pages = InspecaoTecnicaView::openPages(&t.window);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first()->args().codOp, kOp);
        QCOMPARE(pages.first()->args().codDepto, 30);
        QCOMPARE(pages.first()->args().nomeOperador, QString("João Batista Ferreira"));
        QCOMPARE(pages.first()->geometry(), t.window.rect()); // over the whole window
        pages.first()->fechar();
    }

    void stepActionOnlyTellsTheDepartment()
    {
        Tela t;
        t.restaurar();
        t.show();
        CycleFlowStepper *stepper = nullptr;
        QVERIFY(th::waitUntil([&] { return (stepper = t.view->findChild<CycleFlowStepper *>()) != nullptr; }));
        QCOMPARE(stepper->steps().size(), 2);
        th::click(stepper->steps().first());
        QVERIFY(t.noticeWith("Departamento selecionado: Moldagem", "#4caf50"));
        QCOMPARE(t.notices().last().durationMs, 2000);
        QCOMPARE(t.flow->state().departamentoSelecionado->codDepto, 30);
    }

    void regionErrorsStayInTheirRegion()
    {
        Tela t;
        t.server.onGraphQL("progressoOP", boom("progresso indisponível"));
        t.server.onGraphQL("buscarOPsFilhas", boom("filhas indisponíveis"));
        t.restaurar();
        t.show();
        QVERIFY(th::waitUntil([&] { return th::hasTextContaining(t.view, "Erro ao carregar progresso: "); }));
        QVERIFY(th::waitUntil([&] { return th::hasTextContaining(t.view, "Erro ao carregar OPs filhas: "); }));
        QVERIFY(t.view->controlWidget()->isVisible());
        QVERIFY(th::findButton(t.view, "Inspeção"));
    }

    // --- actions -------------------------------------------------------------------------

    void registerQuantity()
    {
        Tela t;
        t.restaurar();
        t.showAndStart();
        QVERIFY(th::waitUntil([&] { return t.ap->progressoDepartamentosProvider(kOp).peek().hasData(); }));
        const qsizetype deptos = t.count("progressoDepartamentos");
        t.registrarPeloPainel(5);
        QVERIFY(t.noticeWith("5 unidades registradas com sucesso!", "#4caf50"));
        QCOMPARE(t.server.graphqlRequests("registrarProducaoParcial").first().variables().value("input").toObject().value("qtProduzida").toInt(), 5);
        QVERIFY(th::waitUntil([&] { return t.count("progressoDepartamentos") == deptos + 1; }));
        QVERIFY(t.view->controlWidget()->quantidadeField()->text().isEmpty());
    }

    void registerQuantityFailureIsShown()
    {
        Tela t;
        t.restaurar();
        t.showAndStart();
        QVERIFY(th::waitUntil([&] { return t.ap->progressoDepartamentosProvider(kOp).peek().hasData(); }));
        const qsizetype deptos = t.count("progressoDepartamentos");
        t.server.onGraphQL("registrarProducaoParcial", boom("limite do departamento"));
        th::LogCapture log;
        t.registrarPeloPainel(5);
        QVERIFY(th::waitUntil([&] { return !t.notices().isEmpty(); }));
        const Notice n = t.notices().last();
        QVERIFY2(n.text.startsWith("Erro ao registrar produção: "), qPrintable(n.text));
        QVERIFY(n.text.contains("limite do departamento"));
        QCOMPARE(n.color.name(), QString("#f44336"));
        QVERIFY(log.contains("❌ [ERRO_REGISTRO] Erro ao registrar produção: Erro ao registrar produção: "));
        QTest::qWait(100);
        QCOMPARE(t.count("progressoDepartamentos"), deptos); // no reloads
        QCOMPARE(t.notices().size(), 1);
    }

    void scrap_data()
    {
        QTest::addColumn<bool>("falha");
        QTest::addColumn<QString>("comentario");
        QTest::newRow("accepted") << false << "";
        QTest::newRow("accepted with a comment") << false << " rebarba no canto ";
        QTest::newRow("refused") << true << "";
    }

    void scrap()
    {
        QFETCH(bool, falha);
        QFETCH(QString, comentario);
        Tela t;
        t.restaurar();
        t.showAndStart();
        if (falha) {
            t.server.onGraphQL("registrarRefugo", boom("defeito inativo"));
        }
        th::click(t.view->controlWidget()->refugoButton());
        auto *dialog = t.window.findChild<RefugoDialog *>();
        QVERIFY(dialog);
        QVERIFY(th::waitUntil([&] { return th::hasText(dialog, "Rebarba"); }));
        th::click(th::findByText(dialog, "Rebarba"));
        th::typeText(dialog->quantidadeField()->edit(), "3");
        dialog->comentarioField()->setText(comentario);
        th::click(th::findButton(dialog, "Confirmar Refugo"));
        QVERIFY(th::waitUntil([&] { return !t.notices().isEmpty(); }));
        const Notice n = t.notices().last();
        if (falha) {
            QVERIFY(n.text.startsWith("Erro ao registrar refugo: "));
            QCOMPARE(n.color.name(), QString("#f44336"));
        } else {
            QCOMPARE(n.text, QString("Refugo de 3 unidades registrado com sucesso!"));
            QCOMPARE(n.color.name(), QString("#4caf50"));
        }
        const QJsonObject input = t.server.graphqlRequests("registrarRefugo").first().variables().value("input").toObject();
        QCOMPARE(input.value("codDefeito").toInt(), 5);
        QCOMPARE(input.value("qtDefeito").toInt(), 3);
        QCOMPARE(input.contains("comentario"), !comentario.isEmpty());
        QCOMPARE(input.value("comentario").toString(), comentario.trimmed());
    }

    void scrapCancelledCallsNothing()
    {
        Tela t;
        t.restaurar();
        t.showAndStart();
        th::click(t.view->controlWidget()->refugoButton());
        auto *dialog = t.window.findChild<RefugoDialog *>();
        QVERIFY(dialog);
        th::click(th::findButton(dialog, "Cancelar"));
        QTest::qWait(100);
        QCOMPARE(t.count("registrarRefugo"), 0);
        QVERIFY(t.notices().isEmpty());
    }

    void pauseThenClose_data()
    {
        QTest::addColumn<QTime>("hora");
        QTest::addColumn<bool>("volta");
        QTest::newRow("working hours: resumes") << QTime(10, 0) << true;
        QTest::newRow("after hours: stays paused") << QTime(18, 30) << false;
    }

    void pauseThenClose()
    {
        QFETCH(QTime, hora);
        QFETCH(bool, volta);
        Tela t;
        t.timerGuardado(40, false, std::nullopt);
        t.restaurar();
        t.showAndStart();
        t.timer().start();
        QVERIFY(th::waitUntil([&] { return t.view->controlWidget()->inputs().isRunning; }));
        t.env->clock().setNow(QDateTime(QDate(2026, 3, 2), hora));
        th::click(t.view->controlWidget()->pausarButton());
        QCOMPARE(t.timer().state().motivoPausa().value_or(QString()), QString("Pausa manual"));
        QVERIFY(!t.timer().state().isRunning());
        QVERIFY(th::waitUntil([&] { return th::hasText(&t.window, "Troca de molde"); }));
        th::click(th::findButton(&t.window, "Fechar"));
        QCOMPARE(t.timer().state().isRunning(), volta);
        QCOMPARE(t.timer().state().elapsed().count(), qint64(40));
        QCOMPARE(t.count("iniciarParada"), 0);
    }

    void pauseWithReason_data()
    {
        QTest::addColumn<bool>("falha");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }

    void pauseWithReason()
    {
        QFETCH(bool, falha);
        Tela t;
        t.restaurar();
        t.showAndStart();
        t.timer().start();
        if (falha) {
            t.server.onGraphQL("iniciarParada", boom("máquina sem parada"));
        }
        th::click(t.view->controlWidget()->pausarButton());
        QVERIFY(th::waitUntil([&] { return th::hasText(&t.window, "Troca de molde"); }));
        th::click(th::findByText(&t.window, "Troca de molde"));
        QVERIFY(th::waitUntil([&] { return !t.notices().isEmpty(); }));
        const Notice n = t.notices().last();
        if (falha) {
            QVERIFY(n.text.startsWith("Erro ao registrar parada: "));
            QCOMPARE(n.color.name(), QString("#f44336"));
        } else {
            QCOMPARE(n.text, QString("Parada registrada"));
            QCOMPARE(n.durationMs, 4000);
        }
        QCOMPARE(t.server.graphqlRequests("iniciarParada").first().variables().value("input").toObject().value("codigoMotivo").toInt(), 2);
        QVERIFY(!t.timer().state().isRunning());
        QCOMPARE(t.timer().state().motivoPausa().value_or(QString()), QString("Pausa manual"));
    }

    void continueStartsTheTimer()
    {
        Tela t;
        t.timerGuardado(12, false, QString("Pausa manual"));
        t.restaurar();
        t.showAndStart();
        QVERIFY(!t.timer().state().isRunning());
        th::click(t.view->controlWidget()->continuarButton());
        QVERIFY(t.timer().state().isRunning());
        QCOMPARE(t.timer().state().elapsed().count(), qint64(12));
        QVERIFY(th::waitUntil([&] { return t.view->controlWidget()->pausarButton()->isVisible(); }));
        QVERIFY(t.notices().isEmpty());
    }

    void finishAnswer_data()
    {
        QTest::addColumn<bool>("tocarFora");
        QTest::newRow("Cancelar") << false;
        QTest::newRow("tap outside") << true;
    }

    void finishAnswer()
    {
        QFETCH(bool, tocarFora);
        Tela t;
        t.timerGuardado(90, false, QString("Pausa manual"));
        t.restaurar(35);
        t.showAndStart();
        th::click(t.view->controlWidget()->finalizarButton());
        OverlayDialog *d = OverlayDialog::topDialog(&t.window);
        QVERIFY(d);
        QVERIFY(th::hasText(d, "Quantidade total acumulada: 35 unidades"));
        QVERIFY(th::hasText(d, "Confirma a finalização do apontamento?"));
        if (tocarFora) {
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
        } else {
            th::click(th::findButton(d, "Cancelar"));
        }
        QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&t.window) == nullptr; }));
        QTest::qWait(50);
        QCOMPARE(t.count("finalizarApontamento"), 0);
        QCOMPARE(t.timer().state().elapsed().count(), qint64(90));
    }

    void finish_data()
    {
        QTest::addColumn<int>("produzidaDepois");
        QTest::addColumn<bool>("concluida");
        QTest::newRow("OP complete") << 600 << true;
        QTest::newRow("one unit short") << 599 << false;
    }

    void finish()
    {
        QFETCH(int, produzidaDepois);
        QFETCH(bool, concluida);
        Tela t;
        t.timerGuardado(90, false, QString("Pausa manual"));
        t.restaurar(20);
        t.showAndStart();
        t.server.graphqlData("progressoOP", progresso(produzidaDepois));
        th::click(t.view->controlWidget()->finalizarButton());
        th::click(th::findButton(OverlayDialog::topDialog(&t.window), "Finalizar"));
        QVERIFY(th::waitUntil([&] { return t.count("finalizarApontamento") == 1; }));
        QCOMPARE(t.server.graphqlRequests("finalizarApontamento").first().variables().value("input").toObject().value("qtProduzida").toInt(), 20);
        QCOMPARE(t.timer().state().elapsed().count(), qint64(0));
        QCOMPARE(t.timer().state().motivoPausa().value_or(QString()), QString("Reset manual"));
        if (concluida) {
            QVERIFY(th::waitUntil([&] { return th::hasText(&t.window, "OP Finalizada com Sucesso!"); }));
            OverlayDialog *d = OverlayDialog::topDialog(&t.window);
            QVERIFY(!d->isDismissible());
            QVERIFY(th::hasText(d, "OP 26001 foi concluída!"));
            QVERIFY(th::hasText(d, "Quantidade produzida: 600"));
            QVERIFY(th::hasText(d, "Meta: 600"));
            QCOMPARE(t.flow->state().step, ApontamentoFlowStep::escolhaOP);
            th::click(th::findButton(d, "OK"));
            QVERIFY(th::waitUntil([&] { return t.flow->state().step == ApontamentoFlowStep::identificacaoOperador; }));
        } else {
            QVERIFY(t.noticeWith("Apontamento finalizado! Total: 20 unidades", "#4caf50"));
            QCOMPARE(t.flow->state().step, ApontamentoFlowStep::escolhaOP);
        }
    }

    void finishWithoutQuantitySendsZero()
    {
        Tela t;
        QJsonObject semQtd = apontamento(501, 0);
        semQtd.remove("qtProduzida");
        t.flow->restaurarApontamentoAtivo({.apontamento = ApontamentoProducao::fromJson(semQtd),
                                           .departamento = Tela::departamento(),
                                           .maquina = Tela::maquina(),
                                           .op = Tela::op(),
                                           .operador = Tela::operador()});
        t.showAndStart();
        th::click(t.view->controlWidget()->finalizarButton());
        QVERIFY(th::hasText(&t.window, "Quantidade total acumulada: 0 unidades"));
        th::click(th::findButton(OverlayDialog::topDialog(&t.window), "Finalizar"));
        QVERIFY(th::waitUntil([&] { return t.count("finalizarApontamento") == 1; }));
        QCOMPARE(t.server.graphqlRequests("finalizarApontamento").first().variables().value("input").toObject().value("qtProduzida").toInt(), 0);
    }

    void finishRefusedIsShown()
    {
        Tela t;
        t.timerGuardado(90, false, QString("Pausa manual"));
        t.restaurar(20);
        t.showAndStart();
        t.server.onGraphQL("finalizarApontamento", boom("quantidade menor que a registrada"));
        th::LogCapture log;
        th::click(t.view->controlWidget()->finalizarButton());
        th::click(th::findButton(OverlayDialog::topDialog(&t.window), "Finalizar"));
        QVERIFY(th::waitUntil([&] { return !t.notices().isEmpty(); }));
        const Notice n = t.notices().last();
        QVERIFY2(n.text.startsWith("Erro ao finalizar apontamento: "), qPrintable(n.text));
        QVERIFY(n.text.contains("quantidade menor que a registrada"));
        QCOMPARE(n.color.name(), QString("#f44336"));
        QVERIFY(log.contains("Erro ao finalizar apontamento: Erro ao finalizar apontamento: "));
        // The reset before asking the server stays; the logging and the screen stay.
        QCOMPARE(t.timer().state().elapsed().count(), qint64(0));
        QCOMPARE(t.timer().state().motivoPausa().value_or(QString()), QString("Reset manual"));
        QCOMPARE(t.flow->state().step, ApontamentoFlowStep::telaApontamento);
        QVERIFY(t.flow->state().apontamentoAtivo.has_value());
        QCOMPARE(t.view->estado(), TelaApontamentoView::Estado::normal);
    }
};

QTEST_MAIN(TelaApontamentoTest)
#include "tela_apontamento.moc"
