/*
 * Runs the application against a fake server and tests the step in which a department and then a
 * machine are picked in two successive dialogs. Fixture scripts a default OP with its cycle,
 * progress and machines; a test passes its own script to replace parts of that, then calls
 * toStep() to bring the flow to the dialogs. The helpers that find dialogs and chips look only at
 * the topmost dialog, so a test waits for each dialog before touching its chips. Around this path
 * it also checks badge input, idle time, cancelling and failures, mostly by showing that no
 * logging was started. The first two tests check the department rules as plain functions.
 */
#include "app/my_app.h"
#include "core/providers/apontamento_providers.h"
#include "core/routes/router.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "features/dashboard/apontamentos/apontamento_ops.h"
#include "features/dashboard/apontamentos/identificacao_operador_screen.h"
#include "features/dashboard/apontamentos/tela_apontamento_view.h"
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"
#include "features/dashboard/view_models/escolha_operador_view.h"
#include "support/apontamento_fixtures.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Department and machine selection: the department rules of the cycle and its progress, the two
// dialogs one after the other, cancelling either, the failures that end the sequence, and the
// start of the logging with its failure notice.
class EscolhaOperadorTest : public QObject {
    Q_OBJECT

    // OP 26001 whose cycle lists departments 30, 10, 20 at orders 1, 2, 3 (20 mandatory); the
    // server's departments are 10, 20, 30, 40; progress: 30 complete, 10 at 120 of 500, 20
    // blocked.
    struct Fixture {
        // Must outlive the other two members: they are destroyed in reverse order, the app first
        // and the server last.
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        std::unique_ptr<MyApp> app;

