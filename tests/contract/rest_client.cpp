/*
 * Drives a RestClient over real HTTP against a FakeBackend whose answers are scripted in advance,
 * then checks both ends: the HttpResponse handed back and the request the server recorded.
 * th::await turns each asynchronous call into a blocking one by returning its result or throwing
 * its error. Answers with a status come back as values, whereas a drop, a time-out or a vanished
 * owner surfaces as an exception type of its own. Each test has its own server, network manager
 * and client, so no connections or recordings carry over.
 */
#include "core/helper/url_path.h"
#include "core/services/rest_client.h"
#include "support/await.h"
#include "support/fake_backend.h"

#include <QNetworkAccessManager>
#include <QTest>

// The shared request factory of the REST clients: what reaches the server, and how an answer
// that never comes is reported.
class RestClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendsMethodsBodiesAndEncodedAddresses()
    {
        FakeBackend server;
        // The script is keyed by the decoded path, slash and hash included. Status 201 instead of
        // 200 shows that the client does not insist on one success code.
        server.on(QStringLiteral("GET"), QStringLiteral("/api/produto/CX/10 #2"),
                  ScriptedResponse::json(QJsonObject{{"ok", true}}, 201));
        server.on(QStringLiteral("PUT"), QStringLiteral("/api/x"), ScriptedResponse::text("nope", 409));
        QNetworkAccessManager nam;
        RestClient rest(nam);

        // Unencoded, the slash would split the code into two segments and the hash would start a
        // fragment, which is not sent to a server. In the query, a bare & would end the value
        // early.
        const QString url = server.baseUrl() + QStringLiteral("/api/produto/") +
                            *urlpath::segment(QStringLiteral("CX/10 #2")) + QLatin1Char('?') +
                            urlpath::query({{QStringLiteral("q"), QStringLiteral("10+2 & x")}});
        const HttpResponse got = th::await(rest.get(url));
        QCOMPARE(got.status, 201); // any status comes back; the caller judges it
        const RecordedRequest &get = server.requests().last();
        QCOMPARE(get.path, QStringLiteral("/api/produto/CX/10 #2")); // one segment, decoded
        QVERIFY(get.rawPath.startsWith(QStringLiteral("/api/produto/CX%2F10%20%232")));
        QCOMPARE(get.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("10+2 & x"));
        QVERIFY(!get.headers.contains("content-type"));

        // Member b stands before a because a QJsonObject sorts its keys: a body parsed and rebuilt
        // on the way would arrive as a, b and fail the byte comparison below.
        const HttpResponse put = th::await(rest.putJson(server.baseUrl() + QStringLiteral("/api/x"), R"({"b":1,"a":2})"));
        QCOMPARE(put.status, 409);
        QCOMPARE(put.body, QByteArray("nope"));
        const RecordedRequest &sent = server.requests().last();
        QCOMPARE(sent.method, QStringLiteral("PUT"));
        QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(sent.body, QByteArray(R"({"b":1,"a":2})"));
    }

    // A write goes out once: when its kept-alive connection drops after sending, Qt does not
    // send it again by itself; the call fails as a transport error that says so. Reads keep
    // Qt's resending.
    void aWriteIsSentOnceWhenTheConnectionDrops_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("POST") << QStringLiteral("POST");
        QTest::newRow("PUT") << QStringLiteral("PUT");
        QTest::newRow("DELETE") << QStringLiteral("DELETE");
    }
    void aWriteIsSentOnceWhenTheConnectionDrops()
    {
        QFETCH(QString, method);
        FakeBackend server;
        server.on(QStringLiteral("GET"), QStringLiteral("/api/ping"), ScriptedResponse::json(QJsonObject{}));
        server.on(method, QStringLiteral("/api/produto-modelo"), ScriptedResponse::json(QJsonObject{{"ok", true}}));
        // The trailing 1 limits the drop to one request, and it takes precedence over the standing
        // answer above. The first write is dropped and the second gets 200.
        server.on(method, QStringLiteral("/api/produto-modelo"), ScriptedResponse::dropped(), 1);
        QNetworkAccessManager nam;
        RestClient rest(nam);
        th::await(rest.get(server.baseUrl() + QStringLiteral("/api/ping"))); // a kept-alive connection
        const QString url = server.baseUrl() + QStringLiteral("/api/produto-modelo");
        const auto enviar = [&] {
            return method == QLatin1String("POST")  ? rest.postJson(url, R"({"codigo":"X"})")
                   : method == QLatin1String("PUT") ? rest.putJson(url, R"({"codigo":"X"})")
                                                    : rest.del(url);
        };
        // Stays empty when nothing is thrown, so an answered write is told apart from a failure
        // whose text is empty.
        std::optional<QString> falha;
        try {
            th::await(enviar());
        } catch (const TransportError &e) {
            falha = e.text();
        }
        QVERIFY2(falha, "the dropped write was answered: it was sent again");
        QVERIFY2(falha->contains(QStringLiteral("a conexão caiu depois do envio")), qPrintable(*falha));
        // The ping and one write make 2 recorded requests, so this waits 300 ms for a third.
        // Counting at once could miss a late resend.
        QVERIFY(!server.waitForRequests(server.requests().size() + 1, 300));
        QCOMPARE(server.requests(QStringLiteral("/api/produto-modelo")).size(), 1);
        QCOMPARE(th::await(enviar()).status, 200); // the next one goes as always
    }

    void noAnswerThrowsByCause()
    {
        FakeBackend server;
        ScriptedResponse slow = ScriptedResponse::json(QJsonObject{});
        slow.delayMs = 2000;
        server.on(QStringLiteral("GET"), QStringLiteral("/slow"), slow);
        server.on(QStringLiteral("GET"), QStringLiteral("/drop"), ScriptedResponse::dropped());
        QNetworkAccessManager nam;
        RestClient rest(nam);

        QVERIFY_THROWS_EXCEPTION(RequestTimeoutError,
                                 th::await(rest.get(server.baseUrl() + QStringLiteral("/slow"), {}, 100)));
        QVERIFY_THROWS_EXCEPTION(TransportError, th::await(rest.get(server.baseUrl() + QStringLiteral("/drop"))));
        QVERIFY_THROWS_EXCEPTION(TransportError, th::await(rest.get(unreachableBaseUrl() + QStringLiteral("/x"))));

        // The owner of a request goes away: the request ends at once, cancelled.
        auto owner = std::make_unique<QObject>();
        bool cancelled = false;
        bool done = false;
        // The closure must stay in a named variable: a coroutine lambda reaches its captures
        // through the closure object, which has to outlive the suspended body.
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await rest.get(server.baseUrl() + QStringLiteral("/slow"), owner.get());
            } catch (const RequestCancelledError &) {
                cancelled = true;
            }
            done = true;
        };
        run();
        QTest::qWait(50);
        owner.reset();
        // About 50 + 1000 ms is well short of the 2000 ms delay, so the scripted answer cannot be
        // what ended the request.
        QVERIFY(QTest::qWaitFor([&] { return done; }, 1000));
        QVERIFY(cancelled);
    }
};

QTEST_MAIN(RestClientTest)
#include "rest_client.moc"
