/*
 * Drives each operation through the real client stack over HTTP and checks what comes out at both
 * ends: the value decoded from a scripted answer, and the request the fake server recorded. The
 * calls() table ties the tests together, since its keys double as the row names of requests_data()
 * and as the "call" column of the two failure tables. A test builds a fresh Clients, scripts the
 * answer for a field, runs the operation and then compares. Scripting has to come before the call,
 * because the operation is awaited to its end. Failures are compared as text through
 * failureText(), which turns an exception into a string.
 */
#include "core/services/graphql_service.h"
#include "data/repositories/apontamento_api_service.h"
#include "data/repositories/graphql_apontamento_repository.h"
#include "support/await.h"
#include "support/fake_backend.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>
#include <functional>

// The production repository and the API service against a scripted loopback server: the exact
// request of every operation (document, variables and their order, or no "variables" at all),
// how each answer is read, and each failure rule (absent, wrapped with a prefix, passed through).
class ApontamentoRepositoryTest : public QObject {
    Q_OBJECT

    struct Clients {
        // Declaration order matters here. graphQL's initializer reads server.baseUrl() and binds
        // nam, and repo and api both take graphQL, so each member must come after those it uses.
        // Destruction runs in reverse, so the clients go before the network manager and the
        // server.
        FakeBackend server;
        QNetworkAccessManager nam;
        GraphQLService graphQL{server.baseUrl() + QStringLiteral("/graphql"), nam};
        GraphQLApontamentoRepository repo{graphQL};
        ApontamentoApiService api{graphQL};
    };

    using Call = std::function<void(Clients &)>;

