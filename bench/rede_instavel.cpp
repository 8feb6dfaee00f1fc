// Operator writes on a network that flaps, against the demo backend.
//
// Three operators log production, scrap, machine stops and technical inspections on three
// loggings, one write every INTERVAL ms, WRITES writes in all, through the journal of operator
// writes, and finish each logging at the end, while the server is unreachable for DOWN s out of
// every PERIOD s (connections refused, open ones dropped) and, for shares of the writes: stores
// the write and drops the connection before its answer (DROPPED %); answers through a gateway's
// error page (502/503/504, the write not run; GATEWAY %); or carries the write out only after
// the client gave up waiting (SLOW %). Once the writes are done the network stops flapping and
// the benchmark waits for the journal to empty. It then reads the loggings back from the
// server: produced and scrap totals, stops, inspections and the finishes must equal what was
// typed, exactly (nothing lost, nothing counted twice), and no write may be left for an
// operator to decide. With --sem-chaves the server ignores Idempotency-Key, so unknown writes
// are settled by reading back. It prints the outcomes and how long the journal took to settle.
//
//   bench_rede_instavel [--writes 200] [--interval 100] [--period 5] [--down 2] [--dropped 10]
//                       [--gateway 5] [--slow 3] [--sem-chaves] [--devserver DIR] [--log]
//
// Exit code 0 when the totals match and nothing is left, 2 otherwise.

#include "core/helper/errors.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/inspecao_providers.h"
#include "core/providers/write_journal_notifier.h"
#include "core/services/graphql_service.h"
#include "core/state/state_container.h"
#include "core/storage/box_store.h"
#include "core/storage/write_journal.h"
#include "domain/repositories/apontamento_repository.h"
#include "domain/repositories/inspecao_repository.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <cstdio>
#include <map>

namespace {

// Kept at file scope because Qt takes a plain function as message handler, with no way to hand it
// state; main sets it before installing the handler.
bool g_log = false;

// Writes each message it lets through to stderr without Qt's own formatting, so stdout carries
// just the benchmark's report.
void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (g_log || type >= QtWarningMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

// One operator's open logging with two sets of books: what the screen last read (lido) and what
// was typed (the Digitado fields). Only the typed figures decide the result; lido is what gets
// handed to the journal with the next write.
struct Logging {
    int codOp;
    int codDepto;
    int codMaq;
    int codOperador;
    QString nome;
    ApontamentoProducao lido; // the figures as the screen last read them
    // The server's figures when the logging was started, 0 if it gave none. The final check
    // compares against initial plus typed, so a logging that already holds 40 pieces and gets 12
    // typed must end at 52.
    int produzidoInicial = 0;
    int refugoInicial = 0;
    int produzidoDigitado = 0;
    int refugoDigitado = 0;
    int paradasDigitadas = 0;
};

// Counts for the report; none of them decides the exit code. The first three split the writes of
// the main loop by outcome, and the finishes at the end are not counted in them.
struct Figures {
    int respondidas = 0;
    int recusadas = 0;
    int pendentes = 0;
    int quedas = 0;
    // This counter and the next two go up only when the server accepted the request to set the
    // fault, so they can be lower than the shares given on the command line.
    int respostasPerdidas = 0;
    int gateways = 0;
    int lentas = 0;
};

enum class Tipo { producao, refugo, parada, inspecao };

// The text goes out as "field" in the request that sets a fault, so it has to be the GraphQL field
// the server knows the write by; a misspelt name would leave the fault without a write to hit.
QString campoDe(Tipo t)
{
    switch (t) {
    case Tipo::producao:
        return QStringLiteral("registrarProducaoParcial");
    case Tipo::refugo:
        return QStringLiteral("registrarRefugo");
    case Tipo::parada:
        return QStringLiteral("iniciarParada");
    case Tipo::inspecao:
        return QStringLiteral("registrarInspecaoTecnica");
    }
    // Not reached for the four values above; it gives compilers a return on every path.
    return {};
}

// Yields null for anything but a JSON array, a failed request included. The caller's toArray()
// turns that into an empty list, so an unanswered read counts as 0 stops.
QCoro::Task<QJsonValue> getJson(QNetworkAccessManager &nam, const QString &url)
{
    // Qt leaves deleting the reply to the caller. The pointer lives in the coroutine's frame, so
    // the reply survives the wait and goes when the coroutine ends.
    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest{QUrl(url)}));
    co_await reply.get();
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    co_return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue();
}

