/*
 * Runs the statistics calls of ProducaoRemoteDataSource and DashboardOpsRepositoryImpl against
 * scripted HTTP answers and compares the parsed models, the recorded requests and the exact error
 * texts. Control goes from a test through th::await into the call, over loopback to the
 * FakeBackend and back; failureOf turns a thrown error into text that can be compared. Answers
 * must be scripted before the call that needs them. The server, network manager and data source
 * are shared by the tests through member pointers, but are rebuilt around every test and data row,
 * so request indexes start at 0 each time.
 */
#include "core/helper/errors.h"
#include "core/helper/statistics_rules.h"
#include "data/datasources/producao_remote_data_source.h"
#include "data/repositories/producao_repository_impl.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/widget_helpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

namespace {

// Runs the call and returns the text of what it throws, or the marker "(no failure)" when it
// returns normally, so that one string comparison covers both outcomes. Exceptions not derived
// from std::exception pass through.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &e) {
        return errorText(e);
    }
    return QStringLiteral("(no failure)");
}

} // namespace

// The statistics REST calls against a scripted backend: paths, date parameters, what counts as
// a good answer, and each failure text.
class StatisticsClientTest : public QObject {
    Q_OBJECT

    FakeBackend *server = nullptr;
    QNetworkAccessManager *nam = nullptr;
    ProducaoRemoteDataSource *remote = nullptr;

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, which gives
    // each row an empty request list and no leftover scripts.
    void init()
    {
        server = new FakeBackend;
        nam = new QNetworkAccessManager;
        remote = new ProducaoRemoteDataSource(server->baseUrl(), *nam);
    }
    void cleanup()
    {
        // Reverse order of creation: the data source was given a reference to the network manager,
        // so it goes first, and the server stays up until its clients are gone.
        delete remote;
        delete nam;
        delete server;
    }

