/*
 * Runs the batch lookup client against a scripted HTTP server and checks the bytes it sends and
 * the records or error text it gives back. The request tests go through buscarOpsEmLote with a
 * real QNetworkAccessManager. The agreement test leaves the network out and hands the same bytes
 * to fromBody and to viaDocument; dump and readingOf turn either outcome into text, so records and
 * failures compare alike. A _data slot fills the table that its namesake runs over, once per row.
 * The test class has no fields, so nothing carries over from one test to the next.
 */
#include "core/services/excel_op_service.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTimer>

// The batch OP lookup: the request that reaches the server, the answer it reads, and each way
// the lookup fails.
namespace {

ExcelOpBatchRequest twoItems()
{
    return ExcelOpBatchRequest{{{QStringLiteral("50001"), 1, QStringLiteral("10011")},
                                {QStringLiteral("Nº \"7\"\\"), 2, QStringLiteral("Ç-1")}}};
}

// An empty result means the task finished without throwing. Callers test the text against a fixed
// prefix, so a lookup that succeeds by mistake fails the test instead of passing unseen.
QString failureOf(QCoro::Task<ExcelOpBatchResponse> &&task)
{
    try {
        th::await(std::move(task));
    } catch (const std::exception &e) {
        return errorText(e);
    }
    return {};
}

// Every decoded field in one text, for comparing two readings of an answer.
QString dump(const ExcelOpBatchResponse &r)
{
    // Absent prints as a bare dash and text is quoted, so a missing status (-) stays apart from
    // one whose text is a dash ('-'). The branch is picked at compile time because QString::number
    // does not take a QString.
    auto opt = [](const auto &v) {
        if (!v) {
            return QStringLiteral("-");
        }
        if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, QString>) {
            return QStringLiteral("'%1'").arg(*v);
        } else {
            return QString::number(*v);
        }
    };
    QStringList out;
    for (const ExcelOpResponseItem &i : r.resultados) {
        // A record reads as pedido, linha, material, the five optionals, then one digit for both
        // flags: encontrado counts 2 and temSubproduto 1. Pedido 1, linha 1, material A with only
        // encontrado set gives 1|1|A|-|-|-|-|-|2.
        QString line = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                           .arg(i.pedido)
                           .arg(i.linha)
                           .arg(i.material, opt(i.codOp), opt(i.codOpSubproduto), opt(i.status),
                                opt(i.statusSubproduto), opt(i.dataEntrega))
                           .arg(int(i.encontrado) * 2 + int(i.temSubproduto));
        if (i.subOps) {
            line += QStringLiteral("|subOps");
            for (const SubOpData &s : *i.subOps) {
                line += QStringLiteral(" %1:%2").arg(s.codOp).arg(opt(s.status));
            }
        }
        out << line;
    }
    return out.join(u'\n');
}

// The answer read through a JSON document and the general member readers.
ExcelOpBatchResponse viaDocument(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw AppException(QStringLiteral("resposta não é um objeto JSON"));
    }
    return ExcelOpBatchResponse::fromJson(doc.object());
}

QString readingOf(const std::function<ExcelOpBatchResponse()> &read)
{
    try {
        return dump(read());
    } catch (const std::exception &e) {
        return errorText(e);
    }
}

} // namespace

class ExcelOpServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendsOneRequestAndReadsTheAnswer()
    {
        FakeBackend server;
        server.on("POST", "/api/excel-op/buscar-lote",
                  ScriptedResponse::json(th::fixture("planilha/buscar_lote.json")));
        QNetworkAccessManager nam;
        ExcelOpService service(nam, server.baseUrl());
        const ExcelOpBatchResponse r = th::await(service.buscarOpsEmLote(twoItems()));

        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &sent = server.requests().first();
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
        const QByteArray body =
            "{\"itens\":[{\"pedido\":\"50001\",\"linha\":1,\"material\":\"10011\"},"
            "{\"pedido\":\"Nº \\\"7\\\"\\\\\",\"linha\":2,\"material\":\"Ç-1\"}]}";
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.json().value("itens").toArray().at(1).toObject().value("pedido").toString(),
                 QStringLiteral("Nº \"7\"\\"));

        QCOMPARE(r.resultados.size(), 3);
        const ExcelOpResponseItem &a = r.resultados.at(0);
        QCOMPARE(a.codOp, std::optional<qint64>(26001));
        QCOMPARE(a.status, std::optional<QString>("P"));
        QCOMPARE(a.subOps->size(), 2);
        QCOMPARE(a.subOps->at(1).codOp, 26003);
        QVERIFY(!a.subOps->at(1).status);
        QCOMPARE(a.dataEntrega, std::optional<QString>("2026-03-14"));
        QVERIFY(a.temSubproduto && a.encontrado);
        const ExcelOpResponseItem &b = r.resultados.at(1);
        // The optionals themselves are tested, not their values: a codOp of 0 or an empty date
        // would count as present and fail here.
        QVERIFY(!b.codOp && !b.subOps && !b.dataEntrega && !b.encontrado && !b.temSubproduto);
        QCOMPARE(r.resultados.at(2).codOp, std::optional<qint64>(26044));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // A fragment to look for, not the whole message: failures() checks the common prefix on
        // its own, so the rows about members give just the tail.
        QTest::addColumn<QString>("text");
        QTest::newRow("server error") << QByteArray("{\"erro\":\"x\"}") << 500
                                      << "Exception: Erro ao buscar OPs em lote: 500";
        QTest::newRow("created is not ok") << QByteArray("{\"resultados\":[]}") << 201
                                           << "Exception: Erro ao buscar OPs em lote: 201";
        QTest::newRow("not JSON")
            << QByteArray("<html>") << 200
            << "Exception: Erro ao buscar OPs em lote: Exception: resposta não é um objeto JSON";
        QTest::newRow("no resultados")
            << QByteArray("{}") << 200
            << "Exception: Erro ao buscar OPs em lote: JsonReadError: o campo \"resultados\"";
        QTest::newRow("codOp as text")
            << QByteArray("{\"resultados\":[{\"pedido\":\"1\",\"linha\":1,\"material\":\"A\","
                          "\"codOp\":\"26001\"}]}")
            << 200 << "o campo \"codOp\" está ausente ou não é um número inteiro";
        QTest::newRow("required member null")
            << QByteArray("{\"resultados\":[{\"pedido\":null,\"linha\":1,\"material\":\"A\"}]}")
            << 200 << "o campo \"pedido\"";
        QTest::newRow("sub-OP without codOp")
            << QByteArray("{\"resultados\":[{\"pedido\":\"1\",\"linha\":1,\"material\":\"A\","
                          "\"subOps\":[{\"status\":\"A\"}]}]}")
            << 200 << "o campo \"codOp\"";
    }
    void failures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, text);
        FakeBackend server;
        server.on("POST", "/api/excel-op/buscar-lote",
                  ScriptedResponse::text(body, status, "application/json"));
        QNetworkAccessManager nam;
        ExcelOpService service(nam, server.baseUrl());
        const QString failure = failureOf(service.buscarOpsEmLote(twoItems()));
        QVERIFY2(failure.startsWith(QStringLiteral("Exception: Erro ao buscar OPs em lote: ")),
                 qPrintable(failure));
        QVERIFY2(failure.contains(text), qPrintable(failure));
    }

    // The answer is read straight from its bytes; it must read every body as a JSON document
    // read through the member readers does: the same records, or the same failure.
    void answerReadingAgreesWithTheDocumentReading_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Left without its closing brace: rows append further members and close the object
        // themselves.
        const QByteArray item = "{\"pedido\":\"1\",\"linha\":1,\"material\":\"A\"";
        QTest::newRow("fixture") << th::fixtureBytes("planilha/buscar_lote.json");
        QTest::newRow("escapes") << QByteArray(
            "{\"resultados\":[{\"pedido\":\"N\\u00ba \\\"7\\\"\\\\\\/ \\ud83d\\ude00 "
            "ç\\t\",\"linha\":2,"
            "\"material\":\"Ç-1\",\"status\":\"\\u0041\",\"dataEntrega\":\"2026-03-14\"}]}");
        // The skipped x holds the string "]", which must not be taken for the end of its list.
        QTest::newRow("unknown members and spacing") << QByteArray(
            " {\"x\":[1,{\"b\":null},\"]\"] , \"resultados\" : [ {\"extra\":{\"a\":[[],{}]},"
            "\"pedido\":\"1\",\n\"linha\":1,\"material\":\"A\",\"encontrado\":true,"
            "\"temSubproduto\":false,\"subOps\":[{\"codOp\":5,\"z\":[1]},{\"codOp\":6,"
            "\"status\":\"F\"}]} ] ,\"fim\":false}\r\n");
        QTest::newRow("whole numbers in other forms") << QByteArray(
            "{\"resultados\":[" + item + ",\"codOp\":26001.0,\"codOpSubproduto\":2.6e4}," +
            "{\"pedido\":\"2\",\"linha\":1E0,\"material\":\"B\",\"codOp\":-0}]}");
        // resultados, codOp and subOps each occur twice with different values, so both readings
        // have to settle on the same occurrence.
        QTest::newRow("nulls and repeated members")
            << QByteArray("{\"resultados\":[],\"resultados\":[" + item +
                          ",\"status\":null,\"subOps\":null,\"dataEntrega\":null,\"codOp\":1,"
                          "\"codOp\":2,\"subOps\":[{\"codOp\":3}]}]}");
        QTest::newRow("empty") << QByteArray("{\"resultados\":[]}");
        QTest::newRow("control characters in a kept text") << QByteArray(
            "{\"resultados\":[" + item + ",\"status\":\"a\x01\tb\"}],\t\"x\":\"\x1f\"}");
        QTest::newRow("escaped member names")
            << QByteArray("{\"resultados\":[" + item +
                          ",\"x\\ud800\":[1],\"pedid\\u006f\":\"2\",\"st\\u0061tus\":\"F\"}]}");
        // failures
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("nothing") << QByteArray("");
        QTest::newRow("after the object") << QByteArray("{\"resultados\":[]} x");
        QTest::newRow("unterminated") << QByteArray("{\"resultados\":[{\"pedido\":\"1");
        QTest::newRow("raw control character") << QByteArray("{\"resultados\":[],\"a\":\"\x01\"}");
        QTest::newRow("leading zero") << QByteArray("{\"resultados\":[],\"a\":01}");
        // Skipping a member still means checking its syntax: nul is no JSON literal, so the
        // document parser refuses the body although x is not a member the records use.
        QTest::newRow("bad literal in a skipped member")
            << QByteArray("{\"x\":[nul],\"resultados\":[]}");
        QTest::newRow("mismatched brackets in a skipped member")
            << QByteArray("{\"resultados\":[" + item + ",\"x\":{\"a\":1]}]}");
        QTest::newRow("member inside a skipped list")
            << QByteArray("{\"resultados\":[],\"x\":[\"a\":1}]}");
        // The document reading parses the whole body before it looks at a member, so it reports
        // the bad syntax at x, not the null pedido. A direct reading that stopped at the first
        // member error would disagree.
        QTest::newRow("member error, then bad JSON")
            << QByteArray("{\"resultados\":[{\"pedido\":null}],x}");
        QTest::newRow("resultados not a list") << QByteArray("{\"resultados\":{}}");
        QTest::newRow("result not an object") << QByteArray("{\"resultados\":[1]}");
        QTest::newRow("linha as text") << QByteArray(
            "{\"resultados\":[{\"pedido\":\"1\",\"linha\":\"1\",\"material\":\"A\"}]}");
        // 3000000000 lies above the 32-bit signed maximum of 2147483647.
        QTest::newRow("linha too large") << QByteArray(
            "{\"resultados\":[{\"pedido\":\"1\",\"linha\":3000000000,\"material\":\"A\"}]}");
        QTest::newRow("codOp fraction")
            << QByteArray("{\"resultados\":[" + item + ",\"codOp\":1.5}]}");
        // This is 2^53 + 1, which a double cannot hold: it rounds to 9007199254740992. A reading
        // that goes through double and one that keeps integers could part here.
        QTest::newRow("codOp past 2^53")
            << QByteArray("{\"resultados\":[" + item + ",\"codOp\":9007199254740993}]}");
        QTest::newRow("subOps not a list")
            << QByteArray("{\"resultados\":[" + item + ",\"subOps\":{}}]}");
        QTest::newRow("sub-OP not an object")
            << QByteArray("{\"resultados\":[" + item + ",\"subOps\":[1]}]}");
        QTest::newRow("sub-OP status number") << QByteArray(
            "{\"resultados\":[" + item + ",\"subOps\":[{\"codOp\":1,\"status\":2}]}]}");
        QTest::newRow("flag as text")
            << QByteArray("{\"resultados\":[" + item + ",\"encontrado\":\"sim\"}]}");
        // A complete record comes before the bad one, so a reading that gave back the records read
        // so far would show up against one that throws.
        QTest::newRow("second result fails")
            << QByteArray("{\"resultados\":[" + item + "},{\"pedido\":\"2\"}]}");
    }
    void answerReadingAgreesWithTheDocumentReading()
    {
        QFETCH(QByteArray, body);
        const QString expected = readingOf([&] { return viaDocument(body); });
        const QString direct = readingOf([&] { return ExcelOpBatchResponse::fromBody(body); });
        // When the body is no JSON object, the direct reading may add detail after the shared
        // text, so only the prefix has to match. The choice is made on expected: if only the
        // direct reading fails this way, the exact comparison below catches it.
        if (expected.startsWith(QStringLiteral("Exception: resposta não é um objeto JSON"))) {
            QVERIFY2(direct.startsWith(expected), qPrintable(direct));
        } else {
            QCOMPARE(direct, expected);
        }
    }

    void noServerAndAbandonedRequests()
    {
        QNetworkAccessManager nam;
        ExcelOpService offline(nam, unreachableBaseUrl());
        QVERIFY(failureOf(offline.buscarOpsEmLote(twoItems()))
                    .startsWith("Exception: Erro ao buscar OPs em lote: "));

        FakeBackend server;
        ScriptedResponse slow = ScriptedResponse::json(th::fixture("planilha/buscar_lote.json"));
        slow.delayMs = 3000;
        server.on("POST", "/api/excel-op/buscar-lote", slow);
        ExcelOpService service(nam, server.baseUrl());
        auto owner = std::make_unique<QObject>();
        // Fires only once th::await runs the event loop, so the owner is still alive when its
        // pointer is passed below. Destroying it after 100 ms, with the answer held back for 3
        // seconds, is what ends the request, and the call must then throw RequestCancelledError.
        QTimer::singleShot(100, [&] { owner.reset(); });
        QVERIFY_THROWS_EXCEPTION(RequestCancelledError,
                                 th::await(service.buscarOpsEmLote(twoItems(), owner.get())));
    }
};

QTEST_GUILESS_MAIN(ExcelOpServiceTest)
#include "excel_op_service.moc"
