// OP timer costs.
//
//  1. One tick: many ticks of one running timer stepped on a FakeClock, each counting a second
//     and writing the state to a real SQLite box in a temporary folder; every 5th tick also sends
//     its UPDATE_TIME report over a live WebSocket. Reports the mean, p99 and worst time per tick.
//  2. CPU of many running timers over real time: timers on the system clock's QTimers, each with
//     its own WebSocket connection, measured as process CPU time (std::clock) over wall time.
//
// Both talk to a small WebSocket server in this process (loopback) that names each timer's
// session when asked (SYNC) and otherwise only receives; its share of the CPU is included.
//
//   bench_timer_tick [--ticks N] [--timers N] [--seconds S] [--only tick|cpu] [--log]

#include "core/constants/app_constants.h"
#include "core/helper/clock.h"
#include "core/helper/logging.h"
#include "core/providers/op_timer_provider.h"
#include "core/state/state_container.h"
#include "core/storage/box_store.h"
#include "support/daytime_clock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using namespace std::chrono_literals;

int g_logLines = 0;

// Counts diagnostic lines instead of writing them: the cost measured is the timer's own work
// (building its lines included), not a terminal's.
void quietHandler(QtMsgType, const QMessageLogContext &, const QString &)
{
    ++g_logLines;
}

// Answers each SYNC with an UPDATE that names the session (stopped, 0 s); counts what arrives.
class LocalTimerServer : public QObject {
public:
    LocalTimerServer() : _server(QStringLiteral("bench"), QWebSocketServer::NonSecureMode)
    {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *ws = _server.nextPendingConnection()) {
                ws->setParent(this);
                QObject::connect(ws, &QWebSocket::textMessageReceived, this,
                                 [this, ws](const QString &text) { onMessage(ws, text); });
            }
        });
    }
    [[nodiscard]] QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
    }
    [[nodiscard]] int frames() const { return _frames; }
    [[nodiscard]] int updateTimes() const { return _updateTimes; }

private:
    void onMessage(QWebSocket *ws, const QString &text)
    {
        ++_frames;
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = m.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("UPDATE_TIME")) {
            ++_updateTimes;
        }
        if (type != QLatin1String("SYNC") || m.value(QStringLiteral("payload")).isObject()) {
            return;
        }
        QJsonObject payload{{"id", ++_nextId},
                            {"codOp", m.value("codOp")},
                            {"codOperador", m.value("codOperador")},
                            {"idApProd", m.value("idApProd")},
                            {"codMaq", m.value("codMaq")},
                            {"tempoDecorridoSegundos", 0},
                            {"isAtivo", false},
                            {"motivoPausa", QJsonValue::Null}};
        ws->sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"type", "UPDATE"}, {"payload", payload}})
                                  .toJson(QJsonDocument::Compact)));
    }

    QWebSocketServer _server;
    int _frames = 0;
    int _updateTimes = 0;
    int _nextId = 0;
};

