/*
 * Drives GraphQLInspecaoRepository through a GraphQLService and a QNetworkAccessManager, with
 * FakeBackend answering in place of the server. The tests build their own Clients, script the
 * answer under the operation's name, and only then await the repository call. The success tests
 * then look at both ends: the value returned and the first request the server recorded. A request
 * is compared in two parts, the document with its whitespace evened out and the variables as raw
 * bytes. The failure test looks only at the exception that comes out of the await.
 */
#include "core/services/graphql_service.h"
#include "data/repositories/graphql_inspecao_repository.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/widget_helpers.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>

// The inspection repository against a scripted loopback server: the three requests exactly,
// how the answers are read, the diagnostic lines, and failures passed through unchanged.
class InspecaoRepositoryTest : public QObject {
    Q_OBJECT

    struct Clients {
        // Declaration order matters: graphQL is built from server.baseUrl() and nam, and repo from
        // graphQL. Destruction runs the other way, so the repository goes first and the server
        // last.
        FakeBackend server;
        QNetworkAccessManager nam;
        GraphQLService graphQL{server.baseUrl() + QStringLiteral("/graphql"), nam};
        GraphQLInspecaoRepository repo{graphQL};
    };

    // Turns each run of whitespace into one space, so indentation and line breaks in the document
    // don't count. Spaces between tokens still do: "a{b" and "a { b" stay different.
    static QString normalized(const QString &doc)
    {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        return QString(doc).replace(space, QStringLiteral(" ")).trimmed();
    }

    // Cuts the variables out of the body as bytes instead of parsing them, so member order and
    // number format are compared too. This relies on "variables" being the body's last member: for
    // a body ending in ,"variables":{"codOp":26012}} the final -1 drops the outer brace and leaves
    // {"codOp":26012}. Without the marker the result is empty and the comparison fails.
    static QByteArray variablesText(const RecordedRequest &r)
    {
        const QByteArray marker = ",\"variables\":";
        const qsizetype at = r.body.indexOf(marker);
        return at < 0 ? QByteArray()
                      : r.body.mid(at + marker.size(), r.body.size() - at - marker.size() - 1);
    }

    // Shared by the mutation and the list query, which must ask for the same fields in the same
    // order. Kept single-spaced because it is compared with normalized() text.
    static const QString &inspecaoSelection()
    {
        static const QString s =
            "inspecao { idApInsp codOp codDepto qtInspecionada comprimento largura espessura "
            "comprimentoOperador larguraOperador espessuraOperador obsInsp origem status dthGravacao "
            "usrGravacao usrNomeGravacao } cotas { idInspCotas fkApInspecao tipoCota descricao "
            "controlada cotaMedida cotaConferida dthGravacao usrGravacao }";
        return s;
    }

    // Deliberately partial: members such as origem or comprimento are left out, and reading must
    // still succeed.
    static QJsonObject inspecaoAnswer()
    {
        return QJsonObject{
            {"inspecao",
             QJsonObject{{"idApInsp", 88}, {"codOp", 26012}, {"codDepto", 20}, {"status", "R"}}},
            {"cotas", QJsonArray{QJsonObject{{"fkApInspecao", 88}, {"cotaMedida", 10}}}}};
    }

private Q_SLOTS:
    void registrarInspecaoTecnica()
    {
        Clients k;
        k.server.graphqlData("registrarInspecaoTecnica", inspecaoAnswer());
        RegistrarInspecaoTecnicaInput input;
        input.codOp = 26012;
        input.codDepto = 20;
        input.qtInspecionada = 10;
        input.comprimento = 120;
        input.espessuraOperador = QStringLiteral("N");
        th::LogCapture log;
        const InspecaoTecnicaCompleta r = th::await(k.repo.registrarInspecaoTecnica(input));
        QCOMPARE(r.inspecao.idApInsp, 88);
        QCOMPARE(r.inspecao.status, QStringLiteral("R"));
        QCOMPARE(r.cotas.first().cotaMedida, 10.0);

        // Unset measures such as largura are left out altogether, while usrNomeGravacao is sent as
        // null and cotas as an empty list. The test never sets origem or usrGravacao, yet both
        // must be sent with these values.
        const QByteArray inputJson =
            R"({"codOp":26012,"codDepto":20,"qtInspecionada":10,"comprimento":120,"espessuraOperador":"N",)"
            R"("origem":"T","usrGravacao":"SISTEMA","usrNomeGravacao":null,"cotas":[]})";
        const RecordedRequest &req = k.server.requests().first();
        QCOMPARE(
            normalized(req.document()),
            "mutation ($input: RegistrarInspecaoTecnicaInput!) { registrarInspecaoTecnica(input: $input) { "
                + inspecaoSelection() + " } }");
        QCOMPARE(variablesText(req), "{\"input\":" + inputJson + "}");
        QVERIFY(
            log.contains("📋 [INSPECAO_REPO] Input JSON completo: " + QString::fromUtf8(inputJson)));
    }