// True only if the request went through: Qt reports HTTP error statuses as well as refused
// connections through error(). The url and body references are used before the first co_await and
// not after it, which lets a caller pass temporaries and not wait for the task.
QCoro::Task<bool> post(QNetworkAccessManager &nam, const QString &url, const QJsonObject &body)
{
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(nam.post(req, QJsonDocument(body).toJson()));
    co_await reply.get();
    co_return reply->error() == QNetworkReply::NoError;
}

// Runs the whole scenario in order: set up, start the loggings, type under faults, finish, settle,
// read back, compare. It returns 0 or 2 and lets exceptions out to main. Both parameters are
// references used across suspensions, so the caller must keep them alive until the task ends.
QCoro::Task<int> run(const QCommandLineParser &args, const QString &baseUrl)
{
    const int writes = args.value("writes").toInt();
    const int intervalMs = args.value("interval").toInt();
    const int periodMs = args.value("period").toInt() * 1000;
    // Read as a double, unlike the period, so outages of a fraction of a second such as --down 0.5
    // work.
    const double downS = args.value("down").toDouble();
    const int droppedPct = args.value("dropped").toInt();
    const int gatewayPct = args.value("gateway").toInt();
    const int slowPct = args.value("slow").toInt();
    const bool semChaves = args.isSet("sem-chaves");
    // The client gives up on a write after this; a slow write is carried out later still, and
    // the client's settle time is longer than that (the server's own request limit).
    constexpr int kLimiteEscritaMs = 2000;
    constexpr int kAtrasoLentoMs = 3000;
    // With these values a slow write is carried out about 1 s after the client stopped waiting
    // (3000 against 2000) and well before the 6000 after which the journal may treat its fate as
    // settled. Changing one of the three means keeping that order.
    constexpr int kPrazoServidorMs = 6000;

    // A fresh folder per run starts the journal empty, so the entries counted at the end all
    // belong to this run. Declaration order matters here: the container is destroyed before the
    // store it points to, and the store before its folder.
    QTemporaryDir dir;
    std::unique_ptr<BoxStore> store = BoxStore::open(dir.path());
    store->openBox(QStringLiteral("timers"));
    StateContainer container({AppConstants(baseUrl), store.get(), nullptr});
    ApontamentoRepository &repo = container.get<ApontamentoProviders>().apontamentoRepositoryProvider();
    WriteJournalNotifier &journal = container.get<WriteJournalNotifier>();
    InspecaoRepository &inspecoes = container.get<InspecaoProviders>().inspecaoRepositoryProvider();
    container.graphQL().setWriteTimeoutMs(kLimiteEscritaMs);
    journal.setPrazoServidorMs(kPrazoServidorMs);
    // Carries the benchmark's own requests to the /__test__ addresses, apart from the client being
    // measured, so they do not pass through the journal or its write timeout.
    QNetworkAccessManager control;
    if (semChaves) {
        // Awaited before anything is written, so that every write of the run meets the same server
        // behaviour.
        QCoro::Task<bool> sem = post(control, baseUrl + "/__test__/idempotency", QJsonObject{{"enabled", false}});
        co_await std::move(sem);
    }

    // The first two loggings share OP 26030 on different machines. That is why inspections are
    // counted per OP further down, while production, scrap and stops are counted per logging. The
    // vector must not grow after this: references to its elements are held across suspensions.
    std::vector<Logging> loggings{{26030, 30, 301, 5, "Francisco das Chagas Silva", {}},
                                  {26030, 30, 302, 6, "Juliana Costa Almeida", {}},
                                  {26021, 40, 401, 3, "Carlos Eduardo Lima", {}}};
    // The loggings are started before the first outage, so each one has its id and initial figures
    // by the time the network begins to fail. An exception here ends the run.
    for (Logging &l : loggings) {
        QCoro::Task<ApontamentoProducao> inicio =
            repo.iniciarApontamento(l.codDepto, l.codMaq, l.codOp, l.codOperador, l.nome);
        l.lido = co_await std::move(inicio);
        l.produzidoInicial = l.lido.qtProduzida.value_or(0);
        l.refugoInicial = l.lido.qtRefugo.value_or(0);
        journal.ativarOperador(l.codOperador);
    }
    // The OPs' inspections before: what the inspections typed add to.
    std::map<int, int> inspecoesIniciais;
    std::map<int, int> inspecoesDigitadas;
    for (const Logging &l : loggings) {
        // Reads each OP once, since two loggings share one. Setting the typed count to 0 also
        // gives the OP an entry, so the final check covers it even if no inspection was typed for
        // it.
        if (!inspecoesIniciais.count(l.codOp)) {
            QCoro::Task<QList<InspecaoTecnicaCompleta>> lista = inspecoes.buscarInspecoesPorOP(l.codOp);
            inspecoesIniciais[l.codOp] = static_cast<int>((co_await std::move(lista)).size());
            inspecoesDigitadas[l.codOp] = 0;
        }
    }
    // What the screen does when a waiting write reaches the server: it shows the new figures.
    QObject::connect(&journal, &WriteJournalNotifier::confirmada, &journal,
                     [&loggings](const JournalEntry &e, const WriteJournalNotifier::Resposta &r) {
                         for (Logging &l : loggings) {
                             if (l.lido.idApProd != e.idApProd) {
                                 continue;
                             }
                             // An answer that carries the whole logging replaces the figures
                             // outright; adding the typed amount as well would count it twice.
                             if (const auto *a = std::get_if<ApontamentoProducao>(&r)) {
                                 l.lido = *a;
                             } else if (e.tipo == JournalEntry::Tipo::refugo) {
                                 l.lido.qtRefugo = l.lido.qtRefugo.value_or(0) +
                                                   e.variaveis.value("qtDefeito").toInt();
                             }
                         }
                     });

    Figures fig;
    // The network flaps: down for DOWN s at the start of every PERIOD s.
    QTimer flap;
    // Does not wait for its request: the task runs up to the sending at once and finishes by
    // itself in the event loop. The outage is counted whether or not the server took the request.
    const auto derrubar = [&] {
        ++fig.quedas;
        post(control, baseUrl + "/__test__/unreachable", QJsonObject{{"seconds", downS}});
    };
    QObject::connect(&flap, &QTimer::timeout, &flap, derrubar);
    flap.start(periodMs);
    // The timer first fires after a full period, so the first outage is started by hand. With the
    // defaults the server is down at about 0 to 2 s, 5 to 7 s, 10 to 12 s and so on.
    derrubar();

    QElapsedTimer wall;
    wall.start();
    auto *rng = QRandomGenerator::global();
    for (int k = 0; k < writes; ++k) {
        // Takes the loggings in turn, so with three of them writes 0, 3, 6 and so on go to the
        // first.
        Logging &l = loggings[static_cast<size_t>(k) % loggings.size()];
        // A draw from 0 to 99 against rising limits: 70 % production, 16 % scrap (70 to 85), 7 %
        // stops (86 to 92) and 7 % inspections (93 to 99).
        const int sorteio = static_cast<int>(rng->bounded(100));
        const Tipo tipo = sorteio < 70   ? Tipo::producao
                          : sorteio < 86 ? Tipo::refugo
                          : sorteio < 93 ? Tipo::parada
                                         : Tipo::inspecao;
        const bool refugo = tipo == Tipo::refugo;
        // Faults only while the server listens; one that cannot be set is a fault less.
        const int falhaSorteada = static_cast<int>(rng->bounded(100));
        QJsonObject falhaPedida{{"field", campoDe(tipo)}, {"times", 1}};
        // Stays null when no fault was drawn, which is also what skips the request below.
        int *contador = nullptr;
        // Has to be tested first, so that this case takes no fault whatever was drawn. An unknown
        // stop would stay in the journal for the operator, and the run demands an empty one.
        if (semChaves && tipo == Tipo::parada) {
            // No read shows stops: without keys an unknown stop is the operator's to decide.
        } else if (falhaSorteada < droppedPct) {
            falhaPedida.insert("storeThenDrop", true);
            contador = &fig.respostasPerdidas;
        } else if (falhaSorteada < droppedPct + gatewayPct) {
            // bounded(3) gives 0, 1 or 2, hence 502, 503 or 504.
            falhaPedida.insert("gateway", 502 + static_cast<int>(rng->bounded(3)));
            contador = &fig.gateways;
        } else if (falhaSorteada < droppedPct + gatewayPct + slowPct) {
            falhaPedida.insert("delayMs", kAtrasoLentoMs);
            contador = &fig.lentas;
        }
        if (contador) {
            // Awaited so that the fault is in place before the write it is meant for goes out.
            QCoro::Task<bool> falha = post(control, baseUrl + "/__test__/fault", falhaPedida);
            if (co_await std::move(falha)) {
                ++*contador;
            }
        }
        WriteJournalNotifier::Resultado r;
        if (tipo == Tipo::parada) {
            // Every kind of write is counted as typed before it is sent and whatever comes of it.
            // A refused write therefore makes the totals differ and fails the run.
            ++l.paradasDigitadas;
            QCoro::Task<WriteJournalNotifier::Resultado> envio = journal.registrarParada(
                l.lido, l.codOperador, 1 + static_cast<int>(rng->bounded(3)), l.nome);
            r = co_await std::move(envio);
        } else if (tipo == Tipo::inspecao) {
            // Counted under the OP, because the read-back lists an OP's inspections and not those
            // of one logging.
            ++inspecoesDigitadas[l.codOp];
            RegistrarInspecaoTecnicaInput in;
            in.codOp = l.codOp;
            in.codDepto = l.codDepto;
            in.qtInspecionada = 1 + static_cast<int>(rng->bounded(5));
            in.comprimento = 100.0 + rng->bounded(10);
            in.comprimentoOperador = QStringLiteral("C");
            in.usrNomeGravacao = l.nome;
            QCoro::Task<WriteJournalNotifier::Resultado> envio =
                journal.registrarInspecao(in, l.codOperador, std::nullopt);
            r = co_await std::move(envio);
        } else if (refugo) {
            const int q = 1 + static_cast<int>(rng->bounded(2));
            l.refugoDigitado += q;
            QCoro::Task<WriteJournalNotifier::Resultado> envio = journal.registrarRefugo(
                l.lido, 1 + static_cast<int>(rng->bounded(5)), std::nullopt, q, l.nome,
                l.codOperador);
            r = co_await std::move(envio);
            // Only for scrap answered at once. A write left waiting is added by the confirmada
            // handler when it gets through; adding it here too would show it twice.
            if (r.desfecho == WriteJournalNotifier::Desfecho::respondida) {
                l.lido.qtRefugo = l.lido.qtRefugo.value_or(0) + q;
            }
        } else {
            const int q = 1 + static_cast<int>(rng->bounded(4));
            l.produzidoDigitado += q;
            QCoro::Task<WriteJournalNotifier::Resultado> envio =
                journal.registrarProducao(l.lido, q, l.nome, l.codOperador);
            r = co_await std::move(envio);
            // Without the logging in the answer, as when the write is still waiting, get_if gives
            // null and the figures stay as last read.
            if (const auto *a = std::get_if<ApontamentoProducao>(&r.resposta)) {
                l.lido = *a;
            }
        }
        switch (r.desfecho) {
        case WriteJournalNotifier::Desfecho::respondida:
            ++fig.respondidas;
            break;
        case WriteJournalNotifier::Desfecho::recusada:
            ++fig.recusadas;
            std::fprintf(stderr, "write %d refused: %s\n", k, qPrintable(errorText(r.erro)));
            break;
        case WriteJournalNotifier::Desfecho::pendente:
            ++fig.pendentes;
            break;
        }
        // The pause starts after the write's outcome is known, so the time between writes is the
        // interval plus the time the write took. Waiting on the timer hands control back to the
        // event loop, which runs the outages and the journal's confirmations.
        QTimer pausa;
        pausa.start(intervalMs);
        co_await pausa;
    }
    // Each operator finishes his logging with the total he typed.
    for (Logging &l : loggings) {
        QCoro::Task<WriteJournalNotifier::Resultado> fim = journal.finalizar(
            l.lido, l.produzidoInicial + l.produzidoDigitado, l.nome, l.codOperador);
        const WriteJournalNotifier::Resultado r = co_await std::move(fim);
        if (r.desfecho == WriteJournalNotifier::Desfecho::recusada) {
            std::fprintf(stderr, "finish of %d refused: %s\n", *l.lido.idApProd,
                         qPrintable(errorText(r.erro)));
        }
    }
    const qint64 digitacaoMs = wall.elapsed();
    // Stops new outages only. One that has just begun still runs its course, and that time falls
    // into the settling time.
    flap.stop();

    // The journal settles once the server stays up.
    QElapsedTimer settle;
    settle.start();
    std::vector<JournalEntry> restantes = journal.pendentes();
    // Polls until nothing waits, for at most 180 s. Leaving by the time limit or by the break
    // leaves entries in restantes, and that alone fails the run.
    while (!restantes.empty() && settle.elapsed() < 180'000) {
        // True only if every entry left needs an operator's decision, which no amount of waiting
        // brings. One entry to decide beside one still on its way keeps the loop going.
        bool soDecidir = true;
        for (const auto &e : restantes) {
            soDecidir = soDecidir && e.estado == JournalEntry::Estado::decidir;
        }
        if (soDecidir) {
            break;
        }
        QTimer pausa;
        // The settling time is therefore known only to about 200 ms.
        pausa.start(200);
        co_await pausa;
        restantes = journal.pendentes();
    }
    const qint64 settleMs = settle.elapsed();

    // The outcomes of every entry, from the journal itself.
    int tentativas = 0;
    int enviadasDeNovo = 0;
    std::map<QString, int> porEstado;
    // Goes through all the journal's entries, not just those waiting. The finishes pass through
    // the journal too, so the requests can outnumber the writes typed even without a repeat.
    for (const JournalEntry &e : store->journal().todas()) {
        tentativas += e.tentativas;
        // Counts the extra requests: an entry sent three times adds 3 to the line above and 2
        // here. The max keeps an entry that was never sent from taking one off.
        enviadasDeNovo += std::max(0, e.tentativas - 1);
        ++porEstado[JournalEntry::estadoTexto(e.estado)];
    }

    // Starts from the journal being empty; each comparison below can only turn it false.
    bool ok = restantes.empty();
    std::printf("writes typed:                 %d (every %d ms, %.1f s)\n", writes, intervalMs,
                digitacaoMs / 1000.0);
    std::printf("outages:                      %d (%.1f s down every %d s)\n", fig.quedas, downS,
                periodMs / 1000);
    std::printf("answers dropped after storing: %d injected\n", fig.respostasPerdidas);
    std::printf("gateway error pages:          %d injected (502/503/504, the write not run)\n",
                fig.gateways);
    std::printf("writes stored after the client gave up: %d injected (%d ms, client limit %d ms)\n",
                fig.lentas, kAtrasoLentoMs, kLimiteEscritaMs);
    std::printf("server keeps Idempotency-Key: %s\n", semChaves ? "no (unknown writes read back)" : "yes");
    std::printf("answered at once:             %d (refused: %d)\n", fig.respondidas, fig.recusadas);
    std::printf("waited in the journal:        %d\n", fig.pendentes);
    std::printf("requests sent for the writes: %d (%d more than once: again on their key, or "
                "after readings showed the server did not have them)\n",
                tentativas, enviadasDeNovo);
    for (const auto &[estado, n] : porEstado) {
        std::printf("  journal entries %-12s %d\n", qPrintable(estado), n);
    }
    std::printf("journal settled:              %.1f s after the last write, %zu left\n",
                settleMs / 1000.0, restantes.size());
    for (const Logging &l : loggings) {
        // Reads from the server again rather than using lido, which holds just what the client
        // believes.
        QCoro::Task<QList<ApontamentoProducao>> leitura = repo.buscarApontamentosPorOP(l.codOp);
        const QList<ApontamentoProducao> lista = co_await std::move(leitura);
        // The -1 stays if the logging is not in the server's list. No typed total can equal it, so
        // a missing logging shows as different.
        int produzido = -1;
        int refugo = -1;
        bool fechado = false;
        for (const auto &a : lista) {
            if (a.idApProd == l.lido.idApProd) {
                produzido = a.qtProduzida.value_or(0);
                refugo = a.qtRefugo.value_or(0);
                fechado = a.dtFimProd.has_value();
            }
        }
        // The client's own reads do not show stops, so these come from the test address, one array
        // element per stop.
        QCoro::Task<QJsonValue> lerParadas = getJson(
            control, baseUrl + QStringLiteral("/__test__/paradas?idApProd=%1").arg(*l.lido.idApProd));
        const int paradas = static_cast<int>((co_await std::move(lerParadas)).toArray().size());
        // Exact equality catches both faults: a lost write leaves the server below the typed
        // figure, and one carried out twice puts it above. The logging must also be closed, or its
        // finish was lost.
        const bool igual = produzido == l.produzidoInicial + l.produzidoDigitado &&
                           refugo == l.refugoInicial + l.refugoDigitado &&
                           paradas == l.paradasDigitadas && fechado;
        // Accumulates instead of stopping at the first difference, so that every logging and OP is
        // still printed.
        ok = ok && igual;
        std::printf("logging %d (OP %d, machine %d): server %d produced / %d scrap / %d stops%s, "
                    "typed %d / %d / %d and finished -> %s\n",
                    *l.lido.idApProd, l.codOp, l.codMaq, produzido - l.produzidoInicial,
                    refugo - l.refugoInicial, paradas, fechado ? " / finished" : " / OPEN",
                    l.produzidoDigitado, l.refugoDigitado, l.paradasDigitadas,
                    igual ? "equal" : "DIFFERENT");
    }
    for (const auto &[codOp, digitadas] : inspecoesDigitadas) {
        QCoro::Task<QList<InspecaoTecnicaCompleta>> lista = inspecoes.buscarInspecoesPorOP(codOp);
        const int agora = static_cast<int>((co_await std::move(lista)).size());
        // Compares the growth of the OP's list since the start. For the shared OP the typed count
        // already holds the inspections of both its loggings.
        const bool igual = agora - inspecoesIniciais[codOp] == digitadas;
        ok = ok && igual;
        std::printf("OP %d: server %d new inspections, typed %d -> %s\n", codOp,
                    agora - inspecoesIniciais[codOp], digitadas, igual ? "equal" : "DIFFERENT");
    }
    std::printf("%s\n", ok ? "OK: the server's totals equal what was typed" : "FAILED");
    co_return ok ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({"writes", "operator writes", "n", "200"});
    p.addOption({"interval", "ms between writes", "ms", "100"});
    p.addOption({"period", "seconds of one flap", "s", "5"});
    p.addOption({"down", "seconds down in each flap", "s", "2"});
    p.addOption({"dropped", "% of writes whose answer is dropped after storing", "pct", "10"});
    p.addOption({"gateway", "% of writes answered by a gateway's error page, not run", "pct", "5"});
    p.addOption({"slow", "% of writes carried out after the client gave up", "pct", "3"});
    p.addOption({"sem-chaves", "the server ignores Idempotency-Key"});
    p.addOption({"devserver", "the demo backend's folder", "dir", QStringLiteral(ORVANTO_DEVSERVER_DIR)});
    p.addOption({"log", "diagnostic lines to stderr"});
    p.process(app);
    // The handler is installed only after the option is read, so it starts with the right setting.
    g_log = p.isSet("log");
    qInstallMessageHandler(handler);

    QTemporaryDir data;
    QProcess server;
    // The server's stderr goes straight to this process's stderr, while its stdout stays readable
    // here for the line with the address.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system choose a free port, so runs do not collide; the real address has to
    // be taken from the server's output. The data file lies in a temporary folder, so no state
    // passes from one run to the next.
    server.start(QStringLiteral("node"),
                 {QDir(p.value("devserver")).filePath("server.js"), "--port", "0", "--test-mode",
                  "--quiet", "--data", data.filePath("dados.json")});
    if (!server.waitForStarted(10000)) {
        std::fprintf(stderr, "node did not start\n");
        return 2;
    }
    QString baseUrl;
    QByteArray out;
    QElapsedTimer start;
    start.start();
    static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
    // Ends when the address is found, when 20 s have passed, or when waitForReadyRead gives up,
    // which it also does if the server exits early.
    while (baseUrl.isEmpty() && start.elapsed() < 20000 && server.waitForReadyRead(20000)) {
        // Output is gathered and matched as a whole, because the line may arrive in several
        // pieces.
        out += server.readAllStandardOutput();
        if (const auto m = listening.match(QString::fromUtf8(out)); m.hasMatch()) {
            baseUrl = m.captured(1);
        }
    }
    if (baseUrl.isEmpty()) {
        std::fprintf(stderr, "the demo backend did not start: %s\n", out.constData());
        return 2;
    }
    std::printf("demo backend at %s\n", qPrintable(baseUrl));
    // Stays 2 if run throws, so an aborted run counts as failed.
    int code = 2;
    bool done = false;
    // Must stay a named variable: the coroutine reaches code, done and the rest through the
    // lambda's captures, and these have to outlive every suspension. main does not leave this
    // scope before the event loop has ended.
    auto task = [&]() -> QCoro::Task<> {
        try {
            code = co_await run(p, baseUrl);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(errorText(e)));
        }
        done = true;
        QCoreApplication::quit();
    };
    // Runs at once up to the first real wait; the rest happens inside exec().
    task();
    // If the task already ended, its quit() came before there was an event loop and had no effect,
    // so entering exec() now would wait forever.
    if (!done) {
        QCoreApplication::exec();
    }
    // Asks the server to stop and gives it up to 5 s before main returns the result.
    server.terminate();
    server.waitForFinished(5000);
    return code;
}