bool processUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct Env {
    QTemporaryDir dir;
    std::unique_ptr<BoxStore> store;
    std::unique_ptr<StateContainer> container;

    Env(const QString &baseUrl, Clock *clock)
    {
        store = BoxStore::open(dir.path());
        store->openBox(QStringLiteral("timers"));
        container = std::make_unique<StateContainer>(
            StateContainer::Options{AppConstants(baseUrl), store.get(), clock});
    }
    ~Env() { container.reset(); }
    OpTimerNotifier &timer(int i)
    {
        return container->get<OpTimerProviders>().opTimerProvider(
            {.codOp = 10'000 + i, .codOperador = 7, .idApProd = 500 + i, .codMaq = 1 + i % 12});
    }
};

int benchTick(int ticks)
{
    LocalTimerServer server;
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    Env env(server.baseUrl(), &clock);
    auto &timer = env.timer(0);
    if (!processUntil([&] { return timer.state().id().has_value(); }, 5000)) {
        std::fprintf(stderr, "the local server never named the session\n");
        return 1;
    }
    clock.advance(2000); // start-up done
    timer.start();

    // 08:00 to 17:49 holds ~35 000 ticks; stay inside working hours.
    ticks = std::min(ticks, 35'000);
    std::vector<qint64> ns;
    ns.reserve(static_cast<size_t>(ticks));
    QElapsedTimer t;
    for (int i = 0; i < ticks; ++i) {
        t.start();
        clock.advance(1000);
        ns.push_back(t.nsecsElapsed());
        if (i % 100 == 99) {
            QCoreApplication::processEvents(); // lets the socket flush its reports
        }
    }
    processUntil([&] { return server.updateTimes() >= ticks / 5; }, 5000);
    if (timer.state().elapsed() != std::chrono::seconds(ticks)) {
        std::fprintf(stderr, "the timer counted %lld s for %d ticks\n",
                     static_cast<long long>(timer.state().elapsed().count()), ticks);
        return 1;
    }
    std::vector<qint64> sorted = ns;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (qint64 v : ns) {
        sum += static_cast<double>(v);
    }
    const double meanUs = sum / static_cast<double>(ns.size()) / 1000.0;
    const double p99Us = static_cast<double>(sorted[sorted.size() * 99 / 100]) / 1000.0;
    const double maxUs = static_cast<double>(sorted.back()) / 1000.0;
    std::printf("tick: %d ticks, mean %.1f us, p99 %.1f us, max %.1f us per tick "
                "(count + SQLite write; UPDATE_TIME every 5th: %d reached the server)\n",
                ticks, meanUs, p99Us, maxUs, server.updateTimes());
    std::printf("tick: budget 200 us -> %s\n", meanUs < 200.0 ? "OK" : "OVER");
    return meanUs < 200.0 ? 0 : 2;
}

int benchCpu(int timers, int seconds)
{
    LocalTimerServer server;
    const bool inside = OpTimerNotifier::isHorarioDeTrabalho(QTime::currentTime());
    std::unique_ptr<Clock> clock;
    if (inside) {
        clock = std::make_unique<SystemClock>();
    } else {
        clock = std::make_unique<DaytimeClock>();
    }
    Env env(server.baseUrl(), clock.get());
    std::vector<OpTimerNotifier *> all;
    for (int i = 0; i < timers; ++i) {
        all.push_back(&env.timer(i));
    }
    const bool named = processUntil(
        [&] {
            return std::all_of(all.begin(), all.end(),
                               [](auto *t) { return t->state().id().has_value(); });
        },
        10'000);
    if (!named) {
        std::fprintf(stderr, "not every timer got its session id\n");
        return 1;
    }
    processUntil([] { return false; }, 2500); // start-up of every timer done
    for (auto *t : all) {
        t->start();
    }
    processUntil([] { return false; }, 1000);

    qint64 counted0 = 0;
    for (auto *t : all) {
        counted0 += t->state().elapsed().count();
    }
    const int reports0 = server.updateTimes();
    const std::clock_t cpu0 = std::clock();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    const double cpuS = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    const double wallS = static_cast<double>(wall.elapsed()) / 1000.0;

    qint64 counted = -counted0;
    for (auto *t : all) {
        counted += t->state().elapsed().count();
    }
    const double pct = 100.0 * cpuS / wallS;
    std::printf("cpu: %d running timers for %.1f s (%s): %.3f s CPU = %.2f %% of one core; "
                "%lld seconds counted, %d UPDATE_TIME reports\n",
                timers, wallS, inside ? "system clock" : "system clock, reading moved to 10:00",
                cpuS, pct, static_cast<long long>(counted), server.updateTimes() - reports0);
    std::printf("cpu: budget 1 %% -> %s\n", pct < 1.0 ? "OK" : "OVER");
    return pct < 1.0 ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("ticks"), QStringLiteral("Ticks to time."), "n", "30000"});
    parser.addOption({QStringLiteral("timers"), QStringLiteral("Running timers."), "n", "100"});
    parser.addOption(
        {QStringLiteral("seconds"), QStringLiteral("Real seconds to measure."), "s", "60"});
    parser.addOption({QStringLiteral("only"), QStringLiteral("tick or cpu."), "part"});
    parser.addOption(
        {QStringLiteral("log"), QStringLiteral("Write the diagnostic lines to stderr.")});
    parser.process(app);

    if (parser.isSet(QStringLiteral("log"))) {
        logging::installLogSink();
    } else {
        qInstallMessageHandler(quietHandler);
    }
    const QString only = parser.value(QStringLiteral("only"));
    int rc = 0;
    if (only.isEmpty() || only == QLatin1String("tick")) {
        rc = std::max(rc, benchTick(parser.value(QStringLiteral("ticks")).toInt()));
    }
    if (only.isEmpty() || only == QLatin1String("cpu")) {
        rc = std::max(rc, benchCpu(parser.value(QStringLiteral("timers")).toInt(),
                                   parser.value(QStringLiteral("seconds")).toInt()));
    }
    return rc;
}
