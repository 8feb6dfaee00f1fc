#include "core/providers/write_journal_notifier.h"
#include "core/services/graphql_service.h"
#include "core/widgets/overlay_dialog.h"
#include "features/dashboard/apontamentos/widgets/nao_enviados_panel.h"
#include "support/tela_apontamento_fixture.h"

#include <QPushButton>

// The logging screen when writes do not reach the server: the connection indicator, the list
// "Não enviados" with what waits and with "Reenviar" / "Descartar" for what the operator must
// decide, and a finish that waits while the timer stays as it was.
using namespace telafx;

class NaoEnviadosTest : public QObject {
    Q_OBJECT

    static QString laranja() { return QStringLiteral("#ff9800"); }
    static QString verde() { return QStringLiteral("#4caf50"); }

private Q_SLOTS:
    // A quantity sent without an answer: kept (the field stays empty, or it would be typed
    // again) and listed; as soon as the server answers again it is read back, and the reading
    // finds another change (29 where 20 + 7 was expected), so the operator decides; "Reenviar"
    // sends it.
    void aQuantityWithoutAnswerUntilTheOperatorDecides()
    {
        Tela t;
        t.restaurar(20);
        t.showAndStart();
        ConexaoServidor &conexao = t.env->container().graphQL().conexao();
        QCOMPARE(conexao.estado(), ConexaoServidor::Estado::online);
        QVERIFY(!t.view->naoEnviados()->isVisible());

        t.server.onGraphQL("registrarProducaoParcial", ScriptedResponse::dropped(), 1);
        t.server.graphqlData("apontamentosPorOP", QJsonArray{apontamento(501, 29)});
        t.registrarPeloPainel(7);
        QVERIFY(t.noticeWith("7 unidades guardadas: serão enviadas quando a conexão voltar.", laranja()));
        QCOMPARE(t.view->controlWidget()->quantidadeField()->edit()->text(), QString());
        NaoEnviadosPanel *lista = t.view->naoEnviados();
        t.env->clock().advance(WriteJournalNotifier::kRetryMs);
        const QStringList decidir{"7 unidades produzidas · OP 26001 — verifique: a produção mudou de "
                                  "20 para 29 (enviado: 7)"};
        QVERIFY2(th::waitUntil([&] {
                     return lista->isVisible() && lista->linhas() == decidir &&
                            lista->botoesReenviar().size() == 1;
                 }),
                 qPrintable(lista->linhas().join(QLatin1Char('\n'))));
        QCOMPARE(lista->botoesReenviar().first()->accessibleName(),
                 QStringLiteral("Reenviar: 7 unidades produzidas · OP 26001"));
        QCOMPARE(lista->botoesDescartar().first()->accessibleName(),
                 QStringLiteral("Descartar: 7 unidades produzidas · OP 26001"));
        QVERIFY(th::waitUntil([&] { return conexao.online(); }));
        QCOMPARE(t.count("registrarProducaoParcial"), 1);

        // Asked first, naming the entry; "Cancelar" leaves it as it was.
        th::click(lista->botoesReenviar().first());
        OverlayDialog *pergunta = OverlayDialog::topDialog(&t.window);
        QVERIFY(pergunta);
        QVERIFY(th::hasText(pergunta, QStringLiteral("Enviar de novo ao servidor: 7 unidades produzidas · OP 26001? "
                                                      "Se o servidor já o tiver, ele será contado duas vezes.")));
        th::click(th::findButton(pergunta, "Cancelar"));
        QVERIFY(th::waitUntil([&] { return !OverlayDialog::topDialog(&t.window); }));
        QCOMPARE(t.count("registrarProducaoParcial"), 1);
        th::click(lista->botoesReenviar().first());
        th::click(th::findButton(OverlayDialog::topDialog(&t.window), "Reenviar"));
        QVERIFY(t.noticeWith("7 unidades registradas com sucesso!", verde()));
        QCOMPARE(t.count("registrarProducaoParcial"), 2);
        QVERIFY(th::waitUntil([&] { return !lista->isVisible(); }));
        QCOMPARE(t.flow->state().apontamentoAtivo->qtProduzida, std::optional<int>(25));
    }