        explicit Fixture(const std::function<void(FakeBackend &)> &script = {})
        {
            // The cycle is listed as 10, 20, 30 but its orders are 2, 3, 1. A view that kept the
            // order of the answer would show 10 first, so the expected 30, 10, 20 proves the
            // sorting.
            server.graphqlData(
                "fluxoCiclo",
                QJsonObject{{"codCiclo", 1},
                            {"descCiclo", "Ciclo Completo"},
                            {"departamentos", QJsonArray{fx::etapaCiclo(10, 2, "Enfestar", false),
                                                         fx::etapaCiclo(20, 3, "Moldagem", true),
                                                         fx::etapaCiclo(30, 1, "Corte", false)}}});
            // Department 40 is not in the cycle. It must be missing from the dialog when there is
            // a cycle and present when there is none.
            server.graphqlData("departamentos", QJsonArray{fx::departamento(10, "Enfestar"),
                                                           fx::departamento(20, "Moldagem"),
                                                           fx::departamento(30, "Corte"),
                                                           fx::departamento(40, "Tingir")});
            // One case each: 30 has 500 of 500 and is complete, 10 has 120 of 500 and shows 24%,
            // and 20 may not be logged yet. They are given in cycle order, but matched by code.
            server.graphqlData("progressoDepartamentos",
                               QJsonArray{fx::progressoDepto(30, "Corte", 1, 500, 500, true),
                                          fx::progressoDepto(10, "Enfestar", 2, 120, 500, true),
                                          fx::progressoDepto(20, "Moldagem", 3, 0, 120, false)});
            server.graphqlData("maquinasPorProdutoOP", QJsonArray{fx::maquina(101, "EN-01", 10),
                                                                  fx::maquina(102, "EN-02", 10)});
            server.graphqlData("maquinas", QJsonArray{fx::maquina(103, "EN-03", 10)});
            // The reply is the same whichever machine is sent, so a test that cares about the
            // choice reads the request's input or the flow's state.
            server.graphqlData("iniciarApontamento", fx::apontamento(601, 26001, 1, 10, 102, 0));
            server.graphqlData("apontamentosAtivos", QJsonArray{});
            if (script) {
                // Runs after the defaults, so that a test's answers win over them, and before the
                // app exists, so that they hold from the very first request.
                script(server);
            }
            env = std::make_unique<TestEnv>(server.baseUrl(), true);
            app = std::make_unique<MyApp>(
                env->container(),
                MyApp::Options{QStringLiteral("/apontamento"), QStringLiteral("/apontamento")});
            app->resize(1440, 900);
            app->show();
            // The keyboard tests rely on QApplication::focusWidget(), which is null as long as no
            // window of the application is active.
            QVERIFY(QTest::qWaitForWindowActive(app.get()));
            QVERIFY(
                th::waitUntil([this] { return page() && !page()->currentStepKey().isEmpty(); }));
            // Drops the notices raised while starting up, so that a test which expects an empty
            // history sees only its own.
            NoticeHost::of(app.get())->clearHistory();
        }
        [[nodiscard]] ApontamentoOps *page() const
        {
            return qobject_cast<ApontamentoOps *>(app->router().currentPage());
        }
        [[nodiscard]] ApontamentoFlowNotifier &flow() const
        {
            return env->container().get<ApontamentoProviders>().apontamentoFlowProvider();
        }
        // Identified operator, OP chosen: the step opens its dialogs.
        void toStep(const QJsonObject &op = fx::op(26001, "P", "Bojo Bolha M Nude", 600)) const
        {
            // The badge code "CR1" set here is the one the badge tests treat as belonging to the
            // operator already identified.
            flow().avancarParaEscolhaOP(Operador{1, "João Batista Ferreira", QString("CR1"), "S"});
            // Waits for the selection to finish before looking at the step, since choosing an OP
            // involves a request to the server.
            th::await(flow().selecionarOP(OrdemProducao::fromJson(op)));
            QVERIFY(th::waitUntil([this] { return page()->currentStepKey() == "operador"; }));
        }
        [[nodiscard]] OverlayDialog *dialog(const QString &name) const
        {
            // Only the topmost dialog counts. A dialog that is open underneath another gives null,
            // just like one that is not open.
            OverlayDialog *top = OverlayDialog::topDialog(app.get());
            return top && top->objectName() == name ? top : nullptr;
        }
        bool waitForDialog(const QString &name) const
        {
            return th::waitUntil([&] { return dialog(name) != nullptr; });
        }
        [[nodiscard]] QList<DepartamentoChip *> chips() const
        {
            // Gives an empty list when the department dialog is not on top, so loops over it and
            // chip() need no check of their own.
            OverlayDialog *d = dialog(QStringLiteral("DialogoDepartamento"));
            return d ? d->findChildren<DepartamentoChip *>() : QList<DepartamentoChip *>{};
        }
        [[nodiscard]] DepartamentoChip *chip(int codDepto) const
        {
            for (DepartamentoChip *c : chips()) {
                // Matches by code and not by position, because the order of the chips is itself
                // something the tests check.
                if (c->info().departamento.codDepto == codDepto) {
                    return c;
                }
            }
            return nullptr;
        }
        [[nodiscard]] TapFrame *machineChip(int codMaq) const
        {
            OverlayDialog *d = dialog(QStringLiteral("DialogoMaquina"));
            if (!d) {
                return nullptr;
            }
            for (auto *c : d->findChildren<TapFrame *>(QStringLiteral("MaquinaChip"))) {
                // Machine chips are plain TapFrame widgets, told apart by a dynamic property
                // instead of a typed accessor. Null means that no such machine is offered, or that
                // its dialog is not on top.
                if (c->property("codMaq").toInt() == codMaq) {
                    return c;
                }
            }
            return nullptr;
        }
    };

private Q_SLOTS:
    void departmentRules_data()
    {
        QTest::addColumn<QVariant>("progress"); // QVariantList {produced, maximum|null, allowed}
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("mark");
        // An invalid QVariant means that the department has no progress entry at all. Lack of data
        // must not block anyone: it counts as allowed and not complete.
        QTest::newRow("no progress")
            << QVariant() << false << true << false << "Disponível para apontamento"
            << "";
        QTest::newRow("blocked") << QVariant(QVariantList{0, 500, false}) << false << false << false
                                 << "Departamento bloqueado. Complete o departamento anterior "
                                    "primeiro."
                                 << "";
        QTest::newRow("complete") << QVariant(QVariantList{500, 500, true}) << false << true << true
                                  << "Departamento completo (100%)"
                                  << "";
        // Both flags are true at once here. The tooltip speaks of the block, so being blocked
        // comes before being complete.
        QTest::newRow("complete and blocked")
            << QVariant(QVariantList{500, 500, false}) << false << false << true
            << "Departamento bloqueado. Complete o "
               "departamento anterior primeiro."
            << "";
        // 120 of 500 is 24%. This is the only row that expects a mark on the chip: a mark appears
        // once something is produced and the maximum is not reached.
        QTest::newRow("in progress")
            << QVariant(QVariantList{120, 500, true}) << true << true << false << "Progresso: 24%"
            << "24%";
        // Zero progress still has a percentage in the tooltip, but no mark, so an untouched
        // department stays free of a "0%" label.
        QTest::newRow("nothing yet")
            << QVariant(QVariantList{0, 500, true}) << false << true << false << "Progresso: 0%"
            << "";
        // Without a maximum there is nothing to divide by. The 50 pieces are ignored and the
        // tooltip is the same as without progress.
        QTest::newRow("no maximum") << QVariant(QVariantList{50, QVariant(), true}) << false << true
                                    << false << "Disponível para apontamento"
                                    << "";
        // A maximum of 0 is different from none: 0 of 0 counts as complete, and the tooltip leaves
        // out the percentage that would need a division by zero.
        QTest::newRow("maximum 0") << QVariant(QVariantList{0, 0, true}) << false << true << true
                                   << "Departamento completo"
                                   << "";
        // 600 of 500 gives 120%; the figure is not capped at 100, and the department counts as
        // complete.
        QTest::newRow("over the maximum") << QVariant(QVariantList{600, 500, true}) << false << true
                                          << true << "Departamento completo (120%)"
                                          << "";
    }

