// Power cuts and a server that is gone, for the OP timers of one terminal.
//
//  soak         Ten timers count in a child process that is killed with SIGKILL at a random
//               moment, then started again on the same data folder, ROUNDS times. After every
//               kill the box must pass SQLite's integrity check and no timer may have lost more
//               than one counted second: what the box holds is compared with the last second the
//               child reported having counted. Timers resume from the box on each start.
//  unreachable  Ten timers whose server does not answer (a closed loopback port) for SECONDS:
//               counts the reconnection attempts (one every 5 s per timer) and samples the
//               resident memory every 10 s; the memory must stay flat.
//
// Both run without a timer server that could change the counted time, so the figures are the
// terminal's own. The clock is moved into working hours (the timers count only then).
//
//   bench_crash_soak soak [--rounds 100] [--timers 10]
//   bench_crash_soak unreachable [--seconds 600] [--timers 10]
//   bench_crash_soak child DIR TIMERS      (used by soak)

#include "core/helper/clock.h"
#include "core/providers/op_timer_provider.h"
#include "core/storage/box_store.h"
#include "data/services/websocket_service.h"
#include "domain/models/op_timer_state.h"
#include "support/daytime_clock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kCodOpBase = 91'000;
constexpr auto kUnreachable = "http://127.0.0.1:9"; // the discard port: nothing listens

int g_reconnects = 0;

void quietHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("Tentando reconectar"))) {
        ++g_reconnects;
    }
}

struct Timers {
    std::unique_ptr<BoxStore> store;
    DaytimeClock clock;
    std::vector<std::unique_ptr<OpTimerNotifier>> timers;

    Timers(const QString &dir, int count, const QString &baseUrl)
    {
        store = BoxStore::open(dir);
        Box &box = store->openBox(QStringLiteral("timers"));
        const QUrl ws(QString(baseUrl).replace(QLatin1String("http"), QLatin1String("ws")) +
                      QStringLiteral("/ws/timer"));
        for (int i = 0; i < count; ++i) {
            timers.push_back(std::make_unique<OpTimerNotifier>(
                box, std::make_unique<WebSocketService>(ws, clock), clock, kCodOpBase + i, 7,
                500 + i, 1 + i));
        }
    }
    ~Timers()
    {
        timers.clear();
        store.reset();
    }
};

qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// The child: counts until killed, reporting "E <i> <seconds>" after each counted second.
int runChild(const QString &dir, int count)
{
    Timers t(dir, count, QString::fromLatin1(kUnreachable));
    for (int i = 0; i < count; ++i) {
        OpTimerNotifier &timer = *t.timers[static_cast<size_t>(i)];
        std::printf("L %d %lld %d\n", i, static_cast<long long>(timer.state().elapsed().count()),
                    timer.state().isRunning() ? 1 : 0);
        QObject::connect(
            &timer, &OpTimerNotifier::stateChanged, &timer, [i](const OpTimerState &s) {
                std::printf("E %d %lld\n", i, static_cast<long long>(s.elapsed().count()));
                std::fflush(stdout);
            });
        if (!timer.state().isRunning()) {
            timer.start(); // the first run; later runs resume from the box by themselves
        }
    }
    std::fflush(stdout);
    return QCoreApplication::exec();
}

struct Stored {
    bool ok = false;
    QString integrity;
    std::map<int, qint64> elapsed;
};

