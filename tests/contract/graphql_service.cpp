/*
 * Drives the GraphQL client over HTTP against a server inside the test, which answers as scripted
 * and records what it receives. The usual path is to script an answer, build a client on the
 * server's address, await a call, then compare the exception raised, the client's connection state
 * or the recorded requests. A slot with a matching _data slot runs once per row of that table.
 * Servers and clients are local to each slot, so no state passes from one test or row to the next.
 * Within a test the script has to be in place before the call it is meant for.
 */
#include "core/services/graphql_service.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTest>
#include <QCoro/QCoroTask>

// The GraphQL client against a scripted loopback server: the request it sends, and every way an
// answer can fail.
Q_DECLARE_METATYPE(ScriptedResponse)

class GraphQLServiceTest : public QObject {
    Q_OBJECT

    // Runs one call and answers the exception it raised (or none).
    static std::optional<GraphQLException> callFailing(GraphQLService &svc, const QString &doc)
    {
        // Only a GraphQLException is turned into a result. Any other exception leaves the helper
        // and fails the calling test, so a wrong exception type cannot pass for "no failure".
        try {
            th::await(svc.query(doc));
        } catch (const GraphQLException &e) {
            return e;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    // Makes two calls on one client: the first without variables, to show that the body then has
    // the single member "query", the second with variables, to check their content and their place
    // in the raw body.
    void sendsDocumentAndVariablesAsJsonPost()
    {
        // Locals are destroyed in reverse order, so the client goes first, then the network
        // manager, then the server. Keep this order of declaration: the client works through the
        // manager, and both talk to the server.
        FakeBackend server;
        server.graphqlData(QStringLiteral("departamentos"), QJsonArray{QJsonObject{{"codDepto", 1}}});
        QNetworkAccessManager nam;
        GraphQLService svc(server.baseUrl() + QStringLiteral("/graphql"), nam);

        // The line break and the double spaces are deliberate: comparing the received document
        // with this string shows that the layout survives the JSON escaping unchanged.
        const QString doc = QStringLiteral("query {\n  departamentos(apenasAtivos: true) { codDepto }\n}");
        const QJsonObject data = th::await(svc.query(doc));
        QCOMPARE(data.value("departamentos").toArray().size(), 1);

        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &req = server.requests().first();
        QCOMPARE(req.method, QStringLiteral("POST"));
        QCOMPARE(req.path, QStringLiteral("/graphql"));
        QCOMPARE(req.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(req.headers.value("accept"), QByteArray("application/json"));
        QCOMPARE(req.document(), doc);          // sent as written
        QVERIFY(!req.hasVariables());           // no variables: no member at all
        QCOMPARE(req.json().keys(), QStringList{"query"});

        // The checks on the first request are finished before this point. Its reference points
        // into the server's list, and a list that grows may move its elements, so it should not be
        // read after the next call.
        server.graphqlData(QStringLiteral("progressoOP"), QJsonObject{});
        JObject vars{{"codOp", 1234}, {"limit", 50}};
        th::await(svc.mutate(QStringLiteral("query ($codOp: Int!) { progressoOP(codOp: $codOp) { codOp } }"), vars));
        const RecordedRequest &second = server.requests().last();
        QVERIFY(second.hasVariables());
        // QJsonObject compares by content and ignores the order of members, so this line cannot
        // show the order on the wire. The checks on the raw body bytes do that.
        QCOMPARE(second.variables(), (QJsonObject{{"codOp", 1234}, {"limit", 50}}));
        // Members keep the order they were written in: "query" first, then "variables".
        QVERIFY(second.body.startsWith("{\"query\":"));
        QVERIFY(second.body.contains("\"variables\":{\"codOp\":1234,\"limit\":50}"));
    }

    // The "text" column is the "message" column behind the exception's type name, followed by " -
    // " and the error messages joined with ", " when there are any.
    void failures_data()
    {
        // The type of each column has to match the type fetched in failures(), and each row has to
        // supply its values in this order. Plain string literals are stored by Qt Test as QString,
        // which is why they fit the last two columns.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");

        // Errors win over data: the usable "data" member does not rescue the call. The two
        // messages appear in the order the server listed them, as "boom, bang".
        QTest::newRow("errors with data") << 200
            << QByteArray(R"({"data":{"x":1},"errors":[{"message":"boom"},{"message":"bang"}]})")
            << "GraphQL Error" << "GraphQLException: GraphQL Error - boom, bang";
        // The presence of the "errors" member decides, not its length. With nothing to join, the
        // text ends after "GraphQL Error" and has no " - " part.
        QTest::newRow("empty errors array still fails") << 200 << QByteArray(R"({"data":{"x":1},"errors":[]})")
            << "GraphQL Error" << "GraphQLException: GraphQL Error";
        // A missing message and a null one are treated alike. Each entry still counts, so two
        // entries give "Unknown error" twice.
        QTest::newRow("error without message") << 200 << QByteArray(R"({"errors":[{"path":["x"]},{"message":null}]})")
            << "GraphQL Error" << "GraphQLException: GraphQL Error - Unknown error, Unknown error";
        QTest::newRow("http 500") << 500 << QByteArray(R"({"data":null})")
            << "HTTP Error: 500" << "GraphQLException: HTTP Error: 500";
        // The body is a valid answer with a data object, yet the call fails: a status of 201 is
        // not accepted in place of 200.
        QTest::newRow("other 2xx") << 201 << QByteArray(R"({"data":{}})")
            << "HTTP Error: 201" << "GraphQLException: HTTP Error: 201";
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, text);
        FakeBackend server;
        server.on("POST", "/graphql", ScriptedResponse::text(body, status, "application/json"));
        QNetworkAccessManager nam;
        GraphQLService svc(server.baseUrl() + QStringLiteral("/graphql"), nam);
        const auto e = callFailing(svc, QStringLiteral("query { x }"));
        // This has to come before the exception is read: callFailing returns an empty optional
        // when the call succeeds, and QVERIFY leaves the slot on failure, so the lines below never
        // dereference an empty one.
        QVERIFY(e.has_value());
        QCOMPARE(e->message(), message);
        QCOMPARE(e->text(), text);
        // A failure by status carries no list of GraphQL errors. The rows with status 200 fail
        // because of their "errors" member, so the check does not apply to them.
        if (status != 200) {
            QVERIFY(e->errors().isEmpty());
        }
    }

    // Answers that are not usable data, and no answer at all, become "Network Error: ...".
    void networkErrors_data()
    {
        // The body only matters when both flags are false. At most one flag is set in a row:
        // "dropConnection" replaces the scripted answer, "unreachable" sends the client to another
        // address.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("dropConnection");
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("null data, no errors") << QByteArray(R"({"data":null})") << false << false;
        QTest::newRow("no data member") << QByteArray(R"({"foo":1})") << false << false;
        QTest::newRow("body not json") << QByteArray("<html>oops</html>") << false << false;
        QTest::newRow("connection dropped") << QByteArray() << true << false;
        QTest::newRow("server unreachable") << QByteArray() << false << true;
    }

    void networkErrors()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, dropConnection);
        QFETCH(bool, unreachable);
        FakeBackend server;
        // The script is installed for the unreachable row too, where it goes unused because the
        // client is built on a different base address.
        server.on("POST", "/graphql", dropConnection ? ScriptedResponse::dropped()
                                                     : ScriptedResponse::text(body, 200, "application/json"));
        QNetworkAccessManager nam;
        GraphQLService svc((unreachable ? unreachableBaseUrl() : server.baseUrl()) + QStringLiteral("/graphql"), nam);
        const auto e = callFailing(svc, QStringLiteral("query { x }"));
        QVERIFY(e.has_value());
        QVERIFY2(e->message().startsWith(QStringLiteral("Network Error: ")), qPrintable(e->message()));
        // The prefix alone is 15 characters, so the message needs at least one more: the cause has
        // to be named after it.
        QVERIFY(e->message().size() > QStringLiteral("Network Error: ").size());
        QVERIFY(e->errors().isEmpty());
    }