    void buscarInspecoesPorOP()
    {
        Clients k;
        // The second entry has no "cotas" member at all, which must read as an empty list.
        QJsonObject semCotas = inspecaoAnswer();
        semCotas.remove("cotas");
        k.server.graphqlData("buscarInspecoesPorOP", QJsonArray{inspecaoAnswer(), semCotas});
        const auto list = th::await(k.repo.buscarInspecoesPorOP(26012));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).cotas.size(), 1);
        QVERIFY(list.at(1).cotas.isEmpty());
        const RecordedRequest &req = k.server.requests().first();
        QCOMPARE(normalized(req.document()),
                 "query ($codOp: Int!) { buscarInspecoesPorOP(codOp: $codOp) { "
                     + inspecaoSelection() + " } }");
        QCOMPARE(variablesText(req), QByteArray(R"({"codOp":26012})"));
    }

    void buscarProdutoPorOP()
    {
        Clients k;
        // The code arrives as the string "0042": the returned product holds the integer 42, while
        // the log line keeps the text as received.
        k.server.graphqlData(
            "buscarProdutoPorOP",
            QJsonObject{{"codigo", "0042"}, {"produto", "Bojo"}, {"prodImagem", QJsonValue::Null}},
            1);
        th::LogCapture log;
        const auto produto = th::await(k.repo.buscarProdutoPorOP(26012));
        QVERIFY(produto);
        QCOMPARE(produto->codigo, 42);
        const RecordedRequest &req = k.server.requests().first();
        QCOMPARE(
            normalized(req.document()),
            "query ($codOp: Int!) { buscarProdutoPorOP(codOp: $codOp) { codigo produto prodImagem "
            "tempoCiclo tempoCura cotaControlada altura largura espessura molde qtdProdMolde "
            "tempInferior tempSuperior tipoMaterial tipoMaterialDesc ciclo cicloDesc cor corDesc "
            "tipoSubproduto tipoSubprodutoDesc deposito componentes { produtoComp descricaoProduto "
            "quantidade perdaPercentual unidadeMedida siglaUnidade observacao } } }");
        QCOMPARE(variablesText(req), QByteArray(R"({"codOp":26012})"));
        const QStringList expected{"🔍 [INSPECAO_REPO] Buscando produto por OP: 26012",
                                   "📦 [INSPECAO_REPO] Resposta do GraphQL:",
                                   "  - Produto encontrado: true",
                                   "  - codigo: 0042",
                                   "  - produto: Bojo",
                                   "  - prodImagem: null"};
        // Checks presence only, so neither the order of the lines nor extra ones matter.
        for (const QString &line : expected) {
            QVERIFY2(log.lines().contains(line), qPrintable(line));
        }

        // A null answer is "no product", not an error.
        log.clear();
        k.server.graphqlData("buscarProdutoPorOP", QJsonValue::Null);
        QVERIFY(!th::await(k.repo.buscarProdutoPorOP(1)));
        QVERIFY(log.lines().contains("  - Produto encontrado: false"));
        // Depends on the clear() above, since the first answer logged a codigo line.
        QVERIFY(!log.contains("  - codigo: "));
    }

    void failuresPassThrough()
    {
        Clients k;
        k.server.onGraphQL("buscarProdutoPorOP", ScriptedResponse::graphqlErrors(
                                                     QJsonArray{QJsonObject{{"message", "boom"}}}));
        // codOp is valid and codDepto is null, so the error has to name codDepto.
        k.server.graphqlData(
            "buscarInspecoesPorOP",
            QJsonArray{QJsonObject{
                {"inspecao", QJsonObject{{"codOp", 1}, {"codDepto", QJsonValue::Null}}}}});
        try {
            th::await(k.repo.buscarProdutoPorOP(1));
            // Reached only if the await returned normally; QFAIL then ends the test as failed.
            QFAIL("no failure");
        } catch (const GraphQLException &e) {
            QCOMPARE(e.text(), "GraphQLException: GraphQL Error - boom");
        }
        try {
            th::await(k.repo.buscarInspecoesPorOP(1));
            QFAIL("no failure");
        } catch (const JsonReadError &e) {
            QCOMPARE(e.member(), "codDepto");
        }
    }
};

QTEST_GUILESS_MAIN(InspecaoRepositoryTest)
#include "inspecao_repository.moc"