Stored readBack(const QString &dir, int count)
{
    Stored out;
    {
        // SQLite's own check, on a connection of its own.
        const QString path = QDir(dir).filePath(QStringLiteral("orvanto_boxes.sqlite"));
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("soak-check"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next()) {
                out.integrity = q.value(0).toString();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("soak-check"));
    out.ok = out.integrity == QLatin1String("ok");
    // The stored timers, read the way the client reads them (takes over the dead child's lock).
    std::unique_ptr<BoxStore> store = BoxStore::open(dir);
    Box &box = store->openBox(QStringLiteral("timers"));
    for (int i = 0; i < count; ++i) {
        const auto json = box.getJson(OpTimerState::storageKey(kCodOpBase + i, 1 + i));
        out.elapsed[i] = json ? OpTimerState::fromJson(*json).elapsed().count() : -1;
    }
    return out;
}

int runSoak(int rounds, int count)
{
    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    std::map<int, qint64> counted; // the last second each timer reported, over all rounds
    int integrityFailures = 0;
    qint64 worstLoss = 0;
    int losses = 0;
    QElapsedTimer wall;
    wall.start();
    for (int round = 1; round <= rounds; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(self, {QStringLiteral("child"), dir.path(), QString::number(count)});
        if (!child.waitForStarted(10000)) {
            std::fprintf(stderr, "round %d: the child did not start\n", round);
            return 2;
        }
        // Killed anywhere from its start-up to several seconds of counting (the timers resume
        // counting 2 s after a start).
        const int lifeMs = 300 + static_cast<int>(QRandomGenerator::global()->bounded(6000));
        QElapsedTimer life;
        life.start();
        QByteArray output;
        while (life.elapsed() < lifeMs) {
            child.waitForReadyRead(std::max<qint64>(1, lifeMs - life.elapsed()));
            output += child.readAllStandardOutput();
        }
        child.kill(); // SIGKILL
        child.waitForFinished(10000);
        output += child.readAllStandardOutput();
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() >= 3 && (f[0] == "E" || f[0] == "L")) {
                const int i = f[1].toInt();
                counted[i] = std::max(counted[i], f[2].toLongLong());
            }
        }
        const Stored s = readBack(dir.path(), count);
        if (!s.ok) {
            ++integrityFailures;
            std::fprintf(stderr, "round %d: integrity check says \"%s\"\n", round,
                         qPrintable(s.integrity));
        }
        for (int i = 0; i < count; ++i) {
            const qint64 stored = s.elapsed.at(i);
            const qint64 lost = counted.count(i) ? counted[i] - stored : 0;
            if (lost > 0) {
                ++losses;
                worstLoss = std::max(worstLoss, lost);
            }
            if (lost > 1) {
                std::fprintf(stderr, "round %d: timer %d counted %lld s, the box holds %lld s\n",
                             round, i, static_cast<long long>(counted[i]),
                             static_cast<long long>(stored));
            }
        }
        std::fprintf(stderr, "\rround %d/%d (life %d ms)   ", round, rounds, lifeMs);
    }
    qint64 total = 0;
    for (const auto &[i, v] : counted) {
        total += v;
    }
    std::printf("\nsoak: %d kills with SIGKILL in %.0f s, %d timers, %lld s counted in total\n",
                rounds, static_cast<double>(wall.elapsed()) / 1000.0, count,
                static_cast<long long>(total));
    std::printf("soak: integrity check failed %d times; a timer lost a second %d times; the "
                "worst loss was %lld s\n",
                integrityFailures, losses, static_cast<long long>(worstLoss));
    const bool ok = integrityFailures == 0 && worstLoss <= 1;
    std::printf("soak: budget (integrity ok after every kill, loss <= 1 s) -> %s\n",
                ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}

int runUnreachable(int seconds, int count)
{
    QTemporaryDir dir;
    qInstallMessageHandler(quietHandler);
    Timers t(dir.path(), count, QString::fromLatin1(kUnreachable));
    for (auto &timer : t.timers) {
        timer->start();
    }
    std::vector<qint64> samples;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        samples.push_back(residentKb());
        std::fprintf(stderr, "\r%3zu s: %lld kB, %d reconnection attempts   ", samples.size() * 10,
                     static_cast<long long>(samples.back()), g_reconnects);
    });
    sampler.start(10'000);
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    if (samples.size() < 3) {
        std::fprintf(stderr, "run for at least 30 s\n");
        return 2;
    }
    // Flat: after the first minute (libraries and caches settle), the last sample is no more than
    // 2 MB above the first one of that window.
    const size_t from = std::min<size_t>(6, samples.size() - 1);
    qint64 peak = 0;
    for (size_t i = from; i < samples.size(); ++i) {
        peak = std::max(peak, samples[i]);
    }
    const qint64 growth = samples.back() - samples[from];
    const double expected = static_cast<double>(count) * seconds / 5.0;
    std::printf("\nunreachable: %d s, %d timers: %d reconnection attempts (%.0f expected at one "
                "every 5 s per timer)\n",
                seconds, count, g_reconnects, expected);
    std::printf("unreachable: resident memory %lld kB at %zu s, %lld kB at the end, peak %lld kB "
                "(growth %lld kB)\n",
                static_cast<long long>(samples[from]), (from + 1) * 10,
                static_cast<long long>(samples.back()), static_cast<long long>(peak),
                static_cast<long long>(growth));
    const bool ok = growth <= 2048 && g_reconnects >= expected * 0.9;
    std::printf("unreachable: budget (flat memory, a reconnection every 5 s) -> %s\n",
                ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("child")) {
        qInstallMessageHandler(quietHandler);
        return runChild(args.at(2), args.at(3).toInt());
    }
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("soak | unreachable"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("kills"),
                                    QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption timers(QStringLiteral("timers"), QStringLiteral("timers"),
                                    QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("duration"),
                                     QStringLiteral("S"), QStringLiteral("600"));
    parser.addOptions({rounds, timers, seconds});
    parser.addHelpOption();
    parser.process(app);
    const QString mode = parser.positionalArguments().value(0);
    if (mode == QLatin1String("soak")) {
        return runSoak(parser.value(rounds).toInt(), parser.value(timers).toInt());
    }
    if (mode == QLatin1String("unreachable")) {
        return runUnreachable(parser.value(seconds).toInt(), parser.value(timers).toInt());
    }
    parser.showHelp(2);
}