    // A write goes out once. When the connection closes after the server has read the request,
    // Qt would send it again by itself on a new connection (a silent duplicate); the call ends
    // instead as "sent, no answer", on a fresh connection and on a kept-alive one alike.
    void aWriteIsSentOnceWhenTheConnectionDrops_data()
    {
        QTest::addColumn<bool>("keptAlive");
        QTest::newRow("fresh connection") << false;
        QTest::newRow("kept-alive connection") << true;
    }
    // Detects a resend in two ways: the second attempt would be answered, so no exception would be
    // raised, and the server would have recorded two writes instead of one.
    void aWriteIsSentOnceWhenTheConnectionDrops()
    {
        QFETCH(bool, keptAlive);
        FakeBackend server;
        server.graphqlData(QStringLiteral("registrarProducaoParcial"), QJsonObject{{"qtProduzida", 14}});
        // The drop applies to one request and sits on top of the standing answer above. A repeated
        // write would therefore receive qtProduzida 14 and look like a success, which is what
        // exposes it.
        server.onGraphQL(QStringLiteral("registrarProducaoParcial"), ScriptedResponse::dropped(), 1);
        server.graphqlData(QStringLiteral("x"), 1);
        QNetworkAccessManager nam;
        GraphQLService svc(server.baseUrl() + QStringLiteral("/graphql"), nam);
        // The read leaves an open connection in the network manager that the write can reuse.
        // Without it the write has to open a new one, which is the other row.
        if (keptAlive) {
            th::await(svc.query(QStringLiteral("query { x }")));
        }
        const QString doc = QStringLiteral(
            "mutation ($input: RegistrarProducaoInput!) { registrarProducaoParcial(input: $input) { qtProduzida } }");
        // callFailing does not fit here, because it sends its document through query() and without
        // variables, while this case is about a write.
        std::optional<GraphQLException> falha;
        try {
            th::await(svc.mutate(doc, JObject{{"input", JObject{{"idApProd", 5}, {"qtProduzida", 7}}}}));
        } catch (const GraphQLException &e) {
            falha = e;
        }
        QVERIFY2(falha, "the dropped write was answered: it was sent again");
        QCOMPARE(falha->entrega(), Entrega::semResposta);
        QVERIFY(falha->message().startsWith(QStringLiteral("Network Error: ")));
        // Waits up to 300 ms for one request more than have been recorded so far and expects none.
        // This catches a resend that arrives only after the call has already failed.
        QVERIFY(!server.waitForRequests(server.requests().size() + 1, 300));
        // Counts by field name because the total differs between rows: one request on a fresh
        // connection, two when the read went first.
        QCOMPARE(server.graphqlRequests(QStringLiteral("registrarProducaoParcial")).size(), 1);
        QCOMPARE(svc.conexao().estado(), ConexaoServidor::Estado::semConexao);
        // The next write is sent and answered as always.
        QCOMPARE(th::await(svc.mutate(doc, JObject{{"input", JObject{{"idApProd", 5}, {"qtProduzida", 7}}}}))
                     .value("registrarProducaoParcial").toObject().value("qtProduzida").toInt(),
                 14);
        // The answered write alone brings the state back to online. The semConexao state left by
        // the drop did not hold that write back, and the test takes no step to reconnect.
        QCOMPARE(svc.conexao().estado(), ConexaoServidor::Estado::online);
    }

