/*
 * Presses the control panel's buttons as an operator would and follows each action to its end: the
 * request's input, the notice with its colour, the reloads, the flow's step and the timer. The
 * tests build their own Tela, restore a logging into it, and call showAndStart() before pressing
 * anything. Server failures are scripted before the press that meets them, and results are waited
 * for, since the answers come through the event loop. Where nothing should happen, a short fixed
 * wait comes before the check. The finishing tests also depend on order, because the timer is
 * reset before the server has accepted.
 */
#include "core/widgets/overlay_dialog.h"
#include "features/dashboard/apontamentos/widgets/refugo_dialog.h"
#include "support/tela_apontamento_fixture.h"

#include <QJsonDocument>
#include <ctime>

using namespace telafx;

// The control panel's actions on the logging screen: register a quantity, scrap, pause with a
// stop reason, continue and finish, with their notices, reloads, timer and failures.
class TelaApontamentoAcoesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test function, ahead of any Tela, so the times used by the pause
    // tests are read in one known zone on any machine.
    void initTestCase()
    {
        // A zone without daylight saving, three hours behind UTC: local times are checkable.
        qputenv("TZ", "America/Sao_Paulo");
        // Makes the C library take up the changed variable, as it may have read another zone
        // already.
        tzset();
    }

    // --- actions -------------------------------------------------------------------------

    void registerQuantity()
    {
        // Follows one accepted quantity from the panel to the request, the notice, the reload of
        // the departments and the emptied field.
        Tela t;
        t.restaurar();
        t.showAndStart();
        // The first load has to be complete before it is counted; if it were still to come, it
        // could pass for the reload that registering causes.
        QVERIFY(th::waitUntil(
            [&] { return t.ap->progressoDepartamentosProvider(kOp).peek().hasData(); }));
        const qsizetype deptos = t.count("progressoDepartamentos");
        t.registrarPeloPainel(5);
        QVERIFY(t.noticeWith("5 unidades registradas com sucesso!", "#4caf50"));
        QCOMPARE(t.server.graphqlRequests("registrarProducaoParcial")
                     .first()
                     .variables()
                     .value("input")
                     .toObject()
                     .value("qtProduzida")
                     .toInt(),
                 5);
        // Exactly one further request: the logged quantity changes the department's progress, so
        // the panel's limit must be fetched anew.
        QVERIFY(th::waitUntil([&] { return t.count("progressoDepartamentos") == deptos + 1; }));
        QVERIFY(t.view->controlWidget()->quantidadeField()->text().isEmpty());
    }

    // A refused quantity must give one error notice with the server's reason in it and must not
    // reload the departments.
    void registerQuantityFailureIsShown()
    {
        Tela t;
        t.restaurar();
        t.showAndStart();
        QVERIFY(th::waitUntil(
            [&] { return t.ap->progressoDepartamentosProvider(kOp).peek().hasData(); }));
        const qsizetype deptos = t.count("progressoDepartamentos");
        t.server.onGraphQL("registrarProducaoParcial", boom("limite do departamento"));
        th::LogCapture log;
        t.registrarPeloPainel(5);
        QVERIFY(th::waitUntil([&] { return !t.notices().isEmpty(); }));
        const Notice n = t.notices().last();
        // The start and the reason are checked separately, because the text between them is not
        // part of what this test fixes.
        QVERIFY2(n.text.startsWith("Erro ao registrar produção: "), qPrintable(n.text));
        QVERIFY(n.text.contains("limite do departamento"));
        QCOMPARE(n.color.name(), QString("#f44336"));
        QVERIFY(log.contains(
            "❌ [ERRO_REGISTRO] Erro ao registrar produção: Erro ao registrar produção: "));
        // Gives a mistaken reload or a second notice time to appear before both are ruled out.
        QTest::qWait(100);
        QCOMPARE(t.count("progressoDepartamentos"), deptos); // no reloads
        QCOMPARE(t.notices().size(), 1);
    }

    void scrap_data()
    {
        QTest::addColumn<bool>("falha");
        QTest::addColumn<QString>("comentario");
        QTest::newRow("accepted") << false << "";
        // The blanks around the comment are deliberate: the request has to carry "rebarba no
        // canto" without them.
        QTest::newRow("accepted with a comment") << false << " rebarba no canto ";
        QTest::newRow("refused") << true << "";
    }

    // Fills in the scrap dialog and compares the notice and the request. The request's input is
    // checked in the refused row too, as it is sent before the refusal.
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
        // The dialog opens before its defects are there, so the test waits for the entry it is
        // going to press.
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
        const QJsonObject input = t.server.graphqlRequests("registrarRefugo")
                                      .first()
                                      .variables()
                                      .value("input")
                                      .toObject();
        // Code 5 is sent for the entry chosen by its label "Rebarba", so this ties the visible
        // text to the code.
        QCOMPARE(input.value("codDefeito").toInt(), 5);
        QCOMPARE(input.value("qtDefeito").toInt(), 3);
        // Without a comment the key has to be absent, not present with a blank value.
        QCOMPARE(input.contains("comentario"), !comentario.isEmpty());
        QCOMPARE(input.value("comentario").toString(), comentario.trimmed());
    }

    // Cancelling must leave no trace: no request and no notice.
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
        // The hour at which the pause dialog is closed without a reason decides whether the timer
        // goes on.
        QTest::addColumn<QTime>("hora");
        QTest::addColumn<bool>("volta");
        QTest::newRow("working hours: resumes") << QTime(10, 0) << true;
        QTest::newRow("after hours: stays paused") << QTime(18, 30) << false;
    }

    // Pausing stops the timer at once; the dialog for the reason comes afterwards. Closing it
    // without a choice undoes the pause at 10:00 but leaves it in force at 18:30, and in neither
    // case is a stop sent.
    void pauseThenClose()
    {
        QFETCH(QTime, hora);
        QFETCH(bool, volta);
        Tela t;
        // Stored as stopped with 40 s, then started by hand below, so the start-up decision has no
        // part in the running state.
        t.timerGuardado(40, false, std::nullopt);
        t.restaurar();
        t.showAndStart();
        t.timer().start();
        // The panel follows the timer with a delay, and the pause button is usable once the panel
        // knows that the timer runs.
        QVERIFY(th::waitUntil([&] { return t.view->controlWidget()->inputs().isRunning; }));
        // The hour is set after start-up and before the press, so it is the one in force while the
        // dialog is open. The day is a Monday, which keeps a weekend from deciding the result.
        t.env->clock().setNow(QDateTime(QDate(2026, 3, 2), hora));
        th::click(t.view->controlWidget()->pausarButton());
        // Checked before the list of reasons has appeared: the pause does not wait for the dialog
        // or for the server.
        QCOMPARE(t.timer().state().motivoPausa().value_or(QString()), QString("Pausa manual"));
        QVERIFY(!t.timer().state().isRunning());
        QVERIFY(th::waitUntil([&] { return th::hasText(&t.window, "Troca de molde"); }));
        th::click(th::findButton(&t.window, "Fechar"));
        // The dialog closes first; its answer reaches the action from the event loop.
        QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&t.window) == nullptr; }));
        QTest::qWait(50);
        QCOMPARE(t.timer().state().isRunning(), volta);
        // Jumping to another hour must not be counted as work, so the time is still exactly the
        // stored 40 s.
        QCOMPARE(t.timer().state().elapsed().count(), qint64(40));
        QCOMPARE(t.count("iniciarParada"), 0);
    }

    void pauseWithReason_data()
    {
        QTest::addColumn<bool>("falha");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }

    // Choosing a reason sends the stop directly, without a confirmation. Accepted or refused, the
    // timer has to stay paused, since the operator did stop the machine.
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
        // The request carries code 2, the one belonging to the entry pressed by its label "Troca
        // de molde".
        QCOMPARE(t.server.graphqlRequests("iniciarParada")
                     .first()
                     .variables()
                     .value("input")
                     .toObject()
                     .value("codigoMotivo")
                     .toInt(),
                 2);
        QVERIFY(!t.timer().state().isRunning());
        // The timer keeps the reason set by the pause button; the chosen stop reason goes to the
        // server and does not replace it.
        QCOMPARE(t.timer().state().motivoPausa().value_or(QString()), QString("Pausa manual"));
    }

    // Continuing is local to the timer: it runs as soon as the click returns, keeps its 12 s and
    // gives no notice.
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
        // The buttons change after the timer does, so the return of the pause button has to be
        // waited for.
        QVERIFY(
            th::waitUntil([&] { return t.view->controlWidget()->pausarButton()->isVisible(); }));
        QVERIFY(t.notices().isEmpty());
    }

    void finishAnswer_data()
    {
        QTest::addColumn<bool>("tocarFora");
        QTest::newRow("Cancelar") << false;
        QTest::newRow("tap outside") << true;
    }

    // Refusing the confirmation in either way must neither send the request nor touch the 90 s on
    // the timer.
    void finishAnswer()
    {
        QFETCH(bool, tocarFora);
        Tela t;
        t.timerGuardado(90, false, QString("Pausa manual"));
        // The 35 restored here is the total that the confirmation dialog shows.
        t.restaurar(35);
        t.showAndStart();
        th::click(t.view->controlWidget()->finalizarButton());
        OverlayDialog *d = OverlayDialog::topDialog(&t.window);
        QVERIFY(d);
        QVERIFY(th::hasText(d, "Quantidade total acumulada: 35 unidades"));
        QVERIFY(th::hasText(d, "Confirma a finalização do apontamento?"));
        if (tocarFora) {
            // The click goes to the overlay itself, 3 pixels from its corner, which is outside the
            // card in the middle.
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
        } else {
            th::click(th::findButton(d, "Cancelar"));
        }
        QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&t.window) == nullptr; }));
        // The answer may reach the action after the dialog has gone, so a late request gets time
        // to show itself.
        QTest::qWait(50);
        QCOMPARE(t.count("finalizarApontamento"), 0);
        QCOMPARE(t.timer().state().elapsed().count(), qint64(90));
    }

    void finish_data()
    {
        // The OP's progress as the server reports it after finishing. With a goal of 600, 600
        // counts as complete and 599 does not.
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
        // Replaced once the screen has loaded its first progress, so that the answer fetched after
        // finishing decides between dialog and notice.
        t.server.graphqlData("progressoOP", progresso(produzidaDepois));
        th::click(t.view->controlWidget()->finalizarButton());
        th::click(th::findButton(OverlayDialog::topDialog(&t.window), "Finalizar"));
        QVERIFY(th::waitUntil([&] { return t.count("finalizarApontamento") == 1; }));
        QCOMPARE(t.server.graphqlRequests("finalizarApontamento")
                     .first()
                     .variables()
                     .value("input")
                     .toObject()
                     .value("qtProduzida")
                     .toInt(),
                 20);
        // Finishing empties the timer, and the reset leaves its own reason, "Reset manual", in
        // place of the earlier pause.
        QCOMPARE(t.timer().state().elapsed().count(), qint64(0));
        QCOMPARE(t.timer().state().motivoPausa().value_or(QString()), QString("Reset manual"));
        if (concluida) {
            QVERIFY(th::waitUntil(
                [&] { return th::hasText(&t.window, "OP Finalizada com Sucesso!"); }));
            OverlayDialog *d = OverlayDialog::topDialog(&t.window);
            // A tap outside may not close this dialog, since its button is what moves the flow on.
            QVERIFY(!d->isDismissible());
            QVERIFY(th::hasText(d, "OP 26001 foi concluída!"));
            QVERIFY(th::hasText(d, "Quantidade produzida: 600"));
            QVERIFY(th::hasText(d, "Meta: 600"));
            // The flow already stands at the choice of OP while the dialog is open; pressing OK
            // takes it further, to identification.
            QCOMPARE(t.flow->state().step, ApontamentoFlowStep::escolhaOP);
            th::click(th::findButton(d, "OK"));
            QVERIFY(th::waitUntil([&] {
                return t.flow->state().step == ApontamentoFlowStep::identificacaoOperador;
            }));
        } else {
            // The total in the notice is the logging's 20 units, not the 599 of the whole OP.
            QVERIFY(t.noticeWith("Apontamento finalizado! Total: 20 unidades", "#4caf50"));
            QCOMPARE(t.flow->state().step, ApontamentoFlowStep::escolhaOP);
        }
    }

    // A logging without a quantity must still be finishable: the dialog shows 0 units and the
    // request is sent.
    void finishWithoutQuantitySendsZero()
    {
        Tela t;
        QJsonObject semQtd = apontamento(501, 0);
        semQtd.remove("qtProduzida");
        // The flow is restored by hand because the logging has to lack the key altogether; the
        // other parts are the fixture's usual ones.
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
        QCOMPARE(t.server.graphqlRequests("finalizarApontamento")
                     .first()
                     .variables()
                     .value("input")
                     .toObject()
                     .value("qtProduzida")
                     .toInt(),
                 0);
    }

    // The server refuses to close the logging: the logging and the screen stay, and so does the
    // time worked on it. The timer is reset before the server answers, then put back as it was
    // (time, running or paused, reason) and stored; what goes to the server afterwards never
    // carries a lower time.
    void finishRefusedKeepsTheTime_data()
    {
        QTest::addColumn<bool>("rodando");
        QTest::newRow("paused by hand") << false;
        QTest::newRow("running") << true;
    }

    // Notes the timer just before the press and compares it after the refusal, field by field, in
    // the stored copy and in what is sent later.
    void finishRefusedKeepsTheTime()
    {
        QFETCH(bool, rodando);
        Tela t;
        // The last argument is the timer's id. It is checked after the refusal, because a reset
        // that lost it would cut the timer off from its stored record.
        t.timerGuardado(90, rodando,
                        rodando ? std::nullopt : std::optional<QString>("Pausa manual"), 42);
        t.restaurar(20);
        t.showAndStart();
        t.env->clock().advance(2000); // the timer's start-up: both SYNCs, the hours, its ticker
        // Waiting for both frames keeps start-up traffic from mixing with the traffic that
        // finishing causes.
        QVERIFY(th::waitUntil([&] { return t.frames("SYNC").size() == 2; }));
        // Read instead of assumed: in the running row the 2000 ms advance may already have added
        // to the 90 s.
        const qint64 antes =
            t.timer().state().elapsed().count(); // 90, and what it has counted since
        QVERIFY(antes >= 90);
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
        QCOMPARE(t.flow->state().step, ApontamentoFlowStep::telaApontamento);
        QVERIFY(t.flow->state().apontamentoAtivo.has_value());
        QCOMPARE(t.view->estado(), TelaApontamentoView::Estado::normal);

        const OpTimerState s = t.timer().state();
        // Exact equality holds even for a running timer, because the clock is not advanced between
        // the two readings.
        QCOMPARE(s.elapsed().count(), antes);
        QCOMPARE(s.isRunning(), rodando);
        // The state's flag and the ticker are checked apart: a timer marked as running whose
        // ticker was not restarted would stand still.
        QCOMPARE(t.timer().isTicking(), rodando);
        QCOMPARE(s.motivoPausa(), rodando ? std::nullopt : std::optional<QString>("Pausa manual"));
        QCOMPARE(s.id(), std::optional<int>(42));
        // The stored copy must match byte for byte; if the reset were still stored, a later start
        // would bring back the emptied timer.
        QCOMPARE(t.env->timers().get(t.timer().storageKey()).value_or(QByteArray()),
                 s.toJson().toJson());

        // Counting goes on from there, and the next report carries that time.
        if (!rodando) {
            // A paused timer does not count, so it has to be continued before the clock can
            // produce a report.
            th::click(t.view->controlWidget()->continuarButton());
        }
        t.env->clock().advance(5000);
        QVERIFY(th::waitUntil([&] { return !t.frames("UPDATE_TIME").isEmpty(); }));
        // Five more seconds on top of the restored time: from 90 the first report must say 95, and
        // a count begun again from zero would say 5.
        QCOMPARE(t.frames("UPDATE_TIME").first().value("tempoDecorridoSegundos").toInt(),
                 antes + 5);
        // Goes through the whole session's messages, so the brief reset would be caught if it had
        // been sent. The limit is the stored 90 and not antes, as messages from before the press
        // are in the list as well.
        for (const QJsonObject &m : t.server.webSocketMessages()) {
            const QJsonValue tempo = m.value("tempoDecorridoSegundos");
            QVERIFY2(tempo.isNull() || tempo.toInt() >= 90, qPrintable(QJsonDocument(m).toJson()));
        }
    }
};

// Provides main() and the QApplication for this separate test program; the moc file follows for
// the Q_OBJECT class defined above.
QTEST_MAIN(TelaApontamentoAcoesTest)
#include "tela_apontamento_acoes.moc"