    void departmentRules()
    {
        QFETCH(QVariant, progress);
        QFETCH(bool, mandatory);
        QFETCH(bool, allowed);
        QFETCH(bool, complete);
        QFETCH(QString, tooltip);
        QFETCH(QString, mark);
        const Departamento d{20, "Moldagem"};
        CicloFluxo ciclo;
        CicloDeptoDetalhado etapa;
        etapa.fkDepto = 20;
        etapa.deptoOrdem = 1;
        etapa.deptoObrigatorio = mandatory ? "S" : "N";
        ciclo.departamentos << etapa;
        // An entry for another department always comes first. It makes sure the progress is looked
        // up by code, and that the "no progress" row has a list without a match and not merely an
        // empty one.
        QList<ProgressoDepto> lista{ProgressoDepto{10, "Outro", 1, 0, 0, false, false}};
        if (progress.isValid()) {
            const QVariantList p = progress.toList();
            ProgressoDepto pd;
            pd.codDepto = 20;
            pd.qtdeProduzida = p.at(0).toInt();
            // Leaving qtdeMaxima untouched keeps it without a value, which is what separates "no
            // maximum" from "maximum 0".
            if (p.at(1).isValid()) {
                pd.qtdeMaxima = p.at(1).toInt();
            }
            pd.podeApontar = p.at(2).toBool();
            lista << pd;
        }
        const auto info = DepartamentoNoCiclo::calcular(d, ciclo, lista);
        QCOMPARE(info.obrigatorio, mandatory);
        QCOMPARE(info.permitido, allowed);
        QCOMPARE(info.completo, complete);
        QCOMPARE(info.tooltip(), tooltip);
        QCOMPARE(info.marcaPercentual(), mark);
    }

    void cycleOrderAndWithoutCycle()
    {
        const QList<Departamento> all{
            {10, "Enfestar"}, {20, "Moldagem"}, {30, "Corte"}, {40, "Tingir"}};
        auto codes = [](const QList<Departamento> &l) {
            QList<int> out;
            for (const auto &d : l) {
                out << d.codDepto;
            }
            return out;
        };
        CicloFluxo ciclo;
        // The pairs are in code order while the cycle orders are 2, 3, 1, so only sorting by
        // deptoOrdem can give 30, 10, 20.
        for (auto [depto, ordem] : {std::pair{10, 2}, std::pair{20, 3}, std::pair{30, 1}}) {
            CicloDeptoDetalhado e;
            e.fkDepto = depto;
            e.deptoOrdem = ordem;
            ciclo.departamentos << e;
        }
        QCOMPARE(codes(departamentosDoCiclo(all, ciclo)), (QList<int>{30, 10, 20}));
        // Without a cycle every department is returned in its given order. An empty cycle is
        // treated in the same way; otherwise it would leave nothing to choose from.
        QCOMPARE(codes(departamentosDoCiclo(all, std::nullopt)), (QList<int>{10, 20, 30, 40}));
        QCOMPARE(codes(departamentosDoCiclo(all, CicloFluxo{})), (QList<int>{10, 20, 30, 40}));
    }