    // How far a failed call got: any HTTP answer is an answer; no connection, a name that does
    // not resolve or a refusal mean the request never went out; a drop after sending or a write
    // that gets no answer in time mean it went out unanswered.
    void deliveryOfAFailure_data()
    {
        QTest::addColumn<QString>("where"); // server | refused | unknown host
        // A custom type can be a column of a data table through the metatype declaration at the
        // top of the file.
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("delivery");
        QTest::addColumn<int>("connection");
        // The enum values are stored as int, so the table and the comparisons work on plain
        // numbers. deliveryOfAFailure() casts the actual values the same way.
        const int respondida = int(Entrega::respondida);
        const int naoEntregue = int(Entrega::naoEntregue);
        const int semResposta = int(Entrega::semResposta);
        const int online = int(ConexaoServidor::Estado::online);
        const int semConexao = int(ConexaoServidor::Estado::semConexao);
        ScriptedResponse lenta = ScriptedResponse::graphqlData(QStringLiteral("x"), 1);
        // Far longer than the 300 ms write timeout set in deliveryOfAFailure(), so the client
        // gives up well before this answer is due.
        lenta.delayMs = 5000;
        const QByteArray gateway = "<html><head><title>502 Bad Gateway</title></head><body><center>"
                                   "<h1>502 Bad Gateway</h1></center><hr><center>nginx</center></body></html>";
        // The body is a well-formed GraphQL error list and only the status is changed. The row
        // that uses it expects semResposta, so a 503 outweighs a body that would otherwise count
        // as an answer.
        ScriptedResponse bancoFora =
            ScriptedResponse::graphqlErrors({QJsonObject{{"message", "database unavailable"}}});
        bancoFora.status = 503;
        // Only a GraphQL answer is an answer: anything else may or may not have run the write.
        QTest::newRow("500") << "server" << ScriptedResponse::text("{}", 500, "application/json")
                             << true << semResposta << semConexao;
        QTest::newRow("502 gateway page") << "server" << ScriptedResponse::text(gateway, 502, "text/html")
                                          << true << semResposta << semConexao;
        QTest::newRow("503 with GraphQL errors") << "server" << bancoFora << true << semResposta << semConexao;
        // A read is classed just like a write here: the gateway's page says nothing about whether
        // the request was carried out.
        QTest::newRow("504 read") << "server" << ScriptedResponse::text(gateway, 504, "text/html") << false
                                  << semResposta << semConexao;
        QTest::newRow("408") << "server" << ScriptedResponse::text("", 408) << true << semResposta << semConexao;
        QTest::newRow("429") << "server" << ScriptedResponse::text("{\"erro\":1}", 429, "application/json")
                             << true << semResposta << semConexao;
        QTest::newRow("Wi-Fi login page, 200")
            << "server" << ScriptedResponse::text("<html><body>Entrar na rede</body></html>", 200, "text/html")
            << true << semResposta << semConexao;
        // Labelled as JSON but not parseable, so the content type does not settle the matter. The
        // row after it covers the opposite case: valid JSON that has neither "data" nor "errors".
        QTest::newRow("body not json") << "server" << ScriptedResponse::text("<html>", 200, "application/json")
                                       << true << semResposta << semConexao;
        QTest::newRow("json without data or errors")
            << "server" << ScriptedResponse::json(QJsonObject{{"ok", true}}) << true << semResposta << semConexao;
        // The call fails, yet the server did answer it, so the delivery is respondida and the
        // connection counts as online. A failed call and a lost connection are separate things.
        QTest::newRow("GraphQL error") << "server"
                                       << ScriptedResponse::graphqlErrors({QJsonObject{{"message", "não"}}})
                                       << true << respondida << online;
        // Status 400 with a GraphQL error list still counts as answered, unlike the 503 row with
        // the same kind of body.
        QTest::newRow("GraphQL error, 400") << "server"
                                            << ScriptedResponse::graphqlErrors({QJsonObject{{"message", "não"}}}).withStatus(400)
                                            << true << respondida << online;
        // The default ScriptedResponse only fills the column. The client never reaches the server
        // in this row or in the two after it, so it is not served.
        QTest::newRow("refused") << "refused" << ScriptedResponse() << true << naoEntregue << semConexao;
        QTest::newRow("refused read") << "refused" << ScriptedResponse() << false << naoEntregue << semConexao;
        QTest::newRow("name not resolved") << "unknown host" << ScriptedResponse() << true << naoEntregue
                                           << semConexao;
        QTest::newRow("dropped after sending") << "server" << ScriptedResponse::dropped() << true
                                               << semResposta << semConexao;
        QTest::newRow("no answer in time") << "server" << lenta << true << semResposta << semConexao;
    }
    // Makes one call per row and checks two results separately: what the exception says about
    // delivery, and the connection state the client is left in.
    void deliveryOfAFailure()
    {
        QFETCH(QString, where);
        QFETCH(ScriptedResponse, answer);
        QFETCH(bool, write);
        QFETCH(int, delivery);
        QFETCH(int, connection);
        FakeBackend server;
        server.on("POST", "/graphql", answer);
        // Any value of "where" other than "server" or "refused" falls through to the last branch.
        // Names under .invalid are reserved so that they do not resolve, which makes the lookup
        // itself fail.
        const QString base = where == QLatin1String("server")    ? server.baseUrl()
                             : where == QLatin1String("refused") ? unreachableBaseUrl()
                                                                 : QStringLiteral("http://orvanto-nao-existe.invalid");
        QNetworkAccessManager nam;
        GraphQLService svc(base + QStringLiteral("/graphql"), nam);
        // Has to be set before the call. It keeps the "no answer in time" row short, and its value
        // shows up in the text checked at the end of this slot: 300 ms is written as 0.3 s.
        svc.setWriteTimeoutMs(300);
        std::optional<GraphQLException> falha;
        try {
            if (write) {
                th::await(svc.mutate(QStringLiteral("mutation { x }"), JObject{{"a", 1}}));
            } else {
                th::await(svc.query(QStringLiteral("query { x }")));
            }
        } catch (const GraphQLException &e) {
            falha = e;
        }
        QVERIFY(falha);
        QCOMPARE(int(falha->entrega()), delivery);
        QCOMPARE(int(svc.conexao().estado()), connection);
        // The texts stay what they were.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The row name serves as data here. Names starting with "50" cover the 500, 502, 503 and
        // 504 rows, and the first three characters give the expected status: "502 gateway page"
        // becomes "HTTP Error: 502". Renaming a row can therefore switch this check off or break
        // it.
        if (tag.startsWith(QLatin1String("50")) || tag == QLatin1String("408") || tag == QLatin1String("429")) {
            QCOMPARE(falha->message(), QStringLiteral("HTTP Error: ") + tag.left(3));
        }
        if (QTest::currentDataTag() == QLatin1String("no answer in time")) {
            QVERIFY2(falha->message().contains(QStringLiteral("sem resposta do servidor em 0.3 s")),
                     qPrintable(falha->message()));
        }
    }

