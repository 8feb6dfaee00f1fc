/*
 * Runs one Qt Test slot, in which a logging goes from operator identification to completion
 * against a live demo server. Each step acts through real widgets, waits for the notice or state
 * change that follows, and then reads the server back with GraphQL or compares the flow's own
 * state. The environment supplies the container, clock and GraphQL client, the window shows the
 * screen, and the slot keeps a raw pointer to that screen for every later click. Order matters:
 * the flow must reach the logging step before the window is built, and the quantities add up
 * across steps, 600 and then 400 making the 1000 that allows completion.
 */
#include "app/my_app.h"
#include "core/constants/app_constants.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/inspecao_providers.h"
#include "core/providers/op_timer_provider.h"
#include "core/services/graphql_service.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "features/dashboard/apontamentos/inspecao_tecnica_view.h"
#include "features/dashboard/apontamentos/tela_apontamento_view.h"
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"
#include "features/dashboard/apontamentos/widgets/refugo_dialog.h"
#include "presentation/widgets/web_pdf_viewer.h"
#include "support/await.h"
#include "support/devserver.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QSet>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// A whole logging on the logging screen against the demo backend: register quantities, scrap,
// pause with a reason and continue, record an inspection, open the drawing and finish the
// logging, checking after each step what the server holds. Pictures: see th::screenshot.
class LoggingFlowTelaTest : public QObject {
    Q_OBJECT

    static constexpr int kOp = 26030; // Forro Moldado: Moldagem done, Corte free up to 1000
    // Code of the Corte department, used both to pick it from the department list and to ask for
    // its machines.
    static constexpr int kCorte = 30;

    // Owns the container that the window is built on, so it has to outlive the window.
    std::unique_ptr<TestEnv> _env;
    std::unique_ptr<MyApp> _window;
    // Not owned: it points at the screen inside the window and is valid only while the flow stays
    // on the logging step.
    TelaApontamentoView *_view = nullptr;

    // Looks the providers up in the container each time, so nothing is held across tests while the
    // environment is rebuilt.
    ApontamentoProviders &ap() { return _env->container().get<ApontamentoProviders>(); }
    ApontamentoFlowNotifier &flow() { return ap().apontamentoFlowProvider(); }