    void periodCallsSendLocalDatesWithMilliseconds_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("March 2025")
            << QDateTime(QDate(2025, 3, 17), QTime(9, 30)) << "2025-03-01T00:00:00.000"
            << "2025-03-31T23:59:59.000";
        // The first instant of a month must still select that same month, and the end must follow
        // the calendar: 2024-02-01 00:00 gives a range up to 29 February, 23:59:59.000. The end is
        // the last whole second, not the last millisecond.
        QTest::newRow("February 2024 (leap)")
            << QDateTime(QDate(2024, 2, 1), QTime(0, 0)) << "2024-02-01T00:00:00.000"
            << "2024-02-29T23:59:59.000";
    }
    void periodCallsSendLocalDatesWithMilliseconds()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, start);
        QFETCH(QString, end);
        server->on("GET", "/api/dashboard/producao",
                   ScriptedResponse::json(th::fixture("statistics/producao.json")));
        server->on("GET", "/api/dashboard/producao/departamentos",
                   ScriptedResponse::json(th::fixture("statistics/departamentos.json")));
        server->on("GET", "/api/dashboard/producao/departamentos/4/ops",
                   ScriptedResponse::json(th::fixture("statistics/ops_corte.json")));
        // Start and end are both derived from the row's fixed time, so the result does not depend
        // on the day the test runs.
        const DateRange period = stats::currentMonth(now);

        const ProducaoStatsModel s = th::await(remote->getProducaoStats(period.start, period.end));
        QCOMPARE(s.opsAbertas, 7);
        QCOMPARE(s.taxaRefugo, QStringLiteral("3.23"));
        const auto deps = th::await(remote->getProducaoPorDepartamentos(period.start, period.end));
        QCOMPARE(deps.size(), 5);
        QCOMPARE(deps[2].codigoDepartamento, 9);
        const auto ops = th::await(remote->getOpsPorDepartamento(4, period.start, period.end));
        QCOMPARE(ops.size(), 4);
        // Members that may be absent read as 0.
        QCOMPARE(ops[3].quantidadePedido, 0);
        QCOMPARE(ops[3].quantidadeReservada, 0);
        QCOMPARE(ops[3].semana, 0);
        // The first entry does carry a week, which shows that the 0 above comes from an absent
        // member and not from a field that is never read.
        QCOMPARE(ops[0].semana, 10);

        // The count also guards the loop below, which would pass without checking anything if no
        // request had been recorded.
        QCOMPARE(server->requests().size(), 3);
        for (const RecordedRequest &r : server->requests()) {
            QCOMPARE(r.method, QStringLiteral("GET"));
            // Fully decoded, because the colons of the time may travel percent-encoded; the
            // comparison is about the value, not its spelling in the address.
            QCOMPARE(r.query.queryItemValue("startDate", QUrl::FullyDecoded), start);
            QCOMPARE(r.query.queryItemValue("endDate", QUrl::FullyDecoded), end);
        }
    }

    void withoutAPeriodNoDatesAreSent()
    {
        server->on("GET", "/api/dashboard/producao",
                   ScriptedResponse::json(th::fixture("statistics/producao.json")));
        server->on("GET", "/api/dashboard/producao/departamentos/4/ops",
                   ScriptedResponse::json(th::fixture("statistics/ops_corte.json")));
        server->on("GET", "/api/dashboard/ops/501/departamento/4",
                   ScriptedResponse::json(th::fixture("statistics/op_detalhada.json")));
        th::await(remote->getProducaoStats(std::nullopt, std::nullopt));
        // Only the end is given here: the two bounds are independent for this call, so a missing
        // start must not suppress the end.
        th::await(remote->getOpsPorDepartamento(4, std::nullopt,
                                                QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59))));
        const OpDetalhadaModel d = th::await(remote->getOpDetalhada(501, 4));
        QCOMPARE(d.nomeCliente.value_or(QString()), QStringLiteral("Lingerie Aurora"));
        // In the detail, absent values stay empty optionals, unlike the list of OPs, where absent
        // numbers read as 0. Callers can therefore tell "not given" from zero.
        QVERIFY(!d.dataFim.has_value());
        QVERIFY(!d.perdas.has_value());
        // Each await finishes before the next call starts, so the indexes follow the call order: 0
        // is the stats, 1 the department's OPs, 2 the detail.
        const auto &r = server->requests();
        QVERIFY(r[0].query.isEmpty());
        // The department's OPs send each date that is given.
        QVERIFY(!r[1].query.hasQueryItem("startDate"));
        QCOMPARE(r[1].query.queryItemValue("endDate", QUrl::FullyDecoded),
                 QStringLiteral("2025-03-31T23:59:59.000"));
        QVERIFY(r[2].query.isEmpty());
    }

    void statusOtherThan200AndUnreadableAnswersFail_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray ok = R"({"success":true,"data":{}})";
        // Same body as the "stats missing member" row, but another text: the status is judged
        // before the body is read, and even a 2xx other than 200 is a failure.
        QTest::newRow("stats 201")
            << "stats" << 201 << ok << "Exception: Failed to load production stats";
        QTest::newRow("stats 204")
            << "stats" << 204 << QByteArray() << "Exception: Failed to load production stats";
        QTest::newRow("stats missing member")
            << "stats" << 200 << ok
            << "JsonReadError: o campo \"totalOPs\" está ausente ou não é um inteiro";
        QTest::newRow("departments 500")
            << "deps" << 500 << ok << "Exception: Failed to load production data by department";
        // The entry has a stray "data" member of its own, yet the error must still name the
        // missing number. A field error inside a list passes on unwrapped, as it does for the
        // stats.
        QTest::newRow("department entry without quantidadeProduzida")
            << "deps" << 200
            << QByteArray(
                   R"({"data":[{"codigoDepartamento":1,"nomeDepartamento":"A","totalApontamentos":1,"quantidadeRefugada":0,"data":"x"}]})")
            << "JsonReadError: o campo \"quantidadeProduzida\" está ausente ou não é um inteiro";
        QTest::newRow("ops 404") << "ops" << 404 << ok
                                 << "Exception: Failed to load OPs for department";
        QTest::newRow("detail 500")
            << "detail" << 500 << ok << "Exception: Failed to load detailed OP data";
        // The detail call gives an unreadable body the same text as a 500, so its message does not
        // reveal the cause.
        QTest::newRow("detail not JSON") << "detail" << 200 << QByteArray("<html>")
                                         << "Exception: Failed to load detailed OP data";
    }
    void statusOtherThan200AndUnreadableAnswersFail()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const ScriptedResponse answer = ScriptedResponse::text(body, status, "application/json");
        // All four paths get the same answer; the row's call name decides which one is requested.
        server->on("GET", "/api/dashboard/producao", answer);
        server->on("GET", "/api/dashboard/producao/departamentos", answer);
        server->on("GET", "/api/dashboard/producao/departamentos/4/ops", answer);
        server->on("GET", "/api/dashboard/ops/501/departamento/4", answer);
        // Has to exist before the call, since the request line checked below is logged while the
        // call runs.
        th::LogCapture log;
        const QString got = failureOf([&] {
            if (call == "stats") {
                th::await(remote->getProducaoStats(std::nullopt, std::nullopt));
            } else if (call == "deps") {
                th::await(remote->getProducaoPorDepartamentos(std::nullopt, std::nullopt));
            } else if (call == "ops") {
                th::await(remote->getOpsPorDepartamento(4, std::nullopt, std::nullopt));
            } else {
                th::await(remote->getOpDetalhada(501, 4));
            }
        });
        QCOMPARE(got, expected);
        if (call == "detail") {
            QVERIFY(log.contains(QStringLiteral("[api.request] Iniciando requisição GET | URL: ") +
                                 server->baseUrl() +
                                 QStringLiteral("/api/dashboard/ops/501/departamento/4")));
            QVERIFY(log.contains(QStringLiteral("[api.exception] Exceção na requisição")));
        }
    }

    // The stats call lets a connection failure through under its own text, while the detail call
    // replaces it with its fixed one. The first check only rules out the "Failed" wording, because
    // the transport text is not pinned here.
    void transportFailuresPassOnExceptForTheDetail()
    {
        ProducaoRemoteDataSource down(unreachableBaseUrl(), *nam);
        const QString stats =
            failureOf([&] { th::await(down.getProducaoStats(std::nullopt, std::nullopt)); });
        QVERIFY2(!stats.startsWith(QStringLiteral("Exception: Failed")), qPrintable(stats));
        QCOMPARE(failureOf([&] { th::await(down.getOpDetalhada(1, 2)); }),
                 QStringLiteral("Exception: Failed to load detailed OP data"));
    }

    void monthlyAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // empty: success
        QTest::addColumn<QString>("logged");   // the whole text the debug log holds
        QTest::newRow("good") << 200 << th::fixtureBytes("statistics/monthly.json") << QString()
                              << QString();
        QTest::newRow("success false with message")
            << 200 << QByteArray(R"({"success":false,"message":"Sem dados no ERP"})")
            << "Exception: Sem dados no ERP" << QString();
        QTest::newRow("success false without message")
            << 200 << QByteArray(R"({"success":false})")
            << "Exception: Erro desconhecido ao buscar produção mensal" << QString();
        // A null "data" counts as a failure even when success is true, and falls back to the same
        // text as a missing message.
        QTest::newRow("data null") << 200 << QByteArray(R"({"success":true,"data":null})")
                                   << "Exception: Erro desconhecido ao buscar produção mensal"
                                   << QString();
        // The text has 5 + 100000 characters. The cut keeps the first 200, "Falha" and 195 x, and
        // adds one ellipsis character; the log must still hold all 100005.
        const QString longMessage = QStringLiteral("Falha") + QString(100000, u'x');
        QTest::newRow("a message of 100 000 characters: cut to 200")
            << 200
            << QJsonDocument(QJsonObject{{"success", true},
                                         {"data", QJsonValue::Null},
                                         {"message", longMessage}})
                   .toJson()
            << QStringLiteral("Exception: ") + longMessage.left(200) + QChar(0x2026)
            << longMessage;
        // "Exception: " appears twice because the parse failure's own text is wrapped in the
        // monthly one. A failure reported by the server itself, as in the rows above, is not
        // wrapped.
        QTest::newRow("not JSON") << 200 << QByteArray("oops")
                                  << "Exception: Erro ao buscar produção mensal: Exception: "
                                     "resposta não é JSON válido: illegal value"
                                  << QString();
        // The quantity is the text "1", not a number: it is rejected, not converted.
        QTest::newRow("malformed month")
            << 200
            << QByteArray(
                   R"({"success":true,"data":[{"monthName":"Jan","quantity":"1","month":1,"year":2025}]})")
            << "Exception: Erro ao buscar produção mensal: JsonReadError: o campo \"quantity\" "
               "está ausente ou não é um inteiro"
            << QString();
        // Twelve characters are under the limit, so no ellipsis follows. The accented letter also
        // shows that the body is decoded as UTF-8.
        QTest::newRow("status 503 with a short body")
            << 503 << QByteArray("indisponível")
            << "Exception: Erro ao buscar produção mensal: 503 - indisponível"
            << QStringLiteral("indisponível");
        // 6 + 400 + 7 = 413 bytes; the cut leaves "<html>" and 194 x. The page is plain ASCII, so
        // bytes and characters count alike.
        const QByteArray page = "<html>" + QByteArray(400, 'x') + "</html>";
        QTest::newRow("status 502 with a proxy page: body cut to 200")
            << 502 << page
            << QStringLiteral("Exception: Erro ao buscar produção mensal: 502 - ") +
                   QString::fromLatin1(page.left(200)) + QChar(0x2026)
            << QString::fromLatin1(page);
    }
    void monthlyAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        server->on("GET", "/api/dashboard/producao/monthly",
                   ScriptedResponse::text(body, status, "application/json"));
        DashboardOpsRepositoryImpl repo(server->baseUrl(), *nam);
        th::LogCapture log;
        QList<MonthlyProductionModel> months;
        // The list is assigned inside the lambda, so a failing call leaves it empty and only the
        // text is compared.
        const QString got = failureOf([&] { months = th::await(repo.getMonthlyProduction()); });
        const RecordedRequest &r = server->requests().last();
        // Sent although a GET has no body; a plain get of the REST client, by contrast, carries no
        // content type.
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        if (expected.isEmpty()) {
            QCOMPARE(got, QStringLiteral("(no failure)"));
            QCOMPARE(months.size(), 4);
            // Comparing the serialized bytes pins the member order as well as the values: quantity
            // comes before month, which sorted keys would reverse.
            QCOMPARE(months[1].toJson().toJson(),
                     QByteArray(R"({"monthName":"Fev/25","quantity":250,"month":2,"year":2025})"));
        } else {
            QCOMPARE(got, expected);
        }
        // An empty column means the log is not checked for that row, not that nothing was logged.
        if (!logged.isEmpty()) {
            QVERIFY(log.contains(logged)); // the whole text goes to the debug log
        }
    }

    void monthlyTimesOut()
    {
        ScriptedResponse slow = ScriptedResponse::json(th::fixture("statistics/monthly.json"));
        slow.delayMs = 1500;
        server->on("GET", "/api/dashboard/producao/monthly", slow);
        // The default limit is checked as a value; the waiting itself is tested with 100 ms
        // against an answer delayed by 1500 ms.
        QCOMPARE(DashboardOpsRepositoryImpl::kDefaultTimeoutMs, 30000);
        // The time-out text itself shows that the limit ended the wait before the answer came.
        DashboardOpsRepositoryImpl repo(server->baseUrl(), *nam, 100);
        QCOMPARE(failureOf([&] { th::await(repo.getMonthlyProduction()); }),
                 QStringLiteral("Exception: Timeout ao buscar produção mensal"));
        // A refused connection must get the general text and not the time-out one, so the refusal
        // has to arrive within the 100 ms. Only the prefix is compared, since the rest depends on
        // the network error.
        DashboardOpsRepositoryImpl down(unreachableBaseUrl(), *nam, 100);
        QVERIFY(failureOf([&] {
                    th::await(down.getMonthlyProduction());
                }).startsWith(QStringLiteral("Exception: Erro ao buscar produção mensal: ")));
    }
};

// Creates the application object before the slots run; the network classes need its event loop.
// The moc file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(StatisticsClientTest)
#include "statistics_client.moc"