    // A write carries the key it was given, once; reads and later writes carry none. The server
    // is known to honour keys only once an answer echoes the key sent.
    void aWriteCarriesItsIdempotencyKey()
    {
        // Sends write, read, write, write, with the key set just after the first write. The key
        // has to skip the read, go out with the second write and be gone by the third.
        FakeBackend server;
        const QString chave = QStringLiteral("9f0c6f4e-0b7a-4d7e-9a51-3f1d2c4b5a69");
        server.onGraphQL(QStringLiteral("registrarProducaoParcial"), [](const RecordedRequest &r) {
            ScriptedResponse a = ScriptedResponse::graphqlData(QStringLiteral("registrarProducaoParcial"),
                                                               QJsonObject{{"qtProduzida", 3}});
            // Echoes the key only when one arrived, so a write without a key gets an answer
            // without the header and the client has nothing to conclude from it.
            if (r.headers.contains("idempotency-key")) {
                a.headers.append({QByteArrayLiteral("Idempotency-Key"), r.headers.value("idempotency-key")});
            }
            return a;
        });
        server.graphqlData(QStringLiteral("x"), 1);
        QNetworkAccessManager nam;
        GraphQLService svc(server.baseUrl() + QStringLiteral("/graphql"), nam);
        const QString doc = QStringLiteral("mutation { registrarProducaoParcial { qtProduzida } }");

        th::await(svc.mutate(doc, JObject{{"a", 1}}));
        QVERIFY(!svc.honraChaves()); // no key sent, none echoed
        svc.setChaveDoProximoEnvio(chave);
        th::await(svc.query(QStringLiteral("query { x }"))); // a read does not take it
        th::await(svc.mutate(doc, JObject{{"a", 1}}));
        // The answer to the second write echoed the key, and this is what turns the result from
        // false to true.
        QVERIFY(svc.honraChaves());
        th::await(svc.mutate(doc, JObject{{"a", 1}}));

        // The positions follow the order of sending: 0 is the write before the key was set, 1 the
        // one that carries it, 2 the one after it was used up.
        const QList<RecordedRequest> escritas = server.graphqlRequests(QStringLiteral("registrarProducaoParcial"));
        QCOMPARE(escritas.size(), 3);
        QVERIFY(!server.graphqlRequests(QStringLiteral("x")).first().headers.contains("idempotency-key"));
        QVERIFY(!escritas.at(0).headers.contains("idempotency-key"));
        QCOMPARE(escritas.at(1).headers.value("idempotency-key"), chave.toUtf8());
        QVERIFY(!escritas.at(2).headers.contains("idempotency-key"));
    }

