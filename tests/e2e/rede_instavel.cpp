#include "app/my_app.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/write_journal_notifier.h"
#include "core/widgets/overlay_dialog.h"
#include "core/services/graphql_service.h"
#include "core/state/state_container.h"
#include "core/storage/box_store.h"
#include "core/storage/write_journal.h"
#include "core/widgets/notices.h"
#include "core/widgets/theme.h"
#include "data/repositories/graphql_apontamento_repository.h"
#include "features/dashboard/apontamentos/tela_apontamento_view.h"
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"
#include "features/dashboard/apontamentos/widgets/nao_enviados_panel.h"
#include "support/await.h"
#include "support/daytime_clock.h"
#include "support/devserver.h"
#include "support/e2e_steps.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

// The logging screen on a network that drops, against the demo backend: a quantity typed while
// the server is unreachable is on the server exactly once after it returns; a quantity whose
// answer is lost after the server stored it is not counted twice, neither by the transport nor
// after reconnecting; and a waiting quantity survives a kill -9 of the process and is sent once
// after the restart, when its operator is back.
namespace {

constexpr int kOp = 26030; // Moldagem done, Corte free up to 1000
constexpr int kCorte = 30;
constexpr int kOperador = 5; // CR10005, without running loggings

// The logging's produced quantity on the server, or -1.
int produzidoNoServidor(int idApProd)
{
    const QJsonArray lista =
        devserver::graphql(QStringLiteral("query ($codOp: Int!) { apontamentosPorOP(codOp: $codOp) "
                                          "{ idApProd qtProduzida } }"),
                           QJsonObject{{"codOp", kOp}})
            .value("apontamentosPorOP")
            .toArray();
    for (const auto &v : lista) {
        if (v.toObject().value("idApProd").toInt() == idApProd) {
            return v.toObject().value("qtProduzida").toInt();
        }
    }
    return -1;
}

// The child of aWaitingQuantitySurvivesAKill: starts a logging on the demo backend, makes the
// server unreachable, registers 7 pieces (they wait in the journal of DIR), says so and waits
// to be killed.
int runChild(const QString &dir)
{
    std::unique_ptr<BoxStore> store = BoxStore::open(dir);
    store->openBox(QStringLiteral("timers"));
    DaytimeClock clock;
    StateContainer container({AppConstants(devserver::baseUrl()), store.get(), &clock});
    GraphQLApontamentoRepository repo(container.graphQL());
    const ApontamentoProducao ap = th::await(repo.iniciarApontamento(
        kCorte, 301, kOp, kOperador, QStringLiteral("Francisco das Chagas Silva")));
    if (!devserver::unreachable(8)) {
        return 2;
    }
    auto &journal = container.get<WriteJournalNotifier>();
    journal.ativarOperador(kOperador);
    const auto r = th::await(journal.registrarProducao(
        ap, 7, QStringLiteral("Francisco das Chagas Silva"), kOperador));
    std::printf("%s %d\n", r.desfecho == WriteJournalNotifier::Desfecho::pendente ? "pendente" : "enviado",
                ap.idApProd.value_or(0));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

class RedeInstavelTest : public QObject {
    Q_OBJECT

    struct App {
        TestEnv env{TestEnv::Options{.baseUrl = devserver::baseUrl(), .daytimeClock = true}};
        MyApp app;
        TelaApontamentoView *view = nullptr;
        explicit App() : app(env.container(), MyApp::Options{"/apontamento", "/apontamento"})
        {
            app.resize(th::windowSize());
            app.show();
        }
        ApontamentoFlowNotifier &flow()
        {
            return env.container().get<ApontamentoProviders>().apontamentoFlowProvider();
        }
        int idApProd() { return *flow().state().apontamentoAtivo->idApProd; }
        bool entrar()
        {
            if (!th::e2e::enterLogging(app, {QStringLiteral("CR10005"),
                                             QStringLiteral("Francisco das Chagas Silva"), kOp,
                                             kCorte})) {
                return false;
            }
            return th::waitUntil([&] { return (view = app.findChild<TelaApontamentoView *>()); }) &&
                   th::waitUntil([&] { return view->sequenciaInicialConcluida(); }, 10000) &&
                   th::waitUntil(
                       [&] { return view->controlWidget()->inputs().qtdeMaxima.has_value(); },
                       10000);
        }
        void registrar(int q)
        {
            CombinedControlWidget *control = view->controlWidget();
            th::typeText(control->quantidadeField()->edit(), QString::number(q));
            th::click(control->confirmarButton());
        }
        bool aviso(const QString &fragment, const QColor &cor)
        {
            return th::waitUntil(
                [&] {
                    for (const Notice &n : NoticeHost::of(&app)->history()) {
                        if (n.text.contains(fragment) && n.color == cor) {
                            return true;
                        }
                    }
                    return false;
                },
                30000);
        }
    };

private Q_SLOTS:
    void initTestCase() { QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running"); }
    void init() { QVERIFY(devserver::reset()); }
    void cleanup()
    {
        devserver::waitUntilBack();
        devserver::reset();
    }

    // Typed during an outage: kept, shown as waiting, and on the server exactly once when it
    // answers again, without the operator doing anything.
    void aQuantityTypedDuringAnOutageArrivesOnce()
    {
        App a;
        QVERIFY(a.entrar());
        const int id = a.idApProd();
        QCOMPARE(produzidoNoServidor(id), 0);
        QVERIFY(devserver::unreachable(6));
        a.registrar(7);
        QVERIFY(a.aviso(QStringLiteral("7 unidades guardadas"), Colors::warning));
        QCOMPARE(a.view->controlWidget()->quantidadeField()->edit()->text(), QString());
        QVERIFY(th::waitUntil([&] {
            return a.view->naoEnviados()->isVisible() &&
                   a.view->naoEnviados()->linhas().value(0).startsWith(
                       QStringLiteral("7 unidades produzidas · OP 26030 — "));
        }));
        QCOMPARE(a.app.findChild<IndicadorConexao *>()->texto(), QStringLiteral("sem conexão"));

        QVERIFY(a.aviso(QStringLiteral("7 unidades registradas com sucesso!"), Colors::success));
        QVERIFY(th::waitUntil([&] { return !a.view->naoEnviados()->isVisible(); }));
        QCOMPARE(a.app.findChild<IndicadorConexao *>()->texto(), QStringLiteral("online"));
        QCOMPARE(produzidoNoServidor(id), 7);
        QCOMPARE(a.flow().state().apontamentoAtivo->qtProduzida, std::optional<int>(7));
    }

    // The screen while the server is away with writes waiting, and an inspection the operator
    // must decide (pictures with ORVANTO_SCREENSHOT_DIR): the indicator, the list, its buttons.
    // "Descartar" drops the inspection; the quantities reach the server once it is back.
    void theScreenOfflineWithWritesWaiting()
    {
        App a;
        QVERIFY(a.entrar());
        const int id = a.idApProd();
        QVERIFY(devserver::unreachable(20));
        a.registrar(7);
        QVERIFY(a.aviso(QStringLiteral("7 unidades guardadas"), Colors::warning));
        a.registrar(3);
        QVERIFY(a.aviso(QStringLiteral("3 unidades guardadas"), Colors::warning));
        JournalEntry inspecao;
        inspecao.tipo = JournalEntry::Tipo::inspecao;
        inspecao.operacao = QStringLiteral("registrarInspecaoTecnica");
        inspecao.variaveis = QJsonObject{{"codOp", kOp}, {"codDepto", kCorte}, {"qtInspecionada", 5}};
        inspecao.codOp = kOp;
        inspecao.codOperador = kOperador;
        inspecao.estado = JournalEntry::Estado::decidir;
        inspecao.motivo = QStringLiteral("já existe uma inspeção igual nesta OP");
        a.env.boxStore().journal().add(inspecao);
        NaoEnviadosPanel *lista = a.view->naoEnviados();
        QVERIFY(th::waitUntil([&] { return lista->linhas().size() == 3 && lista->botoesDescartar().size() == 1; }));
        // Attempts come and go ("reconectando") while the server stays away.
        QVERIFY(th::waitUntil(
            [&] { return a.app.findChild<IndicadorConexao *>()->texto() == QStringLiteral("sem conexão"); }));
        const QSize tamanho = th::windowSize();
        th::screenshot(&a.app, QStringLiteral("rede_instavel-nao-enviados-%1x%2")
                                   .arg(tamanho.width())
                                   .arg(tamanho.height()));

        th::click(lista->botoesDescartar().first());
        OverlayDialog *pergunta = nullptr;
        QVERIFY(th::waitUntil([&] { return (pergunta = OverlayDialog::topDialog(&a.app)); }));
        th::click(th::findButton(pergunta, QStringLiteral("Descartar")));
        QVERIFY(th::waitUntil([&] { return lista->linhas().size() == 2; }));
        QVERIFY(devserver::waitUntilBack());
        QVERIFY(th::waitUntil([&] { return !lista->isVisible(); }, 30000));
        QCOMPARE(produzidoNoServidor(id), 10);
    }

    // The server stores the quantity and the connection drops before its answer: the transport
    // does not send it again, and the reading back after reconnecting finds it there.
    void aQuantityStoredThenDroppedIsNotCountedTwice()
    {
        App a;
        QVERIFY(a.entrar());
        const int id = a.idApProd();
        QVERIFY(devserver::fault(R"({"field":"registrarProducaoParcial","storeThenDrop":true,"times":1})"));
        a.registrar(7);
        QVERIFY(a.aviso(QStringLiteral("7 unidades guardadas"), Colors::warning));
        QVERIFY(a.aviso(QStringLiteral("7 unidades registradas com sucesso!"), Colors::success));
        QCOMPARE(produzidoNoServidor(id), 7);
        // The next one goes as always.
        a.registrar(3);
        QVERIFY(a.aviso(QStringLiteral("3 unidades registradas com sucesso!"), Colors::success));
        QCOMPARE(produzidoNoServidor(id), 10);
    }

    // kill -9 of the process that holds a waiting quantity; at the restart nothing goes before
    // the operator is identified, then the quantity is sent, once.
    void aWaitingQuantitySurvivesAKill()
    {
        QTemporaryDir dir;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("child"), dir.path()});
        QVERIFY(child.waitForStarted());
        QByteArray saida;
        QVERIFY(th::waitUntil(
            [&] {
                saida += child.readAllStandardOutput();
                return saida.contains('\n');
            },
            30000));
        const QList<QByteArray> campos = saida.trimmed().split(' ');
        QCOMPARE(campos.value(0), QByteArray("pendente"));
        const int id = campos.value(1).toInt();
        child.kill();
        QVERIFY(child.waitForFinished(15000));
        QVERIFY(devserver::waitUntilBack());
        QCOMPARE(produzidoNoServidor(id), 0);

        std::unique_ptr<BoxStore> store = BoxStore::open(dir.path());
        store->openBox(QStringLiteral("timers"));
        DaytimeClock clock;
        StateContainer container({AppConstants(devserver::baseUrl()), store.get(), &clock});
        auto &journal = container.get<WriteJournalNotifier>();
        QCOMPARE(journal.pendentes(kOperador).size(), size_t(1));
        QVERIFY(!th::waitUntil([&] { return produzidoNoServidor(id) != 0; }, 1500));
        journal.ativarOperador(kOperador);
        QVERIFY(th::waitUntil([&] { return journal.pendentes().empty(); }, 15000));
        QCOMPARE(produzidoNoServidor(id), 7);
        QCOMPARE(store->journal().todas().back().estado, JournalEntry::Estado::confirmado);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    RedeInstavelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "rede_instavel.moc"