    // The operations by row name; each checks the value it read from the scripted answer.
    static const QMap<QString, Call> &calls()
    {
        // Built once, on first use, and shared by all rows. The lambdas capture nothing; each
        // receives its Clients as an argument, so no server state leaks from one row to the next.
        static const QMap<QString, Call> c{
            {"buscarApontamentosAtivos(7)",
             [](Clients &k) {
                 // A failing QCOMPARE returns from this lambda, not from the test function that
                 // called it, so callers that go on afterwards must check for the failure
                 // themselves. first() also needs a non-empty list, so the scripted array must
                 // hold at least one record.
                 QCOMPARE(th::await(k.repo.buscarApontamentosAtivos(7)).first().idApProd, 501);
             }},
            {"buscarApontamentosAtivos()",
             [](Clients &k) {
                 // std::nullopt means no filter by operator. The row of the same name expects the
                 // request to carry no variables at all, rather than a null codOperador.
                 QCOMPARE(th::await(k.repo.buscarApontamentosAtivos(std::nullopt)).size(), 1);
             }},
            {"listarOPsDisponiveis(30)",
             [](Clients &k) {
                 // The call gives just the department; the limit of 50 that the row expects in the
                 // variables is not passed here.
                 QCOMPARE(th::await(k.repo.listarOPsDisponiveis(30)).first().codOp, 26001);
             }},
            {"listarOPsDisponiveis()",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.listarOPsDisponiveis(std::nullopt)).size(), 1);
             }},
            {"buscarOPsFilhas",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.buscarOPsFilhas(26001)).first().codOpPai, 26001);
             }},
            {"buscarOperadorPorCracha",
             [](Clients &k) {
                 // The result is an optional, dereferenced without a check, so this entry suits
                 // answers that do hold an operator. Absent results are compared with std::nullopt
                 // in the badge tests instead.
                 QCOMPARE(th::await(k.repo.buscarOperadorPorCracha("CR10001"))->codOperador, 1);
             }},
            {"buscarApontamentosPorOP",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.buscarApontamentosPorOP(26001)).size(), 1);
             }},
            {"buscarRefugosPorOP",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.buscarRefugosPorOP(26001)).first().defeito.codDefeito,
                          3);
             }},
            {"listarMaquinas(30)",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.listarMaquinas(30)).first().codMaq, 302);
             }},
            {"listarMaquinas()",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.listarMaquinas(std::nullopt)).size(), 1);
             }},
            {"listarMaquinasPorProdutoOP",
             [](Clients &k) {
                 // The department comes first in the argument list, while the expected variables
                 // put codOp before codDepto. Both are plain integers, so swapped arguments would
                 // compile and show up in the variables check alone.
                 QCOMPARE(th::await(k.repo.listarMaquinasPorProdutoOP(30, 26001)).size(), 1);
             }},
            {"listarDepartamentos",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.listarDepartamentos()).first().descDepto, "Corte");
             }},
            {"listarDefeitos",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.listarDefeitos()).first().codDefeito, 3);
             }},
            {"listarMotivosParada",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.listarMotivosParada()).first().tipo, "P");
             }},
            {"listarOperadores",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.listarOperadores()).first().nomeOperador, "João");
             }},
            {"buscarProgressoOP",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.buscarProgressoOP(26001)).qtdeRefugo, 5);
             }},
            {"getFluxoCiclo (repository)",
             [](Clients &k) {
                 QCOMPARE(th::await(k.repo.getFluxoCiclo(26001))->departamentos.size(), 1);
             }},
            {"iniciarApontamento",
             [](Clients &k) {
                 // Arguments run department, machine, order, operator, user name. The values 30,
                 // 302, 26001 and 1 all differ, so an exchange of two of them changes the recorded
                 // input object.
                 QCOMPARE(th::await(k.repo.iniciarApontamento(30, 302, 26001, 1, "João")).idApProd,
                          501);
             }},
            {"registrarProducaoParcial",
             [](Clients &k) {
                 // 10 is the amount sent, while 130 is the total in the scripted answer. Expecting
                 // 130 proves that the result is read from the server's record and is not the
                 // amount just registered.
                 const auto a = th::await(k.repo.registrarProducaoParcial(501, 10, "João"));
                 QCOMPARE(a.qtProduzida, 130);
                 QCOMPARE(a.codMaq, 302);
                 QCOMPARE(a.dtIniProd, "2026-03-02");
             }},
            {"registrarRefugo with comment",
             [](Clients &k) {
                 // Arguments run defect, machine, order, comment, apontamento, quantity, user.
                 // That differs from the order in the expected input, which starts with idApProd
                 // 501 and has the comment next to last.
                 QCOMPARE(th::await(k.repo.registrarRefugo(3, 302, 26001, QString("borda"), 501, 2,
                                                           "João"))
                              .qtDefeito,
                          2);
             }},
            {"registrarRefugo without comment",
             [](Clients &k) {
                 // Without a comment the "comentario" member must be missing from the input, not
                 // sent as null or as empty text; the row's expected variables fix this.
                 QCOMPARE(
                     th::await(k.repo.registrarRefugo(3, 302, 26001, std::nullopt, 501, 2, "João"))
                         .qtDefeito,
                     2);
             }},
            {"registrarParada",
             [](Clients &k) {
                 // There is no value to compare. On success this entry checks that the await ends
                 // without an exception, and the request comparison in requests() does the rest.
                 th::await(k.repo.registrarParada(30, 302, 26001, 1, 4, 501, "João"));
             }},
            {"finalizarApontamento",
             [](Clients &k) {
                 // The end date comes from the override in the scripted answer, and codOperador
                 // from the base record of apontamento(), so both a changed and an unchanged
                 // member are read back.
                 const auto a = th::await(k.repo.finalizarApontamento(501, 140, "João"));
                 QCOMPARE(a.dtFimProd, "2026-03-02");
                 QCOMPARE(a.codOperador, 1);
             }},
            {"getFluxoCiclo",
             [](Clients &k) { QCOMPARE(th::await(k.api.getFluxoCiclo(26001))->codCiclo, 2); }},
            {"getProgressoDepartamentos",
             [](Clients &k) {
                 QCOMPARE(th::await(k.api.getProgressoDepartamentos(26001)).first().qtdeMaxima,
                          600);
             }},
            {"getHorasDesdeInspecao",
             [](Clients &k) { QCOMPARE(th::await(k.api.getHorasDesdeInspecao(26001)), 5.5); }},
            {"getIntervaloInspecao",
             [](Clients &k) {
                 QCOMPARE(th::await(k.api.getIntervaloInspecao())->cotasIntervalo, 4);
             }},
        };
        return c;
    }

    // Makes documents comparable whatever their layout: each run of spaces, tabs or line breaks
    // becomes one space, and the ends are trimmed. "query {\n  a\n}" becomes "query { a }", but
    // "{a}" stays different from "{ a }", so expected documents must keep the spaces around
    // braces.
    static QString normalized(const QString &doc)
    {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        // replace() changes the string in place, hence the copy of the const argument.
        return QString(doc).replace(space, QStringLiteral(" ")).trimmed();
    }

    // The "variables" member exactly as sent (member order included), or "" when absent.
    static QByteArray variablesText(const RecordedRequest &r)
    {
        // The raw bytes are searched because QJsonObject sorts its keys, so parsing the body would
        // lose the order in which the members were sent. The marker fits compact JSON, with no
        // space around the colon and with "variables" after another member.
        const QByteArray marker = ",\"variables\":";
        const qsizetype at = r.body.indexOf(marker);
        // Takes all that follows the marker except the last byte, the brace that closes the body;
        // "variables" must therefore be the last member. For {"query":"q","variables":{"codOp":1}}
        // the body has 37 bytes, the marker starts at 12 and is 13 long, so 37 - 12 - 13 - 1 = 11
        // bytes are taken from 25: {"codOp":1}.
        return at < 0 ? QByteArray()
                      : r.body.mid(at + marker.size(), r.body.size() - at - marker.size() - 1);
    }

    // Builds the record of an apontamento still in progress, with null end date and time. Callers
    // pass just the members that differ.
    static QJsonObject apontamento(const QJsonObject &extra = {})
    {
        QJsonObject o{{"idApProd", 501},
                      {"codOp", 26001},
                      {"codMaq", 302},
                      {"codDepto", 30},
                      {"codOperador", 1},
                      {"qtProduzida", 120},
                      {"qtRefugo", 0},
                      {"dtIniProd", "2026-03-02"},
                      {"hrIniProd", "08:05:00"},
                      {"dtFimProd", QJsonValue::Null},
                      {"hrFimProd", QJsonValue::Null},
                      {"status", "A"}};
        // insert() replaces the value of a key that already exists, so {"qtProduzida", 130} turns
        // the default 120 into 130 and leaves the other members as they were.
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            o.insert(it.key(), it.value());
        }
        return o;
    }

    // Runs the call and gives the text of the failure it raised. A call that succeeds gives "no
    // failure", which matches no expected text, so a missing exception fails the comparison
    // instead of passing unnoticed. Exceptions of other types are not caught here and leave the
    // function.
    static QString failureText(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const OrvantoError &e) {
            return e.text();
        }
        return QStringLiteral("no failure");
    }