    // Blocks until the reply arrives, so the checks that follow see the server's answer. It
    // bypasses the screen's providers and talks to the client directly.
    QJsonObject query(const QString &doc)
    {
        return th::await(_env->container().graphQL().query(doc, std::nullopt));
    }
    // Fetches all loggings of the OP and picks the one whose id equals the flow's active logging,
    // since an OP can have several. It needs an active logging, so it is called only before
    // finishing. If no id matches, the result is an empty object and its numbers read as 0.
    QJsonObject nossoApontamento()
    {
        const QJsonArray lista = query(QStringLiteral("{ apontamentosPorOP(codOp: %1) { idApProd qtProduzida qtRefugo "
                                                      "dtFimProd codOperador } }")
                                           .arg(kOp))
                                     .value("apontamentosPorOP")
                                     .toArray();
        const int id = *flow().state().apontamentoAtivo->idApProd;
        for (const auto &v : lista) {
            if (v.toObject().value("idApProd").toInt() == id) {
                return v.toObject();
            }
        }
        return {};
    }
    // Searches the notice history rather than what is on display, so a notice that has already
    // gone still counts. For the same reason each expected text has to be distinct within the
    // test: a fragment that matched an earlier notice would succeed at once.
    bool noticeWith(const QString &fragment)
    {
        return th::waitUntil(
            [&] {
                for (const Notice &n : NoticeHost::of(_window.get())->history()) {
                    if (n.text.contains(fragment)) {
                        return true;
                    }
                }
                return false;
            },
            10000);
    }
    // Types the quantity, confirms, and waits for the matching notice. The second wait lets the
    // flow finish loading, so the next step neither reads nor clicks in the middle of an update.
    // The quantity is part of the notice text, which is why the calls with 600 and 400 can't be
    // mistaken for each other.
    void registrar(int q)
    {
        QLineEdit *edit = _view->controlWidget()->quantidadeField()->edit();
        th::typeText(edit, QString::number(q));
        th::click(_view->controlWidget()->confirmarButton());
        QVERIFY(noticeWith(QString::number(q) + QStringLiteral(" unidades registradas com sucesso!")));
        QVERIFY(th::waitUntil([&] { return !flow().state().isLoading; }));
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance())); }
    void init()
    {
        // Starts from the server's initial data, because the test uses up the full 1000 pieces of
        // the department.
        QVERIFY2(devserver::reset(), "the demo backend is not running");
        _env = std::make_unique<TestEnv>(devserver::baseUrl(), true); // 10:00, inside working hours
    }
    void cleanup()
    {
        // The window goes first: it was built on the container owned by the environment and must
        // not outlive it.
        _window.reset();
        _env.reset();
    }

    void aWholeLogging()
    {
        // Francisco (no running logging) starts Corte on OP 26030.
        const auto operador = th::await(ap().buscarOperadorPorQrCodeProvider("CR10005").future());
        QVERIFY(operador);
        // The flow is driven without a window here, in the order of its steps: operator, OP,
        // department with machine, operator again. The last call must leave it on the logging
        // step, which the comparison below confirms.
        flow().avancarParaEscolhaOP(*operador);
        const auto ops = th::await(ap().opsDisponiveisProvider(std::nullopt).future());
        const auto op = std::find_if(ops.begin(), ops.end(), [](const OrdemProducao &o) { return o.codOp == kOp; });
        QVERIFY(op != ops.end());
        th::await(flow().selecionarOP(*op));
        const auto deptos = th::await(ap().departamentosProvider().future());
        // The iterator points into the local list, so the list has to stay alive until the
        // department has been handed to the flow.
        const auto corte = std::find_if(deptos.begin(), deptos.end(), [](const Departamento &d) { return d.codDepto == kCorte; });
        QVERIFY(corte != deptos.end());
        const auto maquinas = th::await(ap().maquinasPorProdutoOPProvider(kOp, kCorte).future());
        QVERIFY(!maquinas.isEmpty());
        flow().setDepartamentoMaquina(*corte, maquinas.first());
        th::await(flow().selecionarOperador(*operador));
        QCOMPARE(flow().state().step, ApontamentoFlowStep::telaApontamento);

        // The application on the logging page, which shows the logging screen at this step.
        _window = std::make_unique<MyApp>(_env->container(), MyApp::Options{.initialPath = "/apontamento"});
        _window->resize(th::windowSize());
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        // The lambda stores the pointer as well as testing it, so the screen is ready for use once
        // the wait succeeds.
        QVERIFY(th::waitUntil([&] { return (_view = _window->findChild<TelaApontamentoView *>()) != nullptr; }));
        // A timer must be pending before the clock is moved. Advancing earlier would pass over
        // nothing, and a timer set afterwards would still be waiting.
        QVERIFY(th::waitUntil([&] { return _env->clock().pendingTimers() > 0; }));
        _env->clock().advance(1000);
        QVERIFY(th::waitUntil([&] { return _view->sequenciaInicialConcluida(); }));
        QCOMPARE(nossoApontamento().value("codOperador").toInt(), 5);
        // The limit comes from the server and may arrive after the screen is shown. With nothing
        // produced yet it equals the full 1000, so 600 can be entered.
        QVERIFY(th::waitUntil([&] { return _view->controlWidget()->inputs().qtdeMaxima == 1000; }, 10000));
        th::screenshot(_window.get(), QStringLiteral("tela-1-inicio"));

        // Register 600 pieces.
        registrar(600);
        QCOMPARE(nossoApontamento().value("qtProduzida").toInt(), 600);

        // Scrap: 2 pieces of the first defect type, with a comment.
        th::click(_view->controlWidget()->refugoButton());
        auto *refugo = _window->findChild<RefugoDialog *>();
        QVERIFY(refugo);
        // The defect list is read from the provider so that the test clicks whatever text the
        // server lists first instead of a fixed one.
        const auto defeitos = th::await(ap().defeitosProvider().future());
        QVERIFY(!defeitos.isEmpty());
        QVERIFY(th::waitUntil([&] { return th::hasText(refugo, defeitos.first().descDefeito); }));
        th::screenshot(_window.get(), QStringLiteral("tela-2-refugo"));
        th::click(th::findByText(refugo, defeitos.first().descDefeito));
        th::typeText(refugo->quantidadeField()->edit(), "2");
        // The surrounding spaces are deliberate: the server must hold "rebarba no canto", which
        // shows that the comment is trimmed on the way.
        refugo->comentarioField()->setText("  rebarba no canto  ");
        th::click(th::findButton(refugo, "Confirmar Refugo"));
        QVERIFY(noticeWith("Refugo de 2 unidades registrado com sucesso!"));
        QCOMPARE(nossoApontamento().value("qtRefugo").toInt(), 2);
        const QJsonArray refugos = query(QStringLiteral("{ refugosPorOP(codOp: %1) { refugo { qtDefeito comentario } } }")
                                             .arg(kOp))
                                       .value("refugosPorOP")
                                       .toArray();
        QVERIFY(std::any_of(refugos.begin(), refugos.end(), [](const QJsonValue &r) {
            return r.toObject().value("refugo").toObject().value("comentario").toString() == "rebarba no canto";
        }));

        // Pause with a reason, then continue.
        OpTimerNotifier &timer =
            _env->container().get<OpTimerProviders>().opTimerProvider(TelaApontamentoView::timerKey(flow().state()));
        timer.start();
        // The pause button is waited for after the timer starts, because it has to be visible
        // before it can be clicked.
        QVERIFY(th::waitUntil([&] { return _view->controlWidget()->pausarButton()->isVisible(); }));
        th::click(_view->controlWidget()->pausarButton());
        // The timer has stopped as soon as pause is clicked, before any reason is chosen.
        QVERIFY(!timer.state().isRunning());
        const auto motivos = th::await(ap().motivosParadaProvider().future());
        QVERIFY(th::waitUntil([&] { return th::hasText(_window.get(), motivos.first().descMotivo); }));
        th::screenshot(_window.get(), QStringLiteral("tela-3-parada"));
        th::click(th::findByText(_window.get(), motivos.first().descMotivo));
        QVERIFY(noticeWith("Parada registrada"));
        // The timer keeps its own fixed reason, "Pausa manual", whichever stop reason was picked
        // in the list.
        QCOMPARE(timer.state().motivoPausa().value_or(QString()), QString("Pausa manual"));
        th::click(_view->controlWidget()->continuarButton());
        QVERIFY(timer.state().isRunning());

        // Record an inspection.
        QSet<int> idsAntes;
        for (const auto &v : query(QStringLiteral("{ buscarInspecoesPorOP(codOp: %1) { inspecao { idApInsp } } }").arg(kOp))
                                 .value("buscarInspecoesPorOP")
                                 .toArray()) {
            idsAntes << v.toObject().value("inspecao").toObject().value("idApInsp").toInt();
        }
        // The button is looked up afresh on each poll and may be absent or disabled at first, so
        // both conditions are checked.
        QVERIFY(th::waitUntil([&] { auto *b = th::findButton(_view, "Inspeção"); return b && b->isEnabled(); }, 10000));
        th::click(th::findButton(_view, "Inspeção"));
        auto pages = InspecaoTecnicaView::openPages(_window.get());
        QCOMPARE(pages.size(), 1);
        // A QPointer turns null when the page is deleted, which lets the wait below detect that
        // the page has closed.
        QPointer<InspecaoTecnicaView> page = pages.first();
        // The quantity field is null until the form has been built, so the fields can be filled
        // only after this wait.
        QVERIFY(th::waitUntil([&] { return page->quantidadeField() != nullptr; }, 10000));
        page->quantidadeField()->setText("5");
        page->medidaField(0)->setText("10.1");
        // The first entry of the status list is stored as "C", as the comparison of the saved
        // record shows.
        page->statusCombo(0)->setCurrentIndex(0);
        th::screenshot(_window.get(), QStringLiteral("tela-4-inspecao"));
        th::click(th::findButton(page, "Registrar Inspeção"));
        QVERIFY(noticeWith("Inspeção técnica registrada com sucesso!"));
        QVERIFY(th::waitUntil([&] { return page.isNull(); }));
        const QJsonArray inspecoes = query(QStringLiteral("{ buscarInspecoesPorOP(codOp: %1) { inspecao { idApInsp "
                                                          "qtInspecionada comprimento comprimentoOperador origem "
                                                          "usrGravacao usrNomeGravacao } } }")
                                               .arg(kOp))
                                         .value("buscarInspecoesPorOP")
                                         .toArray();
        QCOMPARE(inspecoes.size(), idsAntes.size() + 1);
        // Without this flag the loop could pass without comparing anything, for example if no id
        // were new.
        bool achou = false;
        for (const auto &v : inspecoes) {
            const QJsonObject i = v.toObject().value("inspecao").toObject();
            if (!idsAntes.contains(i.value("idApInsp").toInt())) {
                achou = true;
                QCOMPARE(i.value("usrNomeGravacao").toString(), operador->nomeOperador);
                QCOMPARE(i.value("qtInspecionada").toInt(), 5);
                QCOMPARE(i.value("comprimento").toDouble(), 10.1);
                QCOMPARE(i.value("comprimentoOperador").toString(), QString("C"));
                QCOMPARE(i.value("origem").toString(), QString("T"));
                QCOMPARE(i.value("usrGravacao").toString(), QString("SISTEMA"));
            }
        }
        QVERIFY(achou);

        // Open the drawing.
        const auto produto = th::await(_env->container().get<InspecaoProviders>().produtoPorOPProvider(kOp).future());
        // Both the product and its drawing are optional, and the drawing is dereferenced below to
        // build the expected address.
        QVERIFY(produto && produto->prodImagem);
        th::click(th::findButton(_view, "Desenho"));
        OverlayDialog *pdf = OverlayDialog::topDialog(_window.get());
        QVERIFY(pdf);
        QVERIFY(th::hasText(pdf, "Desenho Técnico"));
        auto *viewer = pdf->findChild<WebPdfViewer *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->url(), _env->container().constants().pdfUrl(*produto->prodImagem));
        // The page count is read only once the viewer reports that the document is ready.
        QVERIFY(th::waitUntil([&] { return viewer->viewer()->estado() == PdfViewerComponent::Estado::Pronto; }, 10000));
        QVERIFY(viewer->viewer()->pageCount() >= 1);
        th::screenshot(_window.get(), QStringLiteral("tela-5-desenho"));
        th::click(th::findButton(pdf, "Fechar"));
        // The drawing dialog must be gone before going on, because later steps take whichever
        // dialog is on top.
        QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(_window.get()) == nullptr; }));

        // The last 400 pieces complete the department; finish the logging.
        registrar(400);
        // Completion reaches the inputs after the registration itself, so it is awaited before the
        // finish button is clicked.
        QVERIFY(th::waitUntil([&] { return _view->controlWidget()->inputs().departamentoCompleto; }, 10000));
        th::click(_view->controlWidget()->finalizarButton());
        QVERIFY(th::hasText(_window.get(), "Quantidade total acumulada: 1000 unidades"));
        th::screenshot(_window.get(), QStringLiteral("tela-6-finalizar"));
        // The search is limited to the top dialog, so the click lands on its confirmation button
        // and not on one of the screen behind it.
        th::click(th::findButton(OverlayDialog::topDialog(_window.get()), "Finalizar"));
        // The flow leaves the logging screen at once; the outcome still shows in the window.
        QVERIFY(th::waitUntil([&] { return th::hasText(_window.get(), "OP Finalizada com Sucesso!"); }, 10000));
        QVERIFY(th::hasText(_window.get(), "OP 26030 foi concluída!"));
        th::screenshot(_window.get(), QStringLiteral("tela-7-concluida"));
        const QJsonObject progresso =
            query(QStringLiteral("{ progressoOP(codOp: %1) { qtdeProduzida qtdeProduzir status } }").arg(kOp))
                .value("progressoOP")
                .toObject();
        // Reads the OP's progress rather than the logging's own record: all 1000 pieces are
        // counted and the status is "F".
        QCOMPARE(progresso.value("qtdeProduzida").toInt(), 1000);
        QCOMPARE(progresso.value("status").toString(), QString("F"));
        // Operator 5, who opened the logging, must have no active one left.
        const QJsonArray ativos =
            query(QStringLiteral("{ apontamentosAtivos(codOperador: 5) { idApProd } }")).value("apontamentosAtivos").toArray();
        QVERIFY(ativos.isEmpty());
        th::click(th::findButton(OverlayDialog::topDialog(_window.get()), "OK"));
        // Confirming the outcome returns the flow to operator identification, ready for the next
        // logging.
        QVERIFY(th::waitUntil([&] { return flow().state().step == ApontamentoFlowStep::identificacaoOperador; }));
    }
};

QTEST_MAIN(LoggingFlowTelaTest)
#include "logging_flow_tela.moc"