    // The indicator says what the exchanges with the server say: online after an answer,
    // without connection after a request that got none, reconnecting while one runs after a
    // loss; on the dark title bar and on a card alike, with a name a screen reader says.
    void theConnectionIndicator_data()
    {
        QTest::addColumn<bool>("escuro");
        QTest::newRow("barra escura") << true;
        QTest::newRow("cartão claro") << false;
    }
    void theConnectionIndicator()
    {
        QFETCH(bool, escuro);
        ConexaoServidor conexao;
        IndicadorConexao indicador(conexao, escuro ? IndicadorConexao::Fundo::escuro
                                                   : IndicadorConexao::Fundo::claro);
        const auto diz = [&](const QString &texto) {
            return indicador.texto() == texto &&
                   indicador.accessibleName() == QStringLiteral("Conexão com o servidor: ") + texto;
        };
        QVERIFY(diz(QStringLiteral("online")));
        conexao.tentativa();
        QVERIFY(diz(QStringLiteral("online"))); // a request while online is nothing to show
        conexao.registrar(Entrega::naoEntregue);
        QVERIFY(diz(QStringLiteral("sem conexão")));
        conexao.tentativa();
        QVERIFY(diz(QStringLiteral("reconectando")));
        conexao.registrar(Entrega::semResposta);
        QVERIFY(diz(QStringLiteral("sem conexão")));
        conexao.tentativa();
        conexao.registrar(Entrega::respondida);
        QVERIFY(diz(QStringLiteral("online")));
    }

    // "Descartar", once confirmed, drops the entry: nothing more is sent and the list goes.
    void discardingAnEntry()
    {
        Tela t;
        t.restaurar(20);
        t.showAndStart();
        t.server.onGraphQL("registrarProducaoParcial", ScriptedResponse::dropped(), 1);
        t.server.graphqlData("apontamentosPorOP", QJsonArray{apontamento(501, 24)});
        t.registrarPeloPainel(7);
        NaoEnviadosPanel *lista = t.view->naoEnviados();
        QVERIFY(th::waitUntil([&] { return lista->isVisible(); }));
        t.env->clock().advance(WriteJournalNotifier::kRetryMs);
        QVERIFY(th::waitUntil([&] { return lista->botoesDescartar().size() == 1; }));
        th::click(lista->botoesDescartar().first());
        OverlayDialog *pergunta = OverlayDialog::topDialog(&t.window);
        QVERIFY(pergunta);
        QVERIFY(th::hasText(pergunta, QStringLiteral("Descartar 7 unidades produzidas · OP 26001? Ele não será "
                                                      "enviado ao servidor.")));
        th::click(th::findButton(pergunta, "Descartar"));
        QVERIFY(th::waitUntil([&] { return !lista->isVisible(); }));
        t.env->clock().advance(WriteJournalNotifier::kRetryMs);
        QCOMPARE(t.count("registrarProducaoParcial"), 1);
    }

    // The server is away when the logging is finished: the finish waits in the journal and the
    // logging is over on this terminal at once (the flow leaves the screen, the timer stops and
    // starts over); once the server answers again the finish is sent by itself, once.
    void aWaitingFinishEndsTheLogging()
    {
        Tela t;
        t.timerGuardado(90, false, QString("Pausa manual"));
        t.restaurar(20);
        t.showAndStart();
        t.timer().start();
        t.env->clock().advance(3000);
        QVERIFY(t.timer().state().elapsed().count() > 90);

        t.server.goAway();
        th::click(t.view->controlWidget()->finalizarButton());
        th::click(th::findButton(OverlayDialog::topDialog(&t.window), "Finalizar"));
        QVERIFY(th::waitUntil([&] {
            for (const Notice &n : t.notices()) {
                if (n.text == QStringLiteral("Finalização guardada: será enviada quando a conexão voltar. "
                                             "O apontamento foi encerrado neste terminal.")) {
                    return true;
                }
            }
            return false;
        }));
        QVERIFY(th::waitUntil([&] { return t.flow->state().step == ApontamentoFlowStep::escolhaOP; }));
        QVERIFY(!t.flow->state().apontamentoAtivo.has_value());
        QVERIFY(!t.timer().state().isRunning());
        QCOMPARE(t.timer().state().elapsed().count(), qint64(0));
        t.env->clock().advance(2000);
        QCOMPARE(t.timer().state().elapsed().count(), qint64(0));
        const auto pendentes = t.env->container().get<WriteJournalNotifier>().pendentes();
        QCOMPARE(pendentes.size(), size_t(1));
        QCOMPARE(pendentes.front().tipo, JournalEntry::Tipo::finalizar);

        QVERIFY(t.server.comeBack());
        t.env->clock().advance(WriteJournalNotifier::kRetryMs);
        QVERIFY(th::waitUntil([&] { return t.count("finalizarApontamento") == 1; }));
        QVERIFY(th::waitUntil([&] { return t.env->container().get<WriteJournalNotifier>().pendentes().empty(); }));
        t.env->clock().advance(WriteJournalNotifier::kRetryMs);
        QCOMPARE(t.count("finalizarApontamento"), 1);
        QCOMPARE(t.timer().state().elapsed().count(), qint64(0));
    }
};

QTEST_MAIN(NaoEnviadosTest)
#include "nao_enviados.moc"