private Q_SLOTS:
    // Qt Test runs this first and then calls requests() once for each row. A row's name is also
    // its key in calls(), so the two must be spelled alike; a name without an entry would yield an
    // empty std::function, which throws when called.
    void requests_data()
    {
        // Rows stream their values in this column order and with these exact types. That is why
        // answers are wrapped in QJsonValue and variables in QByteArray, while bare literals are
        // stored as QString.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QByteArray>("variables"); // empty: no "variables" member

        // Field list shared by the three queries that return whole apontamentos. The mutations
        // spell out their own lists, because they ask for the fields in another order or for fewer
        // of them.
        const QString ap =
            "idApProd codOp codMaq codDepto codOperador qtProduzida qtRefugo dtIniProd "
            "hrIniProd dtFimProd hrFimProd status";
        // Holds far fewer members than the documents ask for, so the rows that use it also require
        // that descricao, operador and the quantities may be missing from an answer. codOpPai is
        // there for buscarOPsFilhas, which reads it back.
        const QJsonObject op{{"codOp", 26001}, {"status", "P"}, {"codOpPai", 26001}};
        const QJsonObject maquina{{"codMaq", 302}, {"descMaq", "CL-01"}, {"codDepto", 30}};
        // Leaves out idRefugo, comentario and the recording data, which the documents request;
        // reading must accept a record without them.
        const QJsonObject refugo{
            {"codOp", 26001}, {"codMaq", 302}, {"codDefeito", 3}, {"qtDefeito", 2}};
        // The department entry lacks deptoObrigatorio, deptoLiberacao and deptoFechaSubop although
        // the document requests them, so their absence must not make the reading fail.
        const QJsonObject ciclo{
            {"codCiclo", 2},
            {"descCiclo", "Moldagem"},
            {"departamentos",
             QJsonArray{QJsonObject{
                 {"fkDepto", 20}, {"fkCiclo", 2}, {"deptoOrdem", 1}, {"descDepto", "Moldagem"}}}}};
        // Used for the repository and the API service alike: both entry points must send the same
        // document for the same order.
        const QString cicloDoc =
            "query FluxoCiclo($codOp: Int!) { fluxoCiclo(codOp: $codOp) { codCiclo descCiclo "
            "departamentos { fkDepto fkCiclo deptoOrdem deptoObrigatorio deptoLiberacao "
            "deptoFechaSubop descDepto } } }";

        QTest::newRow("buscarApontamentosAtivos(7)")
            << "apontamentosAtivos" << QJsonValue(QJsonArray{apontamento()})
            << "query ApontamentosAtivos($codOperador: Int) { apontamentosAtivos(codOperador: $codOperador) { "
                   + ap + " } }"
            << QByteArray(R"({"codOperador":7})");
        // Same document as the row above, still declaring $codOperador. The variable is nullable
        // (Int, not Int!), so a request that leaves it out is valid GraphQL.
        QTest::newRow("buscarApontamentosAtivos()")
            << "apontamentosAtivos" << QJsonValue(QJsonArray{apontamento()})
            << "query ApontamentosAtivos($codOperador: Int) { apontamentosAtivos(codOperador: $codOperador) { "
                   + ap + " } }"
            << QByteArray();
        const QString opsDoc =
            "query ($codDepto: Int, $limit: Int) { opsDisponiveis(codDepto: $codDepto, limit: $limit) "
            "{ codOp descricao operador status qtdeProduzir qtdeProduzida percentualConcluido dataPrevista } }";
        QTest::newRow("listarOPsDisponiveis(30)")
            << "opsDisponiveis" << QJsonValue(QJsonArray{op}) << opsDoc
            << QByteArray(R"({"codDepto":30,"limit":50})");
        // Without a department, codDepto is dropped from the variables while the limit stays, so
        // the object is {"limit":50} and the "variables" member is still sent.
        QTest::newRow("listarOPsDisponiveis()") << "opsDisponiveis" << QJsonValue(QJsonArray{op})
                                                << opsDoc << QByteArray(R"({"limit":50})");
        QTest::newRow("buscarOPsFilhas")
            << "buscarOPsFilhas" << QJsonValue(QJsonArray{op})
            << "query ($codOpPai: Int!) { buscarOPsFilhas(codOpPai: $codOpPai) { codOp operador status qtdeProduzir codOpPai } }"
            << QByteArray(R"({"codOpPai":26001})");
        QTest::newRow("buscarOperadorPorCracha")
            << "buscarOperadorPorCracha"
            << QJsonValue(QJsonObject{{"codOperador", 1}, {"nomeOperador", "João"}})
            << "query BuscarOperadorPorCracha($codCracha: String!) { buscarOperadorPorCracha(codCracha: $codCracha) "
               "{ codOperador nomeOperador codCracha ativo } }"
            << QByteArray(R"({"codCracha":"CR10001"})");
        QTest::newRow("buscarApontamentosPorOP")
            << "apontamentosPorOP" << QJsonValue(QJsonArray{apontamento()})
            << "query ($codOp: Int!) { apontamentosPorOP(codOp: $codOp) { " + ap + " } }"
            << QByteArray(R"({"codOp":26001})");
        // Each element pairs a refugo with its defeito as two nested objects. The check in calls()
        // reads codDefeito from the defeito side.
        QTest::newRow("buscarRefugosPorOP")
            << "refugosPorOP"
            << QJsonValue(QJsonArray{QJsonObject{
                   {"refugo", refugo},
                   {"defeito", QJsonObject{{"codDefeito", 3}, {"descDefeito", "Rasgo"}}}}})
            << "query ($codOp: Int!) { refugosPorOP(codOp: $codOp) { refugo { idRefugo codOp codMaq codDefeito "
               "qtDefeito comentario status dthGravacao usrGravacao } defeito { codDefeito descDefeito ativo } } }"
            << QByteArray(R"({"codOp":26001})");
        // The active filter is written into the document as a constant, so it never shows up in
        // the variables, and the unfiltered call needs none.
        const QString maquinasDoc =
            "query ($codDepto: Int) { maquinas(codDepto: $codDepto, apenasAtivas: true) "
            "{ codMaq descMaq codDepto } }";
        QTest::newRow("listarMaquinas(30)") << "maquinas" << QJsonValue(QJsonArray{maquina})
                                            << maquinasDoc << QByteArray(R"({"codDepto":30})");
        QTest::newRow("listarMaquinas()")
            << "maquinas" << QJsonValue(QJsonArray{maquina}) << maquinasDoc << QByteArray();
        QTest::newRow("listarMaquinasPorProdutoOP")
            << "maquinasPorProdutoOP" << QJsonValue(QJsonArray{maquina})
            << "query ($codOp: Int!, $codDepto: Int!) { maquinasPorProdutoOP(codOp: $codOp, codDepto: $codDepto) "
               "{ codMaq descMaq codDepto } }"
            << QByteArray(R"({"codOp":26001,"codDepto":30})");
        QTest::newRow("listarDepartamentos")
            << "departamentos"
            << QJsonValue(QJsonArray{QJsonObject{{"codDepto", 30}, {"descDepto", "Corte"}}})
            << "query { departamentos(apenasAtivos: true) { codDepto descDepto } }" << QByteArray();
        QTest::newRow("listarDefeitos")
            << "defeitos"
            << QJsonValue(QJsonArray{QJsonObject{{"codDefeito", 3}, {"descDefeito", "Rasgo"}}})
            << "query { defeitos(apenasAtivos: true) { codDefeito descDefeito ativo } }"
            << QByteArray();
        // Unlike the lists of departments, defects and operators, this document has no
        // apenasAtivos filter.
        QTest::newRow("listarMotivosParada")
            << "motivosParada"
            << QJsonValue(QJsonArray{
                   QJsonObject{{"codMotivo", 4}, {"descMotivo", "Troca"}, {"tipo", "P"}}})
            << "query { motivosParada { codMotivo descMotivo tipo } }" << QByteArray();
        QTest::newRow("listarOperadores")
            << "operadores"
            << QJsonValue(QJsonArray{QJsonObject{{"codOperador", 1}, {"nomeOperador", "João"}}})
            << "query { operadores(apenasAtivos: true) { codOperador nomeOperador codCracha ativo } }"
            << QByteArray();
        // The figures agree with one another: 600 to produce less 240 produced leaves 360, and 240
        // / 600 is 40 percent. The answer omits apontamentosAtivos, which the document requests,
        // so a missing list of active sessions must be accepted.
        QTest::newRow("buscarProgressoOP")
            << "progressoOP"
            << QJsonValue(QJsonObject{{"codOp", 26001},
                                      {"qtdeProduzir", 600},
                                      {"qtdeProduzida", 240},
                                      {"qtdeRestante", 360},
                                      {"percentualConcluido", 40},
                                      {"status", "P"},
                                      {"qtdeRefugo", 5}})
            << "query ($codOp: Int!) { progressoOP(codOp: $codOp) { codOp qtdeProduzir qtdeProduzida qtdeRestante "
               "percentualConcluido status qtdeRefugo apontamentosAtivos { idApProd nomeOperador nomeMaquina "
               "qtProduzidaNestaSessao inicioSessao } } }"
            << QByteArray(R"({"codOp":26001})");
        QTest::newRow("getFluxoCiclo (repository)")
            << "fluxoCiclo" << QJsonValue(ciclo) << cicloDoc << QByteArray(R"({"codOp":26001})");
        QTest::newRow("iniciarApontamento")
            << "iniciarApontamento" << QJsonValue(apontamento())
            << "mutation ($input: IniciarApontamentoInput!) { iniciarApontamento(input: $input) { idApProd codOp "
               "codMaq codDepto codOperador dtIniProd hrIniProd status } }"
            << QByteArray(
                   R"({"input":{"codOp":26001,"codMaq":302,"codDepto":30,"codOperador":1,"usrGravacao":"João"}})");
        // The input carries qtRefugo 0 even though the call passes no such value. Updates name the
        // user in usrAlteracao, where the creating mutations use usrGravacao.
        QTest::newRow("registrarProducaoParcial")
            << "registrarProducaoParcial" << QJsonValue(apontamento({{"qtProduzida", 130}}))
            << "mutation ($input: RegistrarProducaoInput!) { registrarProducaoParcial(input: $input) { idApProd codOp "
               "qtProduzida status codMaq codDepto codOperador qtRefugo dtIniProd hrIniProd dtFimProd hrFimProd } }"
            << QByteArray(
                   R"({"input":{"idApProd":501,"qtProduzida":10,"qtRefugo":0,"usrAlteracao":"João"}})");
        const QString refugoDoc =
            "mutation ($input: RegistrarRefugoInput!) { registrarRefugo(input: $input) { idRefugo "
            "codOp codMaq codDefeito qtDefeito comentario status dthGravacao usrGravacao } }";
        QTest::newRow("registrarRefugo with comment")
            << "registrarRefugo" << QJsonValue(refugo) << refugoDoc
            << QByteArray(
                   R"({"input":{"idApProd":501,"codOp":26001,"codMaq":302,"codDefeito":3,"qtDefeito":2,"comentario":"borda","usrGravacao":"João"}})");
        QTest::newRow("registrarRefugo without comment")
            << "registrarRefugo" << QJsonValue(refugo) << refugoDoc
            << QByteArray(
                   R"({"input":{"idApProd":501,"codOp":26001,"codMaq":302,"codDefeito":3,"qtDefeito":2,"usrGravacao":"João"}})");
        // The GraphQL field is iniciarParada although the method is registrarParada, and the
        // reason goes out as codigoMotivo. A null answer would break an operation that reads its
        // result, so this row also shows that the result is ignored.
        QTest::newRow("registrarParada")
            << "iniciarParada" << QJsonValue(QJsonValue::Null) // answer not read
            << "mutation ($input: IniciarParadaInput!) { iniciarParada(input: $input) { idParada codigoMotivo } }"
            << QByteArray(
                   R"({"input":{"idApProd":501,"codOp":26001,"codMaq":302,"codDepto":30,"codOperador":1,"codigoMotivo":4,"usrGravacao":"João"}})");
        // Unlike the partial registration, the input has no qtRefugo. The overrides give the base
        // record its final quantity and its end date and time.
        QTest::newRow("finalizarApontamento")
            << "finalizarApontamento"
            << QJsonValue(apontamento(
                   {{"qtProduzida", 140}, {"dtFimProd", "2026-03-02"}, {"hrFimProd", "16:00:00"}}))
            << "mutation ($input: FinalizarApontamentoInput!) { finalizarApontamento(input: $input) { idApProd codOp "
               "qtProduzida dtFimProd hrFimProd status codMaq codDepto codOperador qtRefugo dtIniProd hrIniProd } }"
            << QByteArray(R"({"input":{"idApProd":501,"qtProduzida":140,"usrAlteracao":"João"}})");
        QTest::newRow("getFluxoCiclo")
            << "fluxoCiclo" << QJsonValue(ciclo) << cicloDoc << QByteArray(R"({"codOp":26001})");
        QTest::newRow("getProgressoDepartamentos")
            << "progressoDepartamentos"
            << QJsonValue(QJsonArray{QJsonObject{{"codDepto", 20},
                                                 {"descDepto", "Moldagem"},
                                                 {"ordem", 1},
                                                 {"qtdeProduzida", 0},
                                                 {"qtdeMaxima", 600},
                                                 {"podeApontar", true},
                                                 {"isFinal", false}}})
            << "query ProgressoDepartamentos($codOp: Int!) { progressoDepartamentos(codOp: $codOp) { codDepto "
               "descDepto ordem qtdeProduzida qtdeMaxima podeApontar isFinal } }"
            << QByteArray(R"({"codOp":26001})");
        // The answer is a bare number under the field name, not an object, so the query has no
        // selection of fields.
        QTest::newRow("getHorasDesdeInspecao")
            << "horasDesdeInspecao" << QJsonValue(5.5)
            << "query HorasDesdeInspecao($codOp: Int!) { horasDesdeInspecao(codOp: $codOp) }"
            << QByteArray(R"({"codOp":26001})");
        // intIdconf is needed even though the check reads just cotasIntervalo:
        // apiServicePrefixes_data() shows that an answer without it is refused.
        QTest::newRow("getIntervaloInspecao")
            << "configInspecao" << QJsonValue(QJsonObject{{"intIdconf", 1}, {"cotasIntervalo", 4}})
            << "query ConfigInspecao { configInspecao { intIdconf cotasIntervalo } }"
            << QByteArray();
    }

    void requests()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, answer);
        QFETCH(QString, document);
        QFETCH(QByteArray, variables);

        // A new server for each row, so the request count below starts from nothing.
        Clients k;
        k.server.graphqlData(field, answer);
        // Looks up the operation by the name of the current row. The row names are plain ASCII, so
        // reading the tag as Latin-1 loses nothing.
        calls().value(QString::fromLatin1(QTest::currentDataTag()))(k);
        // A failed comparison inside the operation has returned from the lambda alone. Stopping
        // here keeps the first failure as the reported one and avoids comparing requests after a
        // wrong result.
        if (QTest::currentTestFailed()) {
            return;
        }
        // Exactly one request: an operation that repeats itself or asks for something extra fails
        // here. It also guards the first() below against an empty list.
        QCOMPARE(k.server.requests().size(), 1);
        const RecordedRequest &r = k.server.requests().first();
        QCOMPARE(normalized(r.document()), document);
        // Checked apart from the text, so that an absent member is confirmed by the recorded
        // request itself and not just by the marker search finding nothing.
        QCOMPARE(r.hasVariables(), !variables.isEmpty());
        QCOMPARE(variablesText(r), variables);
    }

    // The rows cover each level at which a lookup can go wrong: a valid "not found", an error
    // reported by GraphQL, an HTTP status, a lost connection, and a record that lacks a needed
    // member.
    void badgeLookupAnswersAbsentOnAnyFailure_data()
    {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::newRow("null result")
            << ScriptedResponse::graphqlData("buscarOperadorPorCracha", QJsonValue::Null);
        QTest::newRow("GraphQL error")
            << ScriptedResponse::graphqlErrors(QJsonArray{QJsonObject{{"message", "boom"}}});
        QTest::newRow("HTTP 500") << ScriptedResponse::json(QJsonObject{}, 500);
        QTest::newRow("connection dropped") << ScriptedResponse::dropped();
        // The operator exists, but its null name makes the record unreadable. The result is still
        // absent, not an operator with an empty name.
        QTest::newRow("operator without name") << ScriptedResponse::graphqlData(
            "buscarOperadorPorCracha",
            QJsonObject{{"codOperador", 1}, {"nomeOperador", QJsonValue::Null}});
    }

    void badgeLookupAnswersAbsentOnAnyFailure()
    {
        QFETCH(ScriptedResponse, response);
        Clients k;
        k.server.onGraphQL("buscarOperadorPorCracha", response);
        // The caller gets the same std::nullopt for "not found" and for a failure, and no
        // exception. Code that must tell the two apart uses consultarOperadorPorCracha().
        QCOMPARE(th::await(k.repo.buscarOperadorPorCracha("CR1")), std::nullopt);
    }

    void badgeLookupWhileServerUnreachable()
    {
        // Sets up its own clients instead of using Clients, whose service points at a running
        // server. The order is again manager, service, repository, since each one refers to the
        // one before.
        QNetworkAccessManager nam;
        GraphQLService graphQL(unreachableBaseUrl() + QStringLiteral("/graphql"), nam);
        GraphQLApontamentoRepository repo(graphQL);
        QCOMPARE(th::await(repo.buscarOperadorPorCracha("CR10001")), std::nullopt);
        // The strict lookup tells the failure from a "not found".
        QVERIFY(failureText([&] {
                    // Just the beginning is compared, because the rest of the text describes the
                    // network error and can differ between systems.
                    th::await(repo.consultarOperadorPorCracha("CR10001"));
                }).startsWith("GraphQLException: Network Error: "));
    }

    // The null answer gives an absent operator without an exception. The error scripted afterwards
    // for the same field must reach the caller, where the lenient lookup would have returned
    // std::nullopt.
    void strictBadgeLookup()
    {
        Clients k;
        k.server.graphqlData("buscarOperadorPorCracha", QJsonValue::Null, 1);
        QCOMPARE(th::await(k.repo.consultarOperadorPorCracha("X")), std::nullopt);
        k.server.onGraphQL("buscarOperadorPorCracha", ScriptedResponse::graphqlErrors(QJsonArray{
                                                          QJsonObject{{"message", "boom"}}}));
        QCOMPARE(failureText([&] { th::await(k.repo.consultarOperadorPorCracha("X")); }),
                 "GraphQLException: GraphQL Error - boom");
    }

    // Everything but the badge lookup and the API service passes failures through unchanged.
    void failuresPassThrough_data()
    {
        // "call" is a key of calls() and "field" is the GraphQL field the server answers for. They
        // are separate columns because they can differ, as with listarDepartamentos and
        // departamentos.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("field");
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<QString>("text");

        const auto boom =
            ScriptedResponse::graphqlErrors(QJsonArray{QJsonObject{{"message", "OP finalizada"}}});
        QTest::newRow("GraphQL error on a write")
            << "iniciarApontamento"
            << "iniciarApontamento" << boom << "GraphQLException: GraphQL Error - OP finalizada";
        // The answer body is an empty object, so the text can come from nothing but the status
        // code.
        QTest::newRow("HTTP error on a read")
            << "buscarProgressoOP"
            << "progressoOP" << ScriptedResponse::json(QJsonObject{}, 503)
            << "GraphQLException: HTTP Error: 503";
        // A null list is an error here, not an empty list. The expected text is built with
        // JsonReadError itself, so the row fixes the member and the kind of value expected without
        // repeating the wording of the message.
        QTest::newRow("null list")
            << "listarDepartamentos"
            << "departamentos" << ScriptedResponse::graphqlData("departamentos", QJsonValue::Null)
            << JsonReadError("departamentos", "uma lista").text();
        QTest::newRow("null required object")
            << "buscarProgressoOP"
            << "progressoOP" << ScriptedResponse::graphqlData("progressoOP", QJsonValue::Null)
            << JsonReadError("progressoOP", "um objeto").text();
        // The record holds codOp alone. The expected error names codMaq although idApProd is
        // missing too, so it also fixes which absence is reported.
        QTest::newRow("record without a required member")
            << "buscarApontamentosPorOP"
            << "apontamentosPorOP"
            << ScriptedResponse::graphqlData("apontamentosPorOP",
                                             QJsonArray{QJsonObject{{"codOp", 1}}})
            << JsonReadError("codMaq", "um inteiro").text();
        // registrarParada ignores its answer on success, but a refusal by the server must still
        // come out as an exception; otherwise the caller would take the stop as recorded.
        QTest::newRow("stop refused")
            << "registrarParada"
            << "iniciarParada" << boom << "GraphQLException: GraphQL Error - OP finalizada";
    }

    void failuresPassThrough()
    {
        QFETCH(QString, call);
        QFETCH(QString, field);
        QFETCH(ScriptedResponse, response);
        QFETCH(QString, text);
        Clients k;
        k.server.onGraphQL(field, response);
        // The exception leaves the lambda before its own QCOMPARE is reached, so the success
        // checks in calls() do not get in the way. If the operation did succeed, the text would be
        // "no failure" and the row would fail.
        QCOMPARE(failureText([&] { calls().value(call)(k); }), text);
    }

    // A null answer is not a failure for these operations, but each has its own neutral value: an
    // absent cycle, an empty list, 0.0 hours or an absent configuration.
    void apiServiceNullAnswers()
    {
        Clients k;
        k.server.graphqlData("fluxoCiclo", QJsonValue::Null);
        k.server.graphqlData("progressoDepartamentos", QJsonValue::Null);
        k.server.graphqlData("horasDesdeInspecao", QJsonValue::Null, 1);
        k.server.graphqlData("configInspecao", QJsonValue::Null);
        QCOMPARE(th::await(k.api.getFluxoCiclo(26020)), std::nullopt);
        // The null cycle is read a second time through the repository, which must report it as
        // absent just as the API service does.
        QCOMPARE(th::await(k.repo.getFluxoCiclo(26020)), std::nullopt);
        // Null becomes an empty list here, whereas the repository's listarDepartamentos raises a
        // JsonReadError for a null list.
        QVERIFY(th::await(k.api.getProgressoDepartamentos(26020)).isEmpty());
        QCOMPARE(th::await(k.api.getHorasDesdeInspecao(26020)), 0.0);
        // The same field now answers with the integer 3, which must be read as 3.0: whole numbers
        // count as valid hours, and the earlier null result must not be kept.
        k.server.graphqlData("horasDesdeInspecao", 3);
        QCOMPARE(th::await(k.api.getHorasDesdeInspecao(26020)), 3.0);
        QCOMPARE(th::await(k.api.getIntervaloInspecao()), std::nullopt);
    }

    // The API service wraps every failure, of any kind, with its own prefix.
    void apiServicePrefixes_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("field");
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<QString>("text");

        // Shared by the two fluxo rows, so that a difference between them can come from nothing
        // but the path of the call.
        const auto boom =
            ScriptedResponse::graphqlErrors(QJsonArray{QJsonObject{{"message", "boom"}}});
        QTest::newRow("fluxo")
            << "getFluxoCiclo"
            << "fluxoCiclo" << boom
            << "Exception: Erro ao buscar fluxo do ciclo: GraphQLException: GraphQL Error - boom";
        // The text is identical to the direct call's, with the prefix once. The repository must
        // therefore neither add a prefix of its own nor strip the one from the API service.
        QTest::newRow("fluxo through the repository")
            << "getFluxoCiclo (repository)"
            << "fluxoCiclo" << boom
            << "Exception: Erro ao buscar fluxo do ciclo: GraphQLException: GraphQL Error - boom";
        QTest::newRow("progresso")
            << "getProgressoDepartamentos"
            << "progressoDepartamentos" << ScriptedResponse::json(QJsonObject{}, 500)
            << "Exception: Erro ao buscar progresso dos departamentos: GraphQLException: HTTP Error: 500";
        // Text in place of a number is a reading error, unlike null, which gives 0.0. No
        // "GraphQLException: " stands between the prefix and the message, because the request
        // itself succeeded.
        QTest::newRow("horas, unreadable")
            << "getHorasDesdeInspecao"
            << "horasDesdeInspecao" << ScriptedResponse::graphqlData("horasDesdeInspecao", "muitas")
            << "Exception: Erro ao calcular horas desde inspeção: "
                   + JsonReadError("horasDesdeInspecao", "um número").text();
        // cotasIntervalo is present, yet the missing intIdconf makes the whole answer fail. A
        // partly filled configuration is not returned.
        QTest::newRow("config, unreadable")
            << "getIntervaloInspecao"
            << "configInspecao"
            << ScriptedResponse::graphqlData("configInspecao", QJsonObject{{"cotasIntervalo", 4}})
            << "Exception: Erro ao buscar configuração de inspeção: "
                   + JsonReadError("intIdconf", "um inteiro").text();
    }

    void apiServicePrefixes()
    {
        QFETCH(QString, call);
        QFETCH(QString, field);
        QFETCH(ScriptedResponse, response);
        QFETCH(QString, text);
        Clients k;
        k.server.onGraphQL(field, response);
        // Uses the same operations as the success rows, so what is tested here is the very call
        // whose request was checked in requests().
        QCOMPARE(failureText([&] { calls().value(call)(k); }), text);
    }
};

// Runs the tests with a QCoreApplication, which supplies the event handling that the network
// classes need without a display. The class with Q_OBJECT is declared in this source file, so the
// generated .moc has to be included after it.
QTEST_GUILESS_MAIN(ApontamentoRepositoryTest)
#include "apontamento_repository.moc"
