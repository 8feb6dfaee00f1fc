/*
 * Drives the logging screen through the Tela fixture and checks what comes out: widget texts, flow
 * and timer state, log lines, notices and the requests the scripted server received. Apart from
 * the panel width test, the test bodies build their own Tela, so no server script, stored timer or
 * flow state passes from one to the next. The usual order is to script answers, store a timer if
 * needed, restore a logging into the flow, show the window, then wait for a condition, because
 * answers arrive through the event loop. Time-based behaviour depends on the environment's clock,
 * which moves when a test advances it. Functions ending in _data feed rows to the function of the
 * same name.
 */
#include "core/providers/inspecao_providers.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/inspecao_tecnica_view.h"
#include "features/dashboard/apontamentos/widgets/cycle_flow_stepper.h"
#include "features/dashboard/apontamentos/widgets/historico_apontamentos.h"
#include "features/dashboard/apontamentos/widgets/info_history_panel.h"
#include "presentation/widgets/web_pdf_viewer.h"
#include "support/tela_apontamento_fixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <ctime>

using namespace telafx;

// The logging screen: the start-up decision on the timer, the screen states, its regions (header,
// panel limit, history, inspections, cycle flow), and what it does once the flow leaves it.
class TelaApontamentoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the zone is set before any Tela
    // exists or any time is converted.
    void initTestCase()
    {
        // A zone without daylight saving, three hours behind UTC: local times are checkable.
        qputenv("TZ", "America/Sao_Paulo");
        // The C library keeps the zone it has already read; without this call a changed TZ might
        // not reach later local-time conversions.
        tzset();
    }

    // --- start-up ----------------------------------------------------------------------------

    void startupDecision_data()
    {
        // True puts a stored timer and a restored logging in place before the screen is shown;
        // false leaves the flow without a logging, so that the screen has to request one itself.
        QTest::addColumn<bool>("comApontamento");
        QTest::addColumn<int>("iniciarDelayMs"); // -1: the start answers before the wait ends
        // This and the next two columns describe the timer before the decision. They serve twice:
        // as the stored state in rows with a logging, and as the values the "Timer state" log line
        // must report in all rows.
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<bool>("rodandoDepois");
        QTest::addColumn<qint64>("elapsedDepois");

        // The 3000 ms delay keeps the server's answer outstanding, so the decision is taken while
        // no logging exists yet. This is the one row in which a stopped timer ends up running.
        QTest::newRow("new logging not yet created: start from zero")
            << false << 3000 << qint64(0) << false << "" << "🔍 [TELA_APONTAMENTO] Novo apontamento - iniciando timer com 0s"
            << true << qint64(0);
        // With -1 no delayed answer is scripted; the test waits until the flow holds logging 501
        // before it moves the clock. The timer is still at 0 s, but the logging now exists, so the
        // outcome is that of an existing logging at zero.
        QTest::newRow("new logging created during the wait: leave it")
            << false << -1 << qint64(0) << false << ""
            << "⚠️ [TELA_APONTAMENTO] Apontamento ativo existe (501) mas timer local está zerado. Evitando auto-start para prevenir reset."
            << false << qint64(0);
        // After the decision the count may be 100 or a little more, since a running timer goes on
        // ticking.
        QTest::newRow("running timer")
            << true << 0 << qint64(100) << true << "" << "🔍 [TELA_APONTAMENTO] Timer já está rodando - não faz nada" << true
            << qint64(100);
        // This timer has both a reason and 50 s on it. The expected line is the one naming the
        // reason, not the one about accumulated time, which belongs to the row below.
        QTest::newRow("paused timer")
            << true << 0 << qint64(50) << false << "Pausa manual"
            << "🔍 [TELA_APONTAMENTO] Timer está pausado (Pausa manual) - mantém pausado" << false << qint64(50);
        // Stopped, 30 s counted and no reason: the time alone is enough to keep the screen from
        // starting the timer.
        QTest::newRow("stopped with time")
            << true << 0 << qint64(30) << false << ""
            << "🔍 [TELA_APONTAMENTO] Timer tem tempo acumulado (30s) mas não está rodando - mantém parado (hot reload detectado)"
            << false << qint64(30);
        // Nothing in the timer tells this case from a new logging: 0 s, stopped, no reason. The
        // active logging makes the difference, and the timer must stay stopped.
        QTest::newRow("existing logging at zero")
            << true << 0 << qint64(0) << false << ""
            << "⚠️ [TELA_APONTAMENTO] Apontamento ativo existe (501) mas timer local está zerado. Evitando auto-start para prevenir reset."
            << false << qint64(0);
    }

    // The two ways in, a restored logging or a new one, differ up to the clock's advance; from
    // there both pass through the same checks. A change to the decision has to keep the log texts
    // too, since they show which branch was taken.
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
            // The timer is stored before the flow is restored, so it is already there when the
            // logging becomes active. A blank reason in the table becomes nullopt, the form in
            // which the timer state expresses "no reason".
            t.timerGuardado(elapsed, running, motivo.isEmpty() ? std::nullopt : std::optional<QString>(motivo));
            t.restaurar();
        } else {
            t.semApontamento();
            // Just the delayed row replaces the fixture's answer for iniciarApontamento. The row
            // with -1 keeps the default one.
            if (iniciarDelayMs > 0) {
                ScriptedResponse r = ScriptedResponse::graphqlData("iniciarApontamento", apontamento(501, 0));
                r.delayMs = iniciarDelayMs;
                t.server.onGraphQL("iniciarApontamento", r);
            }
        }
        t.show();
        // The screen must have put its wait on the clock before the test advances it, otherwise
        // the advance would pass with nothing to end.
        QVERIFY(th::waitUntil([&] { return t.env->clock().pendingTimers() > 0; }));
        if (!comApontamento) {
            QVERIFY(log.contains("🔍 [TELA_APONTAMENTO] Iniciando novo apontamento"));
            QVERIFY(th::waitUntil([&] { return t.count("iniciarApontamento") == 1; }));
            if (iniciarDelayMs > 0) {
                // Confirms that the start is really still unanswered at this point; otherwise the
                // row would be testing the case of the next one.
                QCOMPARE(t.view->estado(), TelaApontamentoView::Estado::iniciando);
                QVERIFY(th::hasText(&t.window, "Iniciando Apontamento"));
            } else {
                // Here the opposite is needed: the answer has to be in the flow before the wait
                // ends.
                QVERIFY(th::waitUntil([&] { return t.flow->state().apontamentoAtivo.has_value(); }));
            }
        } else {
            QVERIFY(log.contains("🔍 [TELA_APONTAMENTO] Continuando apontamento existente ID: 501"));
            QVERIFY(log.contains("🔍 [TELA_APONTAMENTO] hrIniProd: 11:05:00"));
        }
        // Ends the screen's start-up wait. The decision is then taken from the event loop, hence
        // the wait for sequenciaInicialConcluida() before anything is checked.
        t.env->clock().advance(1000);
        QVERIFY(th::waitUntil([&] { return t.view->sequenciaInicialConcluida(); }));
        // On failure the whole captured log is printed, which shows the branch that was taken
        // instead.
        QVERIFY2(log.contains(linha), qPrintable(log.lines().join('\n')));
        // The reported state is the one found, not the one left behind: the first row logs
        // isRunning=false and elapsed=0s although its timer runs afterwards.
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
        // An existing logging must not cause a second one to be created, and a new one must be
        // requested exactly once.
        QCOMPARE(t.count("iniciarApontamento"), comApontamento ? 0 : 1);
        // Never twice: nothing more happens later.
        QCOMPARE(log.count("Timer state: isRunning="), 1);
    }

    // A timer already stored for the same OP and machine supplies the time in the log, in seconds
    // and as hours, minutes and seconds.
    void knownTimerLogsItsTime()
    {
        Tela t;
        OpTimerState::Fields f;
        f.id = 77;
        f.codOp = kOp;
        f.codOperador = 1;
        f.codMaq = kMaq;
        // 3725 s is 1 x 3600 + 2 x 60 + 5, which gives the 01:02:05 expected below.
        f.elapsed = std::chrono::seconds(3725);
        f.motivoPausa = QString("Pausa manual");
        // The key is made from the OP and machine, so both must match the restored logging for the
        // timer to be found. The fields above repeat the same two codes.
        t.env->timers().put(OpTimerState::storageKey(kOp, kMaq), OpTimerState(f).toJson().toJson());
        t.restaurar();
        // Capturing starts after the restore, so the line has to be written once the screen is
        // shown, not while the flow is being restored.
        th::LogCapture log;
        t.showAndStart();
        QVERIFY(log.contains("🔍 [TELA_APONTAMENTO] Timer provider já conhece este apontamento - usando tempo: 3725s (01:02:05)"));
    }

    // One view goes through both situations. That also shows the error card is not final:
    // restoring a logging brings the same view back to its normal state.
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
        // The error has to be in the flow's state here; without it the checks that follow would
        // prove nothing about how the screen treats an error.
        QVERIFY(t.flow->state().error.has_value());
        QCOMPARE(t.view->estado(), TelaApontamentoView::Estado::normal);
        QVERIFY(t.view->controlWidget()->isVisible());
    }

    // --- regions -------------------------------------------------------------------------

    void panelLimitFromDepartments_data()
    {
        // Entries are built from code, name, quantity already logged and maximum. The restored
        // logging belongs to department 30, which decides the entry the panel should use.
        QTest::addColumn<QJsonArray>("deptos");
        QTest::addColumn<int>("limite"); // -1: none
        QTest::addColumn<int>("jaApontado");
        QTest::addColumn<bool>("completo");
        // Department 30 is second on purpose: taking the first entry would give 600 logged and a
        // complete department instead of 240 of 600.
        QTest::newRow("the selected department") << QJsonArray{depto(20, "Moldagem", 600, 600), depto(30, "Corte", 240, 600)}
                                                 << 600 << 240 << false;
        // Department 30 is missing, so department 20 stands in: 600 logged of 600, hence complete.
        // The second entry would have given 0.
        QTest::newRow("not in the list: the first entry") << QJsonArray{depto(20, "Moldagem", 600, 600), depto(40, "Tingir", 0, 0)}
                                                          << 600 << 600 << true;
        // Without a maximum there is nothing to reach, so the department is not complete even with
        // 240 logged.
        QTest::newRow("no maximum") << QJsonArray{depto(30, "Corte", 240, std::nullopt)} << -1 << 240 << false;
        QTest::newRow("empty list") << QJsonArray{} << -1 << 0 << false;
    }

    // Checks the control panel's inputs twice, before and after the departments arrive, because
    // defaults taken from a half-loaded list would show a wrong limit to the operator.
    void panelLimitFromDepartments()
    {
        QFETCH(QJsonArray, deptos);
        QFETCH(int, limite);
        QFETCH(int, jaApontado);
        QFETCH(bool, completo);
        Tela t;
        ScriptedResponse r = ScriptedResponse::graphqlData("progressoDepartamentos", deptos);
        // The delay leaves time to read the inputs while the request is still under way.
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
        // No maximum is read as -1, the table's mark for it, which keeps "no limit" apart from a
        // limit of 0.
        QCOMPARE(in.qtdeMaxima.value_or(-1), limite);
        QCOMPARE(in.qtdeJaApontada, jaApontado);
        QCOMPARE(in.departamentoCompleto, completo);
    }

    // The server's order is 503, no id, 502, 501. The list must show the entry without an id first
    // and then 501, 502, 503, whatever order they came in.
    void historyOldestFirst()
    {
        Tela t;
        // Removing the key, rather than leaving the 0, is what makes the title read "#null".
        QJsonObject semId = apontamento(0, 7, false);
        semId.remove("idApProd");
        QJsonObject fracao = apontamento(502, 30, false);
        fracao.insert("dtIniProd", "2025-03-05");
        // The time carries fractions of a second, which must not spoil the parsing. It is UTC:
        // 13:07:45 minus three hours is shown as 10:07, and the end at 15:00 as 12:00.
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
        // Index 2 is logging 502 in the sorted list, so this check depends on the order verified
        // just above.
        QCOMPARE(periodos.at(2), QString("05/03/2025 10:07 - 12:00"));
        QCOMPARE(periodos.at(3), QString("02/03/2026 08:05 - -")); // still running
        QCOMPARE(t.view->findChildren<QLabel *>("AtivoBadge").size(), 1);
        QVERIFY((th::findByText(t.view, "Produzido: 12 un.", false) != nullptr));
    }

    // The same view goes from an empty list to a failed reload. The error must replace the "none
    // found" text, though an earlier answer had succeeded.
    void historyEmptyAndError()
    {
        Tela t;
        t.server.graphqlData("apontamentosPorOP", QJsonArray{});
        t.restaurar();
        t.show();
        QVERIFY(th::waitUntil([&] { return (th::findByText(t.view, "Nenhum apontamento encontrado.", false) != nullptr); }));
        t.server.onGraphQL("apontamentosPorOP", boom("fora do ar"));
        // A new script alone changes nothing on screen; invalidating the provider is what makes it
        // ask again and meet the failure.
        t.ap->apontamentosPorOPProvider(kOp).invalidate();
        QVERIFY(th::waitUntil([&] { return th::findByTextContaining(t.view, "Erro ao carregar apontamentos: ", false) != nullptr; }));
    }

    // Uses the panel alone, without screen or server. The limit is inclusive: 799 pixels stack the
    // two parts and 800 puts them side by side, and the change has to work in both directions.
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
        // Three kinds of value drive three cases: an object is a product, null is a successful
        // answer without one, and undefined makes the test script a failure.
        QTest::addColumn<QJsonValue>("produto"); // undefined: the lookup fails
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<bool>("acoes");
        // The code arrives as the text "0042" and is shown as "Cód: 42", without its leading
        // zeros.
        QTest::newRow("found") << QJsonValue(QJsonObject{{"codigo", "0042"}, {"produto", "Bojo Bolha M Nude"}})
                               << "OP 26001 - Bojo Bolha M Nude" << true;
        // A default QJsonValue is null, not undefined, so the lookup succeeds here. The title
        // stays at "Carregando..." even then, and the buttons are enabled.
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
        // The lookup has to be over before the title is read: the row without a product expects
        // "Carregando..." as the final title, not as a passing one.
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
        // The expected texts also choose the check: one starting with "/" means a dialog with a
        // viewer, anything else is the text of a notice with no dialog.
        QTest::addColumn<QJsonValue>("prodImagem");
        QTest::addColumn<QString>("imagem");  // the dialog's address end, or the notice
        QTest::addColumn<QString>("desenho");
        // The space in the file name must be percent-encoded, so "desenho 10011.pdf" ends the
        // address as "desenho%2010011.pdf".
        QTest::newRow("a file") << QJsonValue("desenho 10011.pdf") << "/api/pdfs/desenho%2010011.pdf"
                                << "/api/pdfs/desenho%2010011.pdf";
        // An empty file name opens the image dialog, but no address is made of it (nothing is
        // fetched): the viewer gets none.
        QTest::newRow("empty name") << QJsonValue("") << "/"
                                    << "Nenhum desenho técnico disponível.";
        QTest::newRow("none") << QJsonValue() << "Nenhuma imagem disponível." << "Nenhum desenho técnico disponível.";
    }

    // Presses both buttons in turn on one screen, so what the first press leaves behind has to be
    // cleared before the second.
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
            // Notices are kept in a history; without clearing it, one from the image button could
            // satisfy the check for the drawing button.
            NoticeHost::of(&t.window)->clearHistory();
            th::click(th::findButton(t.view, botoes[i]));
            // Read directly after the click, with no wait: the dialog has to be open by the time
            // the click returns.
            OverlayDialog *d = OverlayDialog::topDialog(&t.window);
            if (esperados[i].startsWith('/')) {
                QVERIFY2(d, qPrintable(botoes[i]));
                QVERIFY(th::hasText(d, titulos[i]));
                auto *viewer = d->findChild<WebPdfViewer *>();
                QVERIFY(viewer);
                // A bare "/" marks the dialog that opens with an empty viewer address.
                if (esperados[i] == QLatin1String("/")) {
                    QVERIFY2(viewer->url().isEmpty(), qPrintable(viewer->url()));
                } else {
                    // Just the end is compared, because the part in front depends on where the
                    // test server listens.
                    QVERIFY2(viewer->url().endsWith(esperados[i]), qPrintable(viewer->url()));
                }
                QCOMPARE(viewer->title(), titulos[i]);
                th::click(th::findButton(d, "Fechar"));
                // The next pass looks for the top dialog again and would mistake this one for its
                // own if it were still closing.
                QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&t.window) == nullptr; }));
            } else {
                QVERIFY(!d);
                QVERIFY(t.noticeWith(esperados[i], "#323232"));
            }
        }
    }

    // The page must receive the flow's OP, department and operator, since it is opened with
    // arguments rather than being bound to the screen.
    void inspectionPageFromTheHeader()
    {
        Tela t;
        t.restaurar();
        t.show();
        // The header's buttons depend on the product lookup, so a click before it ends could hit a
        // disabled button.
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

    // Pressing a step of the cycle produces a notice and nothing more. The pressed step is
    // Moldagem, while the flow's selected department must remain 30.
    void stepActionOnlyTellsTheDepartment()
    {
        Tela t;
        t.restaurar();
        t.show();
        CycleFlowStepper *stepper = nullptr;
        // The stepper is built after its data has arrived, so the search is repeated until it
        // finds one and the pointer is kept from inside the condition.
        QVERIFY(th::waitUntil([&] { return (stepper = t.view->findChild<CycleFlowStepper *>()) != nullptr; }));
        QCOMPARE(stepper->steps().size(), 2);
        th::click(stepper->steps().first());
        QVERIFY(t.noticeWith("Departamento selecionado: Moldagem", "#4caf50"));
        QCOMPARE(t.notices().last().durationMs, 2000);
        QCOMPARE(t.flow->state().departamentoSelecionado->codDepto, 30);
    }

    // Two sources fail at once. Each message must appear in its own region, while the control
    // panel and the header stay usable.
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

    // --- leaving -------------------------------------------------------------------------

    // Back from the logging screen, or identification after finishing, clears the flow's OP.
    // The outgoing screen (the host page keeps it for its transition) asks for nothing more:
    // no source of OP 0 is loaded.
    void leavingScreenAsksForNothing_data()
    {
        QTest::addColumn<bool>("finalizando");
        QTest::newRow("back") << false;
        QTest::newRow("finished, then identification") << true;
    }

    // Loads the screen fully, takes the OP away from the flow in one of two ways, and then looks
    // for requests made with the OP gone.
    void leavingScreenAsksForNothing()
    {
        QFETCH(bool, finalizando);
        Tela t;
        t.restaurar();
        t.show();
        // Both sources must have been asked before leaving; otherwise a first, legitimate request
        // could still be pending when the flow changes.
        QVERIFY(th::waitUntil(
            [&] { return t.count("buscarOPsFilhas") == 1 && t.count("progressoOP") == 1; }));
        QVERIFY(th::waitUntil([&] { return th::hasTextContaining(t.view, "Bojo Bolha M Nude"); }));
        // Looks through all recorded requests for OP 0 under either name, as the sources differ in
        // what they call the variable.
        const auto pedidosDaOp0 = [&t] {
            int n = 0;
            for (const RecordedRequest &r : t.server.requests()) {
                const QJsonObject v = r.variables();
                for (const char *chave : {"codOp", "codOpPai"}) {
                    // The presence check matters: a missing key also reads as 0 through toInt(),
                    // so requests without an OP would otherwise be counted.
                    if (v.contains(QLatin1String(chave)) &&
                        v.value(QLatin1String(chave)).toInt() == 0) {
                        ++n;
                    }
                }
            }
            return n;
        };
        if (finalizando) {
            th::await(t.flow->finalizarApontamento(20));
            // Finishing leads to the choice of OP first; the step back to identification is a
            // separate call, as the screen would make it.
            QCOMPARE(t.flow->state().step, ApontamentoFlowStep::escolhaOP);
            t.flow->voltarParaIdentificacao();
        } else {
            t.flow->voltarEtapa();
        }
        // Makes sure the OP is really gone, since with an OP still selected no request for OP 0
        // could be expected.
        QVERIFY(!t.flow->state().opSelecionada.has_value());
        // Something that must not happen cannot be waited for, so the test gives late requests a
        // fixed time to show up.
        QTest::qWait(200);
        QCOMPARE(pedidosDaOp0(), 0);
        // What it showed stays for the transition.
        QVERIFY(th::hasTextContaining(t.view, "Bojo Bolha M Nude"));
    }

    // The history keeps its entries (and so its scroll position) while the flow changes around
    // it; only other loggings rebuild it.
    void historyKeptAcrossFlowChanges()
    {
        Tela t;
        QJsonArray lista;
        for (int id = 501; id <= 512; ++id) {
            // Twelve entries, 501 to 512 with quantities 1 to 12, make the list longer than its
            // visible area so that it can scroll.
            lista.append(apontamento(id, id - 500, id < 512));
        }
        t.server.graphqlData("apontamentosPorOP", lista);
        t.restaurar();
        t.show();
        QVERIFY(th::waitUntil(
            [&] { return th::findByText(t.view, "Apontamento #512", false) != nullptr; }));
        t.view->historico()->section()->setExpanded(true);
        QScrollBar *barra = t.view->historico()->scrollArea()->verticalScrollBar();
        // Until the layout has given the bar a range, half of its maximum would be 0 and a lost
        // position would go unnoticed.
        QVERIFY(th::waitUntil([&] { return barra->maximum() > 0; }));
        // The middle differs from both ends, so a jump to the top or the bottom changes the value.
        barra->setValue(barra->maximum() / 2);
        const int posicao = barra->value();
        // A QPointer turns null when its widget is destroyed, which reveals a rebuild even if the
        // new entries look identical.
        QPointer<QWidget> primeiro = t.view->findChild<QLabel *>("HistoricoTitulo");
        QVERIFY(primeiro);

        // A machine stop: the flow loads and publishes twice; a reload of the history that brings
        // the same loggings changes nothing either.
        th::await(t.flow->registrarParada(2));
        QVERIFY(!t.flow->state().error.has_value());
        t.ap->apontamentosPorOPProvider(kOp).invalidate();
        QVERIFY(th::waitUntil(
            [&] { return !t.ap->apontamentosPorOPProvider(kOp).peek().isRefreshing(); }));
        // Leaves time for a late rebuild or a deferred deletion before the entry and the position
        // are compared.
        QTest::qWait(50);
        QVERIFY(primeiro);
        QCOMPARE(barra->value(), posicao);

        // The counterpart: a list with one more logging must still reach the screen, so keeping
        // entries may not turn into ignoring changes.
        lista.append(apontamento(513, 1));
        t.server.graphqlData("apontamentosPorOP", lista);
        t.ap->apontamentosPorOPProvider(kOp).invalidate();
        QVERIFY(th::waitUntil(
            [&] { return th::findByText(t.view, "Apontamento #513", false) != nullptr; }));
    }

    // --- the inspection page over the screen ------------------------------------------------

    // The page covers the screen: Tab and Shift+Tab go round the page's own fields, and what is
    // typed never reaches the covered quantity field.
    void inspectionPageHoldsTheKeyboard()
    {
        Tela t;
        t.restaurar();
        t.show();
        QVERIFY(th::waitUntil([&] { return th::findButton(t.view, "Inspeção")->isEnabled(); }));
        th::click(th::findButton(t.view, "Inspeção"));
        // value(0) gives a null pointer for an empty list, so a page that failed to open ends in
        // the check below and not in a crash.
        InspecaoTecnicaView *page = InspecaoTecnicaView::openPages(&t.window).value(0);
        QVERIFY(page);
        QVERIFY(th::waitUntil([&] { return page->quantidadeField() != nullptr; }));
        // Keyboard focus exists only in an active window; without this step focusWidget() could be
        // null or lie elsewhere.
        t.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t.window));
        page->quantidadeField()->edit()->setFocus();
        QVERIFY(th::waitUntil(
            [&] { return QApplication::focusWidget() == page->quantidadeField()->edit(); }));
        QLineEdit *coberto = t.view->controlWidget()->quantidadeField()->edit();
        // 60 steps forward, then 20 back. The focus is examined after each one, so a single field
        // that leads out of the page is enough to fail.
        for (int i = 0; i < 80; ++i) {
            const Qt::KeyboardModifiers mod = i < 60 ? Qt::NoModifier : Qt::ShiftModifier;
            // Qt reports Shift+Tab as Key_Backtab with the shift modifier, not as Key_Tab, so the
            // backward steps have to send that key.
            QTest::keyClick(QApplication::focusWidget(), mod ? Qt::Key_Backtab : Qt::Key_Tab, mod);
            // The digit goes to whatever has the focus at that moment. A covered field that
            // received it would still hold it at the end.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
            QCoreApplication::processEvents();
            QWidget *foco = QApplication::focusWidget();
            // A null focus fails as well, as it is neither the page nor inside it, and the message
            // then says "nothing".
            QVERIFY2(foco == page || page->isAncestorOf(foco),
                     qPrintable(QStringLiteral("Tab %1 left the page for %2")
                                    .arg(i)
                                    .arg(foco ? foco->metaObject()->className() : "nothing")));
        }
        QVERIFY(coberto->text().isEmpty());
        page->fechar();
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TelaApontamentoTest)
#include "tela_apontamento.moc"
