#include "core/services/excel_op_service.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"

#include <QNetworkAccessManager>
#include <QTest>

// The batch OP lookup: the request that reaches the server, the answer it reads, and each way
// the lookup fails.
namespace {

ExcelOpBatchRequest twoItems()
{
    return ExcelOpBatchRequest{{{QStringLiteral("50001"), 1, QStringLiteral("10011")},
                                {QStringLiteral("Nº \"7\"\\"), 2, QStringLiteral("Ç-1")}}};
}

QString failureOf(QCoro::Task<ExcelOpBatchResponse> &&task)
{
    try {
        th::await(std::move(task));
    } catch (const std::exception &e) {
        return errorText(e);
    }
    return {};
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
        QVERIFY(!b.codOp && !b.subOps && !b.dataEntrega && !b.encontrado && !b.temSubproduto);
        QCOMPARE(r.resultados.at(2).codOp, std::optional<qint64>(26044));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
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
        QTimer::singleShot(100, [&] { owner.reset(); });
        QVERIFY_THROWS_EXCEPTION(RequestCancelledError,
                                 th::await(service.buscarOpsEmLote(twoItems(), owner.get())));
    }
};

QTEST_GUILESS_MAIN(ExcelOpServiceTest)
#include "excel_op_service.moc"