    // The password is sent, but no logged line shows it, at any depth.
    void passwordsAreMaskedInTheTraceOnly()
    {
        FakeBackend server;
        server.graphqlData(QStringLiteral("authenticateUser"), QJsonObject{{"success", true}});
        QNetworkAccessManager nam;
        GraphQLService svc(server.baseUrl() + QStringLiteral("/graphql"), nam);
        // Has to exist before the call, so that the lines logged while the request is built and
        // sent are captured.
        th::LogCapture log;
        const QString secret = QStringLiteral("s3cr3t-Senha");
        // The secret appears at the top level and again in an object inside a list inside an
        // object. The nested value contains the same secret after a prefix, so one substring
        // search over the log finds either of them.
        JObject vars{{"username", "ana"},
                     {"password", secret},
                     {"nested", JObject{{"list", JArray{JObject{{"password", QString("outra-" + secret)}}}}}}};
        th::await(svc.query(QStringLiteral("query AuthenticateUser($username: String!, $password: String!) "
                                                "{ authenticateUser(username: $username, password: $password) { success } }"),
                                 vars));
        // The server must receive both real values. This shows that masking affects the logged
        // text and not the variables that are sent.
        const RecordedRequest &req = server.requests().first();
        QCOMPARE(req.variables().value("password").toString(), secret);
        QCOMPARE(req.variables()["nested"].toObject()["list"].toArray()[0].toObject()["password"].toString(),
                 "outra-" + secret);

        // These lines have to be present, otherwise the loop below would also pass on an empty
        // log. The visible username shows that masking is limited and does not blank out the
        // variables as a whole.
        QVERIFY(log.contains(QStringLiteral("🔵 Variables: ")));
        QVERIFY(log.contains(QStringLiteral("🔵 Request Body: ")));
        QVERIFY(log.contains(QStringLiteral("\"username\":\"ana\"")));
        for (const QString &line : log.lines()) {
            QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    void logsTheCallInOrder()
    {
        FakeBackend server;
        server.graphqlData(QStringLiteral("x"), 1);
        QNetworkAccessManager nam;
        GraphQLService svc(server.baseUrl() + QStringLiteral("/graphql"), nam);
        th::LogCapture log;
        th::await(svc.query(QStringLiteral("query { x }")));
        const QStringList lines = log.lines();
        // Each entry is only the start of a line, so "Response Body: " matches whatever body
        // follows it.
        const QStringList expectedStarts{
            "🔵 GraphQL Request to: " + server.baseUrl() + "/graphql", "🔵 Query (formatted):", "query { x }",
            "🔵 Variables: null", "🔵 Request Body: {\"query\":\"query { x }\"}", "🔵 Response Status: 200",
            "🔵 Response Body: ", "✅ GraphQL Success - Data: {\"x\":1}"};
        // Index of the next expected start. It moves only on a match, so other lines may come in
        // between, but a line logged too early is not counted and the index then ends short of the
        // full list.
        int at = 0;
        for (const QString &line : lines) {
            if (at < expectedStarts.size() && line.startsWith(expectedStarts.at(at))) {
                ++at;
            }
        }
        QVERIFY2(at == expectedStarts.size(), qPrintable(lines.join('\n')));
    }

    // The state container goes while a request is on its way: the request ends at once as a
    // failure, so whoever awaits it resumes and unwinds instead of waiting for ever.
    void containerTeardownEndsPendingRequests()
    {
        FakeBackend server;
        ScriptedResponse lenta = ScriptedResponse::graphqlData(QStringLiteral("x"), 1);
        // Ten seconds, so that the scripted answer cannot arrive first and end the call in the
        // normal way.
        lenta.delayMs = 10'000;
        server.onGraphQL(QStringLiteral("x"), lenta);
        // Held by pointer so that the test can destroy the environment, and the container with it,
        // at a chosen moment. The svc reference must not be used after that.
        auto env = std::make_unique<TestEnv>(server.baseUrl());
        GraphQLService &svc = env->container().graphQL();
        bool terminou = false;
        QString erro;
        // The captures live in this lambda object and not in the coroutine's own frame. It needs
        // to stay a named local, because the coroutine still uses them when it resumes during the
        // teardown.
        auto pedir = [&]() -> QCoro::Task<> {
            try {
                co_await svc.query(QStringLiteral("query { x }"));
            } catch (const std::exception &e) {
                erro = errorText(e);
            }
            // Reached on success and on failure alike, so it only says that the coroutine ran to
            // its end. The text in erro tells which of the two it was.
            terminou = true;
        };
        // Not awaited, since that would block until the call ends. A QCoro task starts running at
        // once, goes on to its first suspension and then returns here, and it carries on even
        // though the returned task is dropped.
        pedir();
        // Makes sure the request has reached the server before the teardown. Otherwise the test
        // might only cover a call that was never sent.
        QVERIFY(server.waitForRequests(1));
        QVERIFY(!terminou);
        env.reset();
        // Nothing runs the event loop between the reset and this check, so the waiting coroutine
        // has to be resumed and finished inside the teardown itself.
        QVERIFY(terminou);
        QVERIFY2(erro.startsWith(QStringLiteral("GraphQLException: Network Error: ")),
                 qPrintable(erro));
    }
};

// Provides a main() with an event loop but no GUI, which is enough for network traffic. The
// generated moc code is included after it because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(GraphQLServiceTest)
#include "graphql_service.moc"