    void departmentThenMachineStartsTheLogging()
    {
        Fixture f;
        f.toStep();
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("🔧 Seleção de Departamento e Máquina")));
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("OP #26001")));
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Operador Identificado")));
        // The view opens the dialog by itself on entering the step; the test has clicked nothing
        // so far.
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
        OverlayDialog *d = f.dialog(QStringLiteral("DialogoDepartamento"));
        QCOMPARE(d->titleLabel()->text(), QStringLiteral("Selecione o Departamento"));
        // Not dismissible means that the operator leaves by a choice or by a button in the dialog,
        // so the sequence always gets a definite answer.
        QVERIFY(!d->isDismissible());
        QVERIFY(th::hasText(d, QStringLiteral("Ciclo: Ciclo Completo")));
        for (const char *legend : {"Obrigatório", "Bloqueado", "Completo"}) {
            QVERIFY2(th::hasText(d, QString::fromUtf8(legend)), legend);
        }

        // The cycle's departments in cycle order; 40 is not in the cycle.
        QList<int> order;
        for (DepartamentoChip *c : f.chips()) {
            order << c->info().departamento.codDepto;
        }
        QCOMPARE(order, (QList<int>{30, 10, 20}));

        DepartamentoChip *corte = f.chip(30);
        QCOMPARE(corte->toolTip(), QStringLiteral("Departamento completo (100%)"));
        // Completion is shown by a struck-out name and a green border, but the department stays
        // allowed, as the keyboard test below makes use of.
        QVERIFY(corte->nome()->font().strikeOut());
        QVERIFY(corte->styleSheet().contains(QStringLiteral("2px solid #4caf50")));
        DepartamentoChip *enfestar = f.chip(10);
        QCOMPARE(enfestar->toolTip(), QStringLiteral("Progresso: 24%"));
        QVERIFY(th::hasText(enfestar, QStringLiteral("24%")));
        DepartamentoChip *moldagem = f.chip(20);
        // A blocked chip carries its block and its mandatory mark together; one does not replace
        // the other.
        QCOMPARE(moldagem->toolTip(),
                 QStringLiteral("Departamento bloqueado. Complete o departamento anterior "
                                "primeiro."));
        QVERIFY(moldagem->findChild<QWidget *>(QStringLiteral("MarcaBloqueado")));
        QVERIFY(moldagem->findChild<QWidget *>(QStringLiteral("MarcaObrigatorio")));

        // A blocked department cannot be chosen.
        th::click(moldagem);
        // Nothing should happen, so there is nothing to wait for. The short pause gives a wrong
        // reaction time to close the dialog before the check.
        QTest::qWait(30);
        QVERIFY(f.dialog(QStringLiteral("DialogoDepartamento")));

        th::click(enfestar);
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoMaquina")));
        OverlayDialog *m = f.dialog(QStringLiteral("DialogoMaquina"));
        QCOMPARE(m->titleLabel()->text(), QStringLiteral("Selecione a Máquina"));
        QVERIFY(!m->isDismissible());
        // The machines are asked for with both the OP and the chosen department, so a click on 10
        // must arrive as codDepto 10.
        const RecordedRequest maq = f.server.graphqlRequests("maquinasPorProdutoOP").last();
        QCOMPARE(maq.variables().value("codOp").toInt(), 26001);
        QCOMPARE(maq.variables().value("codDepto").toInt(), 10);
        QVERIFY(th::hasText(m, QStringLiteral("EN-01")));
        QVERIFY(th::hasText(m, QStringLiteral("EN-02")));

        th::click(f.machineChip(102));
        // The step changes to the timer once the server has accepted the start, so the request is
        // certain to be recorded by the next line.
        QVERIFY(th::waitUntil([&] { return f.page()->currentStepKey() == "timer"; }));
        const QJsonObject input = f.server.graphqlRequests("iniciarApontamento")
                                      .last()
                                      .variables()
                                      .value("input")
                                      .toObject();
        // These four values identify the logging: the department and machine just clicked, the OP
        // from toStep() and the operator set there.
        QCOMPARE(input.value("codDepto").toInt(), 10);
        QCOMPARE(input.value("codMaq").toInt(), 102);
        QCOMPARE(input.value("codOp").toInt(), 26001);
        QCOMPARE(input.value("codOperador").toInt(), 1);
        // The flow keeps the whole objects and not just their codes, so the names are available to
        // the next screen.
        QCOMPARE(f.flow().state().departamentoSelecionado->descDepto, QStringLiteral("Enfestar"));
        QCOMPARE(f.flow().state().maquinaSelecionada->descMaq, QStringLiteral("EN-02"));
        QVERIFY(OverlayDialog::openDialogs(f.app.get()).isEmpty());
    }

    // The dialogs open with the keyboard on the dialog itself: an Enter (a badge reader typing
    // into whatever has the focus) chooses nothing. Tab reaches the chips, Enter or Space chooses.
    void completeAllowedDepartmentCanStillBeChosenByKeyboard()
    {
        Fixture f;
        f.toStep();
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
        OverlayDialog *depto = f.dialog(QStringLiteral("DialogoDepartamento"));
        // Focus arrives with the event loop. Sending Enter earlier could reach a widget behind the
        // dialog and prove nothing.
        QVERIFY(th::waitUntil([&] { return QApplication::focusWidget() == depto; }));
        // The count before the key press is the baseline; any growth would mean that Enter picked
        // a department.
        const int pedidos = f.server.graphqlRequests("maquinasPorProdutoOP").size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // An inverted wait: it polls for the unwanted request and must time out, so it costs the
        // full 300 ms when all is well.
        QVERIFY(!th::waitUntil([&] { return f.server.graphqlRequests("maquinasPorProdutoOP").size() > pedidos; }, 300));
        QVERIFY(OverlayDialog::topDialog(f.app.get()) == depto);
        // Presses Tab on whatever has the focus until `alvo` has it. The limit of 12 stops the
        // loop if the target cannot be reached, and the final comparison then gives false.
        const auto tabAte = [](QWidget *alvo) {
            for (int i = 0; i < 12 && QApplication::focusWidget() != alvo; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            return QApplication::focusWidget() == alvo;
        };
        // The first chip (Corte, complete but allowed) is reached by Tab; Enter chooses it.
        QVERIFY(tabAte(f.chip(30)));
        // Department 30 is complete and sits first because of its cycle order. Choosing it shows
        // that completeness is only information, while the block is what forbids a choice.
        QTest::keyClick(f.chip(30), Qt::Key_Return);
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoMaquina")));
        OverlayDialog *maquinas = f.dialog(QStringLiteral("DialogoMaquina"));
        QCOMPARE(f.server.graphqlRequests("maquinasPorProdutoOP")
                     .last()
                     .variables()
                     .value("codDepto")
                     .toInt(),
                 30);
        // The second dialog takes the focus in the same way, so an Enter repeated by the reader
        // cannot slip through to a machine.
        QVERIFY(th::waitUntil([&] { return QApplication::focusWidget() == maquinas; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Again a wait that has to time out: reaching the timer here would mean that a machine had
        // been chosen by a stray Enter.
        QVERIFY(!th::waitUntil([&] { return f.page()->currentStepKey() == "timer"; }, 300));
        // Tab reaches the machines; Space chooses.
        QVERIFY(tabAte(f.machineChip(101)));
        // One more Tab leads from machine 101 to 102, so the focus follows the order of the chips
        // and skips none.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.machineChip(102));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(th::waitUntil([&] { return f.page()->currentStepKey() == "timer"; }));
        QCOMPARE(f.flow().state().maquinaSelecionada->codMaq, 102);
    }

    // The badge reader types into whatever has the keyboard. With the department dialog left
    // open by one operator, another operator's badge read twice takes the flow back to the
    // identification and identifies him: nothing is chosen, no logging starts. The same
    // operator's badge changes nothing.
    void aBadgeReadInTheDialogsGoesWhereTheOperatorMeans()
    {
        // The scripted lookup answers with operator 2 for any badge code. A result that names João
        // can therefore only come from the operator already held by the flow.
        Fixture f([](FakeBackend &server) {
            server.graphqlData("buscarOperadorPorCracha", fx::operador(2, "Maria Aparecida Souza", "CR2"));
        });
        f.toStep();
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
        // Types the code and Enter the way a badge reader does. The focus is looked up again for
        // Enter, as typing may have moved it.
        const auto ler = [](const QString &codigo) {
            QTest::keyClicks(QApplication::focusWidget(), codigo);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        ler(QStringLiteral("CR1"));
        // His own badge leads to a notice and nothing else: the dialog is still on top and the
        // selection can go on.
        QVERIFY(th::waitForNotice(f.app.get(), QStringLiteral("Operador já identificado: João Batista Ferreira")));
        QVERIFY(f.dialog(QStringLiteral("DialogoDepartamento")));

        // Two readings in a row: the flow has to end with him identified, without the second
        // reading opening or choosing anything.
        ler(QStringLiteral("CR2"));
        ler(QStringLiteral("CR2"));
        QVERIFY(th::waitUntil([&] { return f.page()->currentStepKey() == "identificacao"; }));
        auto *tela = qobject_cast<IdentificacaoOperadorScreen *>(f.page()->currentStepScreen());
        QVERIFY(tela);
        // The step changes before the lookup is answered, so the name needs a wait of its own.
        QVERIFY(th::waitUntil([&] {
            return tela->operadorIdentificado() &&
                   tela->operadorIdentificado()->nomeOperador == QStringLiteral("Maria Aparecida Souza");
        }));
        // Leaves time for a late dialog or a late start request, which the three checks below
        // would otherwise miss.
        QTest::qWait(100);
        QVERIFY(OverlayDialog::openDialogs(f.app.get()).isEmpty());
        // The badge text ended in Enter twice while a dialog was open; no logging may come of
        // that.
        QCOMPARE(f.server.graphqlRequests("iniciarApontamento").size(), 0);
        QCOMPARE(f.flow().state().step, ApontamentoFlowStep::identificacaoOperador);
    }

    // On the logging screen, with "12" half-typed in the quantity field, another operator's
    // badge read twice (into whatever has the keyboard): the field keeps "12", nothing is
    // written, and the switch is asked once; "Trocar" identifies him.
    void aBadgeReadOnTheLoggingScreenAsksToSwitch()
    {
        Fixture f([](FakeBackend &server) {
            server.graphqlData("buscarOperadorPorCracha", fx::operador(2, "Maria Aparecida Souza", "CR2"));
        });
        f.toStep();
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
        th::click(f.chip(10));
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoMaquina")));
        th::click(f.machineChip(102));
        QVERIFY(th::waitUntil([&] { return f.page()->currentStepKey() == "timer"; }));
        auto *tela = f.app->findChild<TelaApontamentoView *>();
        QVERIFY(tela);
        QLineEdit *campo = tela->controlWidget()->quantidadeField()->edit();
        // Set directly instead of typed, so that the text is in place without depending on where
        // the focus happens to be.
        campo->setText(QStringLiteral("12"));
        for (int i = 0; i < 2; ++i) {
            // The focus is read again in each round because the first reading may move it. Without
            // any focus the keys go to the main window, where a reader's input would also arrive.
            QWidget *foco = QApplication::focusWidget() ? QApplication::focusWidget() : f.app.get();
            QTest::keyClicks(foco, QStringLiteral("CR2"));
            QTest::keyClick(foco, Qt::Key_Return);
        }
        // The question is recognised by its accessible name, not by its object name as the
        // selection dialogs are, so dialog() is of no use here.
        QVERIFY(th::waitUntil([&] {
            auto *d = OverlayDialog::topDialog(f.app.get());
            return d && d->accessibleName() == QStringLiteral("Trocar de operador");
        }));
        QCOMPARE(OverlayDialog::openDialogs(f.app.get()).size(), 1); // asked once
        // The reader's characters must be taken back or intercepted: a field showing "12CR2" would
        // spoil the quantity.
        QCOMPARE(campo->text(), QStringLiteral("12"));
        QCOMPARE(f.server.graphqlRequests("registrarProducaoParcial").size(), 0);
        th::click(th::findButton(OverlayDialog::topDialog(f.app.get()), QStringLiteral("Trocar")));
        // Only the answer "Trocar" moves the flow. Until then the logging screen stays as it is.
        QVERIFY(th::waitUntil([&] { return f.page()->currentStepKey() == "identificacao"; }));
        auto *ident = qobject_cast<IdentificacaoOperadorScreen *>(f.page()->currentStepScreen());
        QVERIFY(ident);
        QVERIFY(th::waitUntil([&] {
            return ident->operadorIdentificado() &&
                   ident->operadorIdentificado()->nomeOperador == QStringLiteral("Maria Aparecida Souza");
        }));
        // Checked a second time, because leaving the screen with "12" still in the field must not
        // register that quantity either.
        QCOMPARE(f.server.graphqlRequests("registrarProducaoParcial").size(), 0);
    }

    // Left unattended with the department dialog open: back to the identification, nobody
    // identified, nothing written. Any input starts the wait again.
    void anUnattendedTerminalGoesBackToTheIdentification()
    {
        Fixture f;
        f.toStep();
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
        // Shortened only after the dialog is open, so that the time needed for starting up cannot
        // trigger it.
        f.page()->setTempoOciosoMs(400);
        // Four rounds of 200 ms make 800 ms, twice the limit of 400 ms. The dialog survives only
        // if each input restarts the count; without that it would be gone after the second round.
        for (int i = 0; i < 4; ++i) { // a person still there
            QTest::qWait(200);
            QTest::mouseMove(f.app.get());
            // The corner point keeps the click away from the dialog's controls, so it counts as
            // activity without choosing anything.
            QTest::mouseClick(f.app.get(), Qt::LeftButton, {}, QPoint(1, 1));
        }
        QVERIFY(f.dialog(QStringLiteral("DialogoDepartamento")));
        // From here on there is no input, so the time runs out after about 400 ms; the limit of
        // 3000 ms is only slack for slow machines.
        QVERIFY(th::waitUntil([&] { return f.page()->currentStepKey() == "identificacao"; }, 3000));
        QVERIFY(OverlayDialog::openDialogs(f.app.get()).isEmpty());
        auto *tela = qobject_cast<IdentificacaoOperadorScreen *>(f.page()->currentStepScreen());
        QVERIFY(tela);
        // The screen clears its displayed operator on its own schedule, hence the wait; the flow's
        // state is checked separately below.
        QVERIFY(th::waitUntil([&] { return !tela->operadorExibido(); }));
        QVERIFY(!f.flow().state().operadorSelecionado);
        // Nobody chose anything, so an abandoned dialog must not leave a logging behind.
        QCOMPARE(f.server.graphqlRequests("iniciarApontamento").size(), 0);
    }

    void cancellingEndsTheSequenceUntilTheScreenIsDrawnAnew_data()
    {
        QTest::addColumn<bool>("inMachineDialog");
        QTest::newRow("Cancelar in the department dialog") << false;
        QTest::newRow("Voltar in the machine dialog") << true;
    }

    void cancellingEndsTheSequenceUntilTheScreenIsDrawnAnew()
    {
        QFETCH(bool, inMachineDialog);
        Fixture f;
        f.toStep();
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
        if (inMachineDialog) {
            th::click(f.chip(10));
            QVERIFY(f.waitForDialog(QStringLiteral("DialogoMaquina")));
            // By now a department has been chosen. Going back must discard it, which the check on
            // departamentoSelecionado below confirms for both rows.
            th::click(th::findButton(f.dialog(QStringLiteral("DialogoMaquina")),
                                     QStringLiteral("Voltar")));
        } else {
            th::click(th::findButton(f.dialog(QStringLiteral("DialogoDepartamento")),
                                     QStringLiteral("Cancelar")));
        }
        QVERIFY(th::waitUntil([&] { return OverlayDialog::openDialogs(f.app.get()).isEmpty(); }));
        QTest::qWait(100);
        // The second look after 100 ms catches a view that closes its dialogs and then opens them
        // again because the step still lacks a department.
        QVERIFY(OverlayDialog::openDialogs(f.app.get()).isEmpty());
        // Cancelling stays on the step instead of going back, and a text tells the operator what
        // is still to be done.
        QCOMPARE(f.flow().state().step, ApontamentoFlowStep::escolhaOperador);
        QVERIFY(!f.flow().state().departamentoSelecionado);
        QVERIFY(f.server.graphqlRequests("iniciarApontamento").isEmpty());
        QVERIFY(th::hasText(f.app.get(),
                            QStringLiteral("Selecione o departamento e a máquina para iniciar o "
                                           "apontamento")));

        // Back to the OP choice and the same OP again: the dialogs open again.
        f.flow().voltarEtapa();
        // Leaving the step is what arms the dialogs again. The wait makes sure the OP view has
        // really replaced it before the same OP is chosen once more.
        QVERIFY(th::waitUntil([&] { return f.page()->currentStepKey() == "op"; }));
        // The operator is still identified after one step back, so the OP is selected directly and
        // toStep() is not needed.
        th::await(f.flow().selecionarOP(OrdemProducao::fromJson(fx::op(26001, "P"))));
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
    }

    void withoutCycleOrProgressEveryDepartmentIsOffered()
    {
        Fixture f([](FakeBackend &s) {
            // The two kinds of absence are mixed on purpose: the cycle is answered with null, the
            // progress with an error. Neither may keep the dialog from opening.
            s.graphqlData("fluxoCiclo", QJsonValue());
            s.onGraphQL("progressoDepartamentos",
                        ScriptedResponse::graphqlErrors(QJsonArray{QJsonObject{{"message", "x"}}}));
        });
        f.toStep();
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
        OverlayDialog *d = f.dialog(QStringLiteral("DialogoDepartamento"));
        QVERIFY(!th::hasTextContaining(d, QStringLiteral("Ciclo:")));
        // The legend for mandatory departments makes sense only with a cycle, so it goes away
        // together with the cycle's name.
        QVERIFY(!th::hasText(d, QStringLiteral("Obrigatório")));
        QList<int> order;
        for (DepartamentoChip *c : f.chips()) {
            order << c->info().departamento.codDepto;
            QCOMPARE(c->toolTip(), QStringLiteral("Disponível para apontamento"));
            // With no progress known, nothing can be blocked, so each chip must react to a tap.
            QVERIFY(c->isTapEnabled());
        }
        // Department 40 is included now, and the order is the server's, as there is no cycle to
        // sort by.
        QCOMPARE(order, (QList<int>{10, 20, 30, 40}));
    }

    void failuresOfDepartmentsOrMachinesEndSilently_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("departments") << "departamentos";
        QTest::newRow("machines") << "maquinasPorProdutoOP";
    }

    void failuresOfDepartmentsOrMachinesEndSilently()
    {
        QFETCH(QString, field);
        // Captures `field` by value and replaces just that answer, so the rest of the sequence
        // runs on the fixture's defaults.
        Fixture f([field](FakeBackend &s) {
            s.onGraphQL(field, ScriptedResponse::graphqlErrors(
                                   QJsonArray{QJsonObject{{"message", "indisponível"}}}));
        });
        f.toStep();
        // When the machines fail, the first dialog still works and a department has to be picked
        // to get as far as the failure. When the departments fail, no dialog is expected at all.
        if (field == "maquinasPorProdutoOP") {
            QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
            th::click(f.chip(10));
        }
        // Makes sure the failing request was really sent; otherwise the absence of dialogs and
        // notices would prove nothing.
        QVERIFY(th::waitUntil([&] { return !f.server.graphqlRequests(field).isEmpty(); }));
        QTest::qWait(100);
        QVERIFY(OverlayDialog::openDialogs(f.app.get()).isEmpty());
        // Looks at the history and not just at the current notice, so one that had already closed
        // would be found too. It relies on the fixture having cleared it.
        QVERIFY(NoticeHost::of(f.app.get())->history().isEmpty());
        QCOMPARE(f.flow().state().step, ApontamentoFlowStep::escolhaOperador);
    }

    void emptyMachineListSaysSo()
    {
        Fixture f([](FakeBackend &s) { s.graphqlData("maquinasPorProdutoOP", QJsonArray{}); });
        f.toStep();
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
        th::click(f.chip(10));
        // An empty list is not a failure: the dialog opens and says so, whereas a failed request
        // ends the sequence without a word.
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoMaquina")));
        QVERIFY(th::hasText(f.dialog(QStringLiteral("DialogoMaquina")),
                            QStringLiteral("Nenhuma máquina disponível")));
    }

    void refusedStartShowsTheFlowErrorAndStays()
    {
        Fixture f([](FakeBackend &s) {
            s.onGraphQL("iniciarApontamento",
                        ScriptedResponse::graphqlErrors(
                            QJsonArray{QJsonObject{{"message", "Máquina de outro departamento"}}}));
        });
        f.toStep();
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
        th::click(f.chip(10));
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoMaquina")));
        th::click(f.machineChip(101));
        QVERIFY(th::waitForNotice(f.app.get(), QStringLiteral("Erro ao iniciar apontamento: ")));
        // Takes a copy, so the checks do not depend on how long the notice stays. Dereferencing is
        // fine here because the wait above has just found one.
        const Notice n = *th::currentNotice(f.app.get());
        // The server's own message is appended to the fixed prefix, so the operator learns the
        // reason for the refusal.
        QVERIFY(n.text.contains(QStringLiteral("Máquina de outro departamento")));
        QCOMPARE(n.color, Colors::danger);
        QCOMPARE(n.durationMs, EscolhaOperadorView::kErroMs);
        QCOMPARE(n.actionText, QStringLiteral("OK"));
        QCOMPARE(f.flow().state().step, ApontamentoFlowStep::escolhaOperador);
        QTest::qWait(100);
        // The flow is still on the selection step, yet the dialogs must not open again, since both
        // choices are already held.
        QVERIFY(OverlayDialog::openDialogs(f.app.get()).isEmpty()); // department and machine set
        // "OK" only closes the notice.
        th::click(th::findButton(NoticeHost::of(f.app.get()), QStringLiteral("OK")));
        QVERIFY(!th::currentNotice(f.app.get()));
        // Closing the notice is no retry: the step is the same as before.
        QCOMPARE(f.flow().state().step, ApontamentoFlowStep::escolhaOperador);
    }

    void startingShowsTheLoadingBox()
    {
        Fixture f([](FakeBackend &s) {
            ScriptedResponse slow = ScriptedResponse::graphqlData(
                "iniciarApontamento", fx::apontamento(601, 26001, 1, 10, 102, 0));
            // The delay holds the reply back for 300 ms. With an immediate answer the loading box
            // could come and go between two polls of the wait.
            slow.delayMs = 300;
            s.onGraphQL("iniciarApontamento", slow);
        });
        f.toStep();
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoDepartamento")));
        th::click(f.chip(10));
        QVERIFY(f.waitForDialog(QStringLiteral("DialogoMaquina")));
        th::click(f.machineChip(101));
        QVERIFY(th::waitUntil(
            [&] { return th::hasText(f.app.get(), QStringLiteral("Iniciando apontamento...")); }));
        // The box is only a stage on the way: once the delayed reply arrives, the flow goes on to
        // the timer as usual.
        QVERIFY(th::waitUntil([&] { return f.page()->currentStepKey() == "timer"; }));
    }
};

// Supplies main() and the QApplication whose focus the keyboard tests query; the .moc include
// below is needed for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(EscolhaOperadorTest)
#include "escolha_operador.moc"
