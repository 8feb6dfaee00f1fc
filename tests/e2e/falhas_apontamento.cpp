#include "app/my_app.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/op_timer_provider.h"
#include "core/providers/write_journal_notifier.h"
#include "core/services/graphql_service.h"
#include "core/state/state_container.h"
#include "domain/repositories/apontamento_repository.h"
#include "core/routes/router.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "features/dashboard/apontamentos/apontamento_ops.h"
#include "features/dashboard/apontamentos/escolha_op_view.h"
#include "features/dashboard/apontamentos/identificacao_operador_screen.h"
#include "features/dashboard/apontamentos/inspecao_tecnica_view.h"
#include "features/dashboard/apontamentos/tela_apontamento_view.h"
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"
#include "features/dashboard/apontamentos/widgets/motivo_parada_dialog.h"
#include "features/dashboard/apontamentos/widgets/nao_enviados_panel.h"
#include "features/dashboard/view_models/escolha_operador_view.h"
#include "support/await.h"
#include "support/devserver.h"
#include "support/fault_sweep.h"
#include "support/e2e_steps.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The operator path against a server that fails, continuing the sweep of falhas_servidor: the
// OP list, the departments and machines of the chosen OP, the stop reasons and the stop, finishing
// a logging, and the inspection page. Each operation answers in turn with a 500, a body that is
// not JSON, a GraphQL error and a dropped connection; the screen must survive, tell the failure,
// keep what was entered and work again once the fault is cleared.
class FalhasApontamentoTest : public QObject {
    Q_OBJECT


    // The clock reads 10:00, inside working hours, at any hour: the timer can start and pause.
    struct App : faults::App {
        explicit App(const QString &route) : faults::App(route, true) {}
    };

    // From the badge step to the OP list: the badge, "NOVO APONTAMENTO", the OP step.
    static EscolhaOpView *toOpList(App &a)
    {
        if (!th::waitForRoute(a.app.router(), QStringLiteral("/apontamento"), 5000)) {
            return nullptr;
        }
        auto *page = qobject_cast<ApontamentoOps *>(a.app.router().currentPage());
        if (!th::waitUntil([&] { return page->currentStepKey() == "identificacao"; })) {
            return nullptr;
        }
        auto *tela = qobject_cast<IdentificacaoOperadorScreen *>(page->currentStepScreen());
        if (!th::waitUntil([&] { return tela->campoCracha()->hasFocus(); })) {
            return nullptr;
        }
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("CR10005"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QAbstractButton *novo = nullptr;
        if (!th::waitUntil(
                [&] { return (novo = th::findButton(&a.app, QStringLiteral("NOVO APONTAMENTO"))); },
                10000)) {
            return nullptr;
        }
        th::click(novo);
        if (!th::waitUntil([&] { return page->currentStepKey() == "op"; })) {
            return nullptr;
        }
        return qobject_cast<EscolhaOpView *>(page->currentStepScreen());
    }

    // Chooses OP 26030 in the list; its department dialog is expected next.
    static bool chooseOp(EscolhaOpView *lista)
    {
        if (!th::waitUntil([&] { return lista->cardsVisiveis().size() > 1; }, 10000)) {
            return false;
        }
        lista->campoBusca()->clear();
        th::typeText(lista->campoBusca(), QStringLiteral("26030"));
        if (lista->cardsVisiveis().size() != 1) {
            return false;
        }
        OpCard *card = lista->cardsVisiveis().first();
        if (!th::waitUntil([&] { return card->linha()->height() > 0; })) {
            return false;
        }
        th::click(card->linha());
        return true;
    }

    static OverlayDialog *waitDialog(QWidget *window, const QString &name)
    {
        OverlayDialog *found = nullptr;
        th::waitUntil(
            [&] {
                OverlayDialog *d = OverlayDialog::topDialog(window);
                found = d && d->objectName() == name ? d : nullptr;
                return found != nullptr;
            },
            10000);
        return found;
    }

    static bool lastNoticeIs(QWidget *window, const QString &text, const QColor &color)
    {
        return th::waitUntil(
            [&] {
                const auto &h = NoticeHost::of(window)->history();
                return !h.isEmpty() && h.last().color == color && h.last().text.contains(text);
            },
            15000);
    }

    static bool lastNoticeIsFailure(QWidget *window, const QString &text)
    {
        const bool shown = th::waitUntil(
            [&] {
                const auto &h = NoticeHost::of(window)->history();
                return !h.isEmpty() && h.last().color == Colors::danger &&
                       h.last().text.contains(text);
            },
            10000);
        if (!shown) {
            for (const auto &n : NoticeHost::of(window)->history()) {
                qWarning("notice: %s", qPrintable(n.text));
            }
        }
        return shown;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running");
    }
    void init() { QVERIFY(devserver::reset()); }
    void cleanupTestCase() { devserver::reset(); }

    // The OP list: its error with "Tentar novamente", which loads the OPs once the server is
    // back.
    void listaOps_data() { faults::addEffectRows(true); }
    void listaOps()
    {
        QFETCH(QByteArray, effect);
        App a(QStringLiteral("/apontamento"));
        QVERIFY(faults::inject(R"("field":"opsDisponiveis")", effect));
        EscolhaOpView *lista = toOpList(a);
        QVERIFY(lista);
        QVERIFY(th::waitUntil(
            [&] { return th::hasText(lista, QStringLiteral("Erro ao carregar OPs")); }, 10000));
        QVERIFY(devserver::clearFaults());
        th::click(th::findButton(lista, QStringLiteral("Tentar novamente")));
        QVERIFY(th::waitUntil([&] { return lista->cardsVisiveis().size() > 1; }, 10000));
    }

    // The departments and then the machines of the chosen OP: the sequence ends without a dialog
    // and without a notice, and the OP chosen again offers them once the server is back.
    void departamentoMaquina_data() { faults::addEffectRows(true); }
    void departamentoMaquina()
    {
        QFETCH(QByteArray, effect);
        App a(QStringLiteral("/apontamento"));
        // The departments are first asked for by the badge step (the names of running
        // loggings): that load fails too, as it would with the server down since the start.
        QVERIFY(faults::inject(R"("field":"departamentos")", effect));
        EscolhaOpView *lista = toOpList(a);
        QVERIFY(lista);
        auto *page = qobject_cast<ApontamentoOps *>(a.app.router().currentPage());
        const auto voltarAosOps = [&] {
            page->_voltar();
            QVERIFY(th::waitUntil([&] { return page->currentStepKey() == "op"; }));
            lista = qobject_cast<EscolhaOpView *>(page->currentStepScreen());
            QVERIFY(lista);
        };

        // The dialogs start on the frame after the operator step shows; then the sequence ends.
        const auto endsWithoutDialog = [&] {
            QVERIFY(th::waitUntil([&] { return page->currentStepKey() == "operador"; }));
            auto *view = qobject_cast<EscolhaOperadorView *>(page->currentStepScreen());
            QVERIFY(view);
            QTest::qWait(100);
            QVERIFY(th::waitUntil([&] { return !view->dialogosAbertos(); }, 10000));
            QVERIFY(OverlayDialog::openDialogs(&a.app).isEmpty());
            for (const auto &n : NoticeHost::of(&a.app)->history()) {
                QVERIFY2(n.color != Colors::danger, qPrintable(n.text));
            }
        };

        QVERIFY(chooseOp(lista));
        endsWithoutDialog();
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(devserver::clearFaults());
        voltarAosOps();
        QVERIFY(chooseOp(lista));
        OverlayDialog *depto = waitDialog(&a.app, QStringLiteral("DialogoDepartamento"));
        QVERIFY(depto);

        QVERIFY(faults::inject(R"("field":"maquinasPorProdutoOP")", effect));
        const auto corte = [&](OverlayDialog *d) -> DepartamentoChip * {
            for (DepartamentoChip *c : d->findChildren<DepartamentoChip *>()) {
                if (c->info().departamento.codDepto == 30) {
                    return c;
                }
            }
            return nullptr;
        };
        QVERIFY(corte(depto));
        th::click(corte(depto));
        endsWithoutDialog();
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(devserver::clearFaults());
        voltarAosOps();
        QVERIFY(chooseOp(lista));
        depto = waitDialog(&a.app, QStringLiteral("DialogoDepartamento"));
        QVERIFY(depto && corte(depto));
        th::click(corte(depto));
        OverlayDialog *maquinas = waitDialog(&a.app, QStringLiteral("DialogoMaquina"));
        QVERIFY(maquinas);
        QVERIFY(!maquinas->findChildren<TapFrame *>(QStringLiteral("MaquinaChip")).isEmpty());
    }

    // On the logging screen, under each effect: the stop reasons, the stop itself and finishing
    // fail, each with its notice and the screen still there; with the server back a stop is
    // recorded and, at the end, the logging finishes.
    void telaApontamento()
    {
        App a(QStringLiteral("/apontamento"));
        QVERIFY(th::e2e::enterLogging(
            a.app,
            {QStringLiteral("CR10005"), QStringLiteral("Francisco das Chagas Silva"), 26030, 30}));
        TelaApontamentoView *view = nullptr;
        QVERIFY(th::waitUntil(
            [&] { return (view = a.app.findChild<TelaApontamentoView *>()) != nullptr; }));
        QVERIFY(th::waitUntil([&] { return view->sequenciaInicialConcluida(); }, 10000));
        auto *page = qobject_cast<ApontamentoOps *>(a.app.router().currentPage());
        CombinedControlWidget *control = view->controlWidget();
        auto &ap = a.env.container().get<ApontamentoProviders>();
        OpTimerNotifier &timer = a.env.container().get<OpTimerProviders>().opTimerProvider(
            TelaApontamentoView::timerKey(ap.apontamentoFlowProvider().state()));
        const auto motivoDialog = [&]() -> MotivoParadaDialog * {
            MotivoParadaDialog *d = nullptr;
            th::waitUntil([&] { return (d = a.app.findChild<MotivoParadaDialog *>()) != nullptr; });
            return d;
        };
        const auto pausar = [&] {
            timer.start();
            QVERIFY(th::waitUntil([&] { return control->pausarButton()->isVisible(); }));
            th::click(control->pausarButton());
        };

        for (const faults::Effect &e : faults::effects(true)) {
            const char *nome = e.name;
            const QByteArray &effect = e.json;
            qInfo("effect: %s", nome);
            NoticeHost::of(&a.app)->clearHistory();

            // The reasons: the dialog's error; closed, the timer goes on. Opened again with the
            // server back, it lists them.
            // The reasons are kept once loaded: each row starts as a fresh start would.
            ap.motivosParadaProvider().reset();
            QVERIFY(faults::inject(R"("field":"motivosParada")", effect));
            pausar();
            MotivoParadaDialog *d = motivoDialog();
            QVERIFY(d);
            QVERIFY(th::waitUntil(
                [&] {
                    return th::hasTextContaining(d, QStringLiteral("Erro ao carregar motivos: "));
                },
                10000));
            QPushButton *fechar = nullptr;
            for (QPushButton *b : d->findChildren<QPushButton *>()) {
                if (b->toolTip() == QStringLiteral("Fechar")) {
                    fechar = b;
                }
            }
            QVERIFY(fechar);
            th::click(fechar);
            QVERIFY(
                th::waitUntil([&] { return a.app.findChild<MotivoParadaDialog *>() == nullptr; }));
            QVERIFY(devserver::clearFaults());

            // The stop: the reasons are there, the stop is refused with a red notice and the
            // timer stays paused; then it is recorded.
            QVERIFY(faults::inject(R"("field":"iniciarParada")", effect));
            pausar();
            d = motivoDialog();
            QVERIFY(d);
            const auto motivos = th::await(ap.motivosParadaProvider().future());
            QVERIFY(!motivos.isEmpty());
            QVERIFY(
                th::waitUntil([&] { return th::hasText(d, motivos.first().descMotivo); }, 10000));
            th::click(th::findByText(d, motivos.first().descMotivo));
            const bool semResposta = faults::writeKeptRow(nome);
            if (semResposta) {
                // No usable answer: kept in the journal. No query tells whether the server has a
                // stop: until the client knows that the server keeps Idempotency-Keys (the first
                // row) the operator decides, "Reenviar", confirmed; once it knows, the stop goes
                // again with its key by itself.
                QVERIFY(lastNoticeIs(&a.app, QStringLiteral("Parada guardada"), Colors::warning));
                QVERIFY(!timer.state().isRunning());
                const bool chaves = a.env.container().graphQL().honraChaves();
                QVERIFY(devserver::clearFaults());
                NaoEnviadosPanel *lista = view->naoEnviados();
                if (!chaves) {
                    QVERIFY(th::waitUntil([&] { return lista->botoesReenviar().size() == 1; }, 15000));
                    th::click(lista->botoesReenviar().first());
                    OverlayDialog *pergunta = nullptr;
                    QVERIFY(th::waitUntil([&] { return (pergunta = OverlayDialog::topDialog(&a.app)); }));
                    th::click(th::findButton(pergunta, QStringLiteral("Reenviar")));
                }
                QVERIFY(th::waitUntil([&] { return !lista->isVisible(); }, 20000));
                QVERIFY(a.env.container().get<WriteJournalNotifier>().pendentes().empty());
                // Its "Parada registrada" is shown by now: the next stop's must be its own.
                NoticeHost::of(&a.app)->clearHistory();
            } else {
                QVERIFY(lastNoticeIsFailure(&a.app, QString()));
            }
            QVERIFY(!timer.state().isRunning());
            QCOMPARE(page->currentStepKey(), QStringLiteral("timer"));
            QVERIFY(devserver::clearFaults());
            th::click(control->continuarButton());
            pausar();
            d = motivoDialog();
            QVERIFY(d);
            QVERIFY(
                th::waitUntil([&] { return th::hasText(d, motivos.first().descMotivo); }, 10000));
            th::click(th::findByText(d, motivos.first().descMotivo));
            QVERIFY(th::waitForNotice(&a.app, QStringLiteral("Parada registrada"), 10000));
            th::click(control->continuarButton());

            // Finishing refused: the notice, the logging still open, the time kept. (Without
            // a usable answer the finish ends the logging here: after the sweep.)
            if (!semResposta) {
                const auto antes = timer.state().elapsed();
                QVERIFY(faults::inject(R"("field":"finalizarApontamento")", effect));
                th::click(control->finalizarButton());
                OverlayDialog *confirma = nullptr;
                QVERIFY(th::waitUntil([&] { return (confirma = OverlayDialog::topDialog(&a.app)); }));
                th::click(th::findButton(confirma, QStringLiteral("Finalizar")));
                QVERIFY(lastNoticeIsFailure(&a.app, QString()));
                QCOMPARE(page->currentStepKey(), QStringLiteral("timer"));
                QVERIFY(ap.apontamentoFlowProvider().state().apontamentoAtivo.has_value());
                QVERIFY(timer.state().elapsed() >= antes);
                QVERIFY(devserver::clearFaults());
                QVERIFY(th::waitUntil([&] { return OverlayDialog::openDialogs(&a.app).isEmpty(); }));
            }
        }

        // A finish without a usable answer waits in the journal and ends the logging on this
        // terminal at once; it goes by itself once the server answers again, and the server
        // closes the logging.
        const int idApProd = *ap.apontamentoFlowProvider().state().apontamentoAtivo->idApProd;
        QVERIFY(faults::inject(R"("field":"finalizarApontamento")", R"("drop":true)"));
        th::click(control->finalizarButton());
        OverlayDialog *confirma = nullptr;
        QVERIFY(th::waitUntil([&] { return (confirma = OverlayDialog::topDialog(&a.app)); }));
        th::click(th::findButton(confirma, QStringLiteral("Finalizar")));
        QVERIFY(th::waitForNotice(&a.app, QStringLiteral("Finalização guardada"), 10000));
        QVERIFY(th::waitUntil([&] { return page->currentStepKey() != QStringLiteral("timer"); }));
        QVERIFY(!timer.state().isRunning());
        QVERIFY(devserver::clearFaults());
        auto &journal = a.env.container().get<WriteJournalNotifier>();
        QVERIFY(th::waitUntil([&] { return journal.pendentes().empty(); }, 30000));
        const auto lidos = th::await(ap.apontamentoRepositoryProvider().buscarApontamentosPorOP(26030));
        bool fechado = false;
        for (const auto &l : lidos) {
            fechado = fechado || (l.idApProd == idApProd && l.dtFimProd.has_value());
        }
        QVERIFY(fechado);
    }

    // With the server back the logging finishes (an answered refusal left it open).
    void telaApontamentoFinalizaDepoisDaRecusa()
    {
        App a(QStringLiteral("/apontamento"));
        QVERIFY(th::e2e::enterLogging(
            a.app,
            {QStringLiteral("CR10005"), QStringLiteral("Francisco das Chagas Silva"), 26030, 30}));
        TelaApontamentoView *view = nullptr;
        QVERIFY(th::waitUntil(
            [&] { return (view = a.app.findChild<TelaApontamentoView *>()) != nullptr; }));
        QVERIFY(th::waitUntil([&] { return view->sequenciaInicialConcluida(); }, 10000));
        CombinedControlWidget *control = view->controlWidget();
        QVERIFY(faults::inject(R"("field":"finalizarApontamento")", R"("graphqlError":"Banco indisponível")"));
        th::click(control->finalizarButton());
        OverlayDialog *recusa = nullptr;
        QVERIFY(th::waitUntil([&] { return (recusa = OverlayDialog::topDialog(&a.app)); }));
        th::click(th::findButton(recusa, QStringLiteral("Finalizar")));
        QVERIFY(lastNoticeIsFailure(&a.app, QString()));
        QVERIFY(devserver::clearFaults());
        QVERIFY(th::waitUntil([&] { return OverlayDialog::openDialogs(&a.app).isEmpty(); }));
        th::click(control->finalizarButton());
        OverlayDialog *confirma = nullptr;
        QVERIFY(th::waitUntil([&] { return (confirma = OverlayDialog::topDialog(&a.app)); }));
        th::click(th::findButton(confirma, QStringLiteral("Finalizar")));
        QVERIFY(
            th::waitForNotice(&a.app, QStringLiteral("Apontamento finalizado! Total: "), 10000));
    }

    // The inspection page: the product's error instead of the form, and the form once the page
    // opens again with the server back; then a refused registration keeps the page and what was
    // entered, and the same registration goes through.
    void inspecao_data() { faults::addEffectRows(true); }
    void inspecao()
    {
        QFETCH(QByteArray, effect);
        App a(QStringLiteral("/apontamento"));
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/apontamento"), 5000));
        const InspecaoTecnicaView::Args args{26030, 30,
                                             QStringLiteral("Francisco das Chagas Silva")};
        QVERIFY(faults::inject(R"("field":"buscarProdutoPorOP")", effect));
        QPointer<InspecaoTecnicaView> pagina =
            InspecaoTecnicaView::open(&a.app, a.env.container(), args);
        QVERIFY(th::waitUntil(
            [&] {
                return th::hasTextContaining(pagina, QStringLiteral("Erro ao carregar produto: "));
            },
            10000));
        QVERIFY(devserver::clearFaults());
        pagina->fechar();
        QVERIFY(th::waitUntil([&] { return pagina.isNull(); }));
        pagina = InspecaoTecnicaView::open(&a.app, a.env.container(), args);
        QVERIFY(th::waitUntil([&] { return pagina->quantidadeField() != nullptr; }, 10000));

        pagina->quantidadeField()->setText(QStringLiteral("5"));
        pagina->medidaField(0)->setText(QStringLiteral("10.1"));
        pagina->statusCombo(0)->setCurrentIndex(0);
        QVERIFY(faults::inject(R"("field":"registrarInspecaoTecnica")", effect));
        th::click(th::findButton(pagina, QStringLiteral("Registrar Inspeção")));
        if (faults::writeKeptRow(QTest::currentDataTag())) {
            // No usable answer: kept in the journal, the page closes (sending it from the
            // page again would record it twice); the inspection reaches the server by itself,
            // once, when it answers again.
            QVERIFY(lastNoticeIs(&a.app, QStringLiteral("Inspeção guardada"), Colors::warning));
            QVERIFY(th::waitUntil([&] { return pagina.isNull(); }));
            QVERIFY(devserver::clearFaults());
            const auto iguais = [] {
                int n = 0;
                const QJsonArray lista =
                    devserver::graphql(QStringLiteral("{ buscarInspecoesPorOP(codOp: 26030) { "
                                                      "inspecao { qtInspecionada comprimento } } }"))
                        .value("buscarInspecoesPorOP")
                        .toArray();
                for (const auto &v : lista) {
                    const QJsonObject i = v.toObject().value("inspecao").toObject();
                    n += i.value("qtInspecionada").toInt() == 5 &&
                         i.value("comprimento").toDouble() == 10.1;
                }
                return n;
            };
            QVERIFY(th::waitUntil([&] { return iguais() == 1; }, 30000));
            QVERIFY(!th::waitUntil([&] { return iguais() > 1; }, 6000));
            return;
        }
        QVERIFY(lastNoticeIsFailure(&a.app, QStringLiteral("Erro ao registrar inspeção: ")));
        QVERIFY(!pagina.isNull());
        QCOMPARE(pagina->quantidadeField()->text(), QStringLiteral("5"));
        QCOMPARE(pagina->medidaField(0)->text(), QStringLiteral("10.1"));
        QCOMPARE(pagina->statusCombo(0)->currentIndex(), 0);
        QVERIFY(devserver::clearFaults());
        th::click(th::findButton(pagina, QStringLiteral("Registrar Inspeção")));
        QVERIFY(th::waitForNotice(
            &a.app, QStringLiteral("Inspeção técnica registrada com sucesso!"), 10000));
        QVERIFY(th::waitUntil([&] { return pagina.isNull(); }));
    }
};

QTEST_MAIN(FalhasApontamentoTest)
#include "falhas_apontamento.moc"
