/*
 * Drives ProdutoModeloRemoteDataSource over real HTTP against a scripted FakeBackend and compares
 * what the client returns, throws, logs and sends. Results of different types are reduced to short
 * strings by small helpers, so one table of cases can pair a scripted answer with an operation and
 * its expected outcome. The other tests look at the recorded requests: encoded paths, query items,
 * JSON bodies and content type. The last two cover the log lines of the unit list and the watched
 * providers reached through a TestEnv container. Each test builds its own server and client, so
 * scripts and request counts do not carry over between tests.
 */
#include "data/datasources/produto_modelo_remote_data_source.h"
#include "core/helper/errors.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>
#include <functional>

using namespace produtomodelo;

// The product-model client against a scripted server: the status rule of every operation, what
// reaches the server (paths, query, exact bodies), the time limit, and the data sources on top.
class ProdutoModeloRemoteDataSourceTest : public QObject {
    Q_OBJECT

    using Ds = ProdutoModeloRemoteDataSource;
    // Runs one operation and answers a short account of its result, or "erro: " + the failure.
    using Call = std::function<QCoro::Task<QString>(Ds &)>;

    // Clients here are built with baseUrl + "/api", so the "/produto-modelo" part must come from
    // the client itself. A script registered under R is reached only if the client adds it.
    static const QString R; // the resource root as the server sees it

    // Walks down the fixture: record name, then "samples", then index i. Qt's JSON lookups yield
    // an undefined value for a missing key or an index out of range, and toObject() turns that
    // into {}. A misspelled record name therefore gives an empty object here, and shows up only
    // later as a strange body or result.
    static QJsonObject sample(const char *record, int i = 0)
    {
        return th::fixture(QStringLiteral("produto_modelo/records.json"))
            .toObject()
            .value(QLatin1String(record))
            .toObject()
            .value("samples")
            .toArray()
            .at(i)
            .toObject();
    }

    // Reports presence only, not content: the status table asks whether a record was found, so a
    // record with wrong field values still reads "registro".
    template<typename T> static QString some(const std::optional<T> &v)
    {
        return v ? QStringLiteral("registro") : QStringLiteral("nenhum");
    }
    // The size is part of the text, so an empty list ("lista:0") stays distinct from a failure,
    // which run() reports as "erro: ...".
    template<typename T> static QString count(const QList<T> &v)
    {
        return QStringLiteral("lista:%1").arg(v.size());
    }
    static QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
    // The key a write answered, or "sem chave".
    static QString key(const std::optional<QString> &k)
    {
        return k.value_or(QStringLiteral("sem chave"));
    }
    // Tests the optional and not the number, so a key of 0 would read "0" and not "sem chave".
    static QString key(const std::optional<int> &k)
    {
        return k ? QString::number(*k) : QStringLiteral("sem chave");
    }

    // The call is made inside the try, so a failure thrown while the task is created is reported
    // like one thrown while it is awaited. The await finishes before run() returns, which lets
    // callers pass a temporary lambda: the closure outlives its coroutine. Exceptions not derived
    // from std::exception pass through and are not turned into text.
    static QString run(Ds &ds, const Call &call)
    {
        try {
            return th::await(call(ds));
        } catch (const std::exception &e) {
            return QStringLiteral("erro: ") + errorText(e);
        }
    }

    // One row of the status table: the answer to script (method, path, status, body), the
    // operation that should trigger it, and the account run() must give. The name serves only to
    // identify the row in a failure message.
    struct Case {
        const char *name;
        const char *method;
        QString path; // decoded, below the resource root
        int status;
        QByteArray body;
        Call call;
        // Compared in full, except for values starting with "erro: FormatException", where only
        // that beginning has to match.
        QString expected;
    };

    // A complete BOM line for writes where the server's answer is under test and the content of
    // the line is not.
    static ProdProdutoBom linha() { return ProdProdutoBom::fromJson(sample("ProdProdutoBom")); }

    // Builds the bodies from the fixtures first, then the operations, then the rows that combine
    // them. The lambdas capture nothing and the bodies are copied into the rows, so the returned
    // list does not depend on locals of this function.
    static QList<Case> cases()
    {
        const QByteArray produto = QJsonDocument(sample("Produto")).toJson();
        const QByteArray produtos = "[" + produto + "]";
        const QByteArray bom = "[" + QJsonDocument(sample("ProdProdutoBom")).toJson() + "]";
        // The same BOM line with "quantidade" as the JSON number 2.5 instead of a text. It proves
        // that a field of the wrong type makes the whole list fail rather than being converted or
        // skipped.
        QJsonObject bomNumero = sample("ProdProdutoBom");
        bomNumero.insert("quantidade", 2.5);
        const QByteArray bomRuim = "[" + QJsonDocument(bomNumero).toJson() + "]";
        const QByteArray complemento = QJsonDocument(sample("ProdItemComplemento")).toJson();
        const QByteArray completo = QJsonDocument(sample("ProdutoCompleto")).toJson();
        const QByteArray unidades = R"([{"codigo":1,"sigla":"UN","descricao":"Unidade"}])";
        // Key sent as text. Other rows send it as a number, null or not at all, to show which
        // forms still count as a key.
        const QByteArray chave = R"({"codigo":"5"})";
        const Call getProduto = [](Ds &ds) -> QCoro::Task<QString> {
            co_return some(co_await ds.getProdutoByCodigo("10010"));
        };
        const Call search = [](Ds &ds) -> QCoro::Task<QString> {
            co_return count(co_await ds.searchProdutos("bo", 20));
        };
        const Call getCompleto = [](Ds &ds) -> QCoro::Task<QString> {
            co_return some(co_await ds.getProdutoCompleto("10010"));
        };
        const Call getBom = [](Ds &ds) -> QCoro::Task<QString> {
            co_return count(co_await ds.getBomByProduto("10010"));
        };
        const Call createBom = [](Ds &ds) -> QCoro::Task<QString> {
            co_return flag(co_await ds.createBomItem(linha()));
        };
        // The two codes given here form the path /bom/10010/20010, parent first and component
        // second. They are passed apart from the line, so the address does not have to match the
        // codes inside the body.
        const Call updateBom = [](Ds &ds) -> QCoro::Task<QString> {
            co_return flag(co_await ds.updateBomItem("10010", "20010", linha()));
        };
        const Call deleteBom = [](Ds &ds) -> QCoro::Task<QString> {
            co_return flag(co_await ds.deleteBomItem("10010", "20010"));
        };
        const Call getUnidades = [](Ds &ds) -> QCoro::Task<QString> {
            co_return count(co_await ds.getAllUnidadeMedida());
        };
        const Call getComplemento = [](Ds &ds) -> QCoro::Task<QString> {
            co_return some(co_await ds.getComplementoByProduto("10010"));
        };
        const Call saveComplemento = [](Ds &ds) -> QCoro::Task<QString> {
            co_return key(co_await ds.createOrUpdateComplemento(
                ProdItemComplemento::fromJson(sample("ProdItemComplemento"))));
        };
        const Call getTipos = [](Ds &ds) -> QCoro::Task<QString> {
            co_return count(co_await ds.getAllTipoSubproduto());
        };
        const Call createTipo = [](Ds &ds) -> QCoro::Task<QString> {
            const TipoSubproduto tipo{
                9, "Bojo Duplo"}; // named: GCC 12 mishandles a braced temporary here
            co_return key(co_await ds.createTipoSubproduto(tipo));
        };
        const Call getMolde = [](Ds &ds) -> QCoro::Task<QString> {
            co_return some(co_await ds.getMoldeByProduto("10010"));
        };
        const Call saveMolde = [](Ds &ds) -> QCoro::Task<QString> {
            co_return key(
                co_await ds.createOrUpdateMolde(ProdMolde::fromJson(sample("ProdMolde"))));
        };
        const Call getTempos = [](Ds &ds) -> QCoro::Task<QString> {
            co_return count(co_await ds.getTempoProducaoByProduto("10010"));
        };
        const Call createTempo = [](Ds &ds) -> QCoro::Task<QString> {
            co_return key(
                co_await ds.createTempoProducao(201, "10010", QStringLiteral("00:01:30")));
        };
        const Call deleteTempo = [](Ds &ds) -> QCoro::Task<QString> {
            co_return flag(co_await ds.deleteTempoProducao("3"));
        };
        const Call getQualidade = [](Ds &ds) -> QCoro::Task<QString> {
            co_return some(co_await ds.getQualidadeByProduto("10010"));
        };
        // No controlled dimension is given: the row is about the key in the answer. The body with
        // a value is checked in exactBodies.
        const Call saveQualidade = [](Ds &ds) -> QCoro::Task<QString> {
            co_return key(co_await ds.createOrUpdateQualidade(std::nullopt, "10010"));
        };
        const Call getExpedicao = [](Ds &ds) -> QCoro::Task<QString> {
            co_return some(co_await ds.getExpedicaoByProduto("10010"));
        };
        const Call saveExpedicao = [](Ds &ds) -> QCoro::Task<QString> {
            co_return key(co_await ds.createOrUpdateExpedicao(
                ProdExpedicao::fromJson(sample("ProdExpedicao"))));
        };
        const Call getFichas = [](Ds &ds) -> QCoro::Task<QString> {
            co_return count(co_await ds.getFichasByProduto("10010"));
        };
        const Call createFicha = [](Ds &ds) -> QCoro::Task<QString> {
            co_return key(
                co_await ds.createFicha(ProdFichaProduto::fromJson(sample("ProdFichaProduto"))));
        };
        const Call updateFicha = [](Ds &ds) -> QCoro::Task<QString> {
            co_return flag(co_await ds.updateFicha(
                "1", ProdFichaProduto::fromJson(sample("ProdFichaProduto"))));
        };
        const Call deleteFicha = [](Ds &ds) -> QCoro::Task<QString> {
            co_return flag(co_await ds.deleteFicha("1"));
        };
        const Call lookup = [](Ds &ds) -> QCoro::Task<QString> {
            co_return count(co_await ds.getAllCiclos());
        };

        // Failure text when the top level of the answer is not a list; "resposta" is the name the
        // client gives to the answer as a whole. The search and the unit list fail this way on {},
        // while the BOM list reads the same {} as empty.
        const QString notAList = QStringLiteral(
            "erro: JsonReadError: o campo \"resposta\" está ausente ou não é uma lista");
        // Row order carries no meaning, because scripts and requests are cleared before each row.
        // Success is one exact status per write, not the 2xx range: /complementos takes 200 and
        // fails on 201, /tempo-producao takes 201 and fails on 200. Once the status fits, a body
        // without a usable key gives "sem chave", but a body that is not JSON, such as "Created",
        // still fails. For the type of subproduct both 9 and "9" read as 9, while 9.5 is no key.
        return {
            // Single records: absent only for 404, 204, null, {} or no "codigo"; other statuses
            // fail.
            {"produto 200", "GET", "/produto/10010", 200, produto, getProduto, "registro"},
            {"produto 404", "GET", "/produto/10010", 404, "{}", getProduto, "nenhum"},
            {"produto 204", "GET", "/produto/10010", 204, "", getProduto, "nenhum"},
            {"produto null", "GET", "/produto/10010", 200, "null", getProduto, "nenhum"},
            {"produto 500", "GET", "/produto/10010", 500, "{}", getProduto,
             "erro: Exception: Falha ao carregar produto"},
            {"completo 200", "GET", "/produto-completo/10010", 200, completo, getCompleto,
             "registro"},
            {"completo 404", "GET", "/produto-completo/10010", 404, "", getCompleto, "nenhum"},
            {"completo 500", "GET", "/produto-completo/10010", 500, "", getCompleto,
             "erro: Exception: Falha ao carregar produto completo"},
            {"complemento 200", "GET", "/complementos/10010", 200, complemento, getComplemento,
             "registro"},
            {"complemento {}", "GET", "/complementos/10010", 200, "{}", getComplemento, "nenhum"},
            {"complemento sem codigo", "GET", "/complementos/10010", 200, R"({"deposito":"ALM"})",
             getComplemento, "nenhum"},
            {"complemento 404", "GET", "/complementos/10010", 404, "{}", getComplemento, "nenhum"},
            {"complemento 500", "GET", "/complementos/10010", 500, "{}", getComplemento,
             "erro: Exception: Falha ao carregar complemento"},
            {"molde 503", "GET", "/molde/10010", 503, "", getMolde,
             "erro: Exception: Falha ao carregar molde"},
            {"qualidade 500", "GET", "/qualidade/10010", 500, "", getQualidade,
             "erro: Exception: Falha ao carregar qualidade"},
            {"expedicao 204", "GET", "/expedicao/10010", 204, "", getExpedicao, "nenhum"},
            {"expedicao 500", "GET", "/expedicao/10010", 500, "", getExpedicao,
             "erro: Exception: Falha ao carregar expedição"},
            // Lists with the 404 rule.
            {"bom 200", "GET", "/bom/10010", 200, bom, getBom, "lista:1"},
            {"bom 404", "GET", "/bom/10010", 404, "", getBom, "lista:0"},
            {"bom objeto", "GET", "/bom/10010", 200, "{}", getBom, "lista:0"},
            {"bom 500", "GET", "/bom/10010", 500, "", getBom,
             "erro: Exception: Falha ao carregar BOM"},
            {"bom quantidade numero", "GET", "/bom/10010", 200, bomRuim, getBom,
             "erro: JsonReadError: o campo \"quantidade\" está ausente ou não é um texto"},
            {"tempos 404", "GET", "/tempo-producao/10010", 404, "", getTempos, "lista:0"},
            {"tempos 500", "GET", "/tempo-producao/10010", 500, "", getTempos,
             "erro: Exception: Falha ao carregar tempos de produção"},
            {"fichas 500", "GET", "/ficha/10010", 500, "", getFichas,
             "erro: Exception: Falha ao carregar fichas técnicas"},
            // Lists without it.
            {"busca 200", "GET", "/produto/search", 200, produtos, search, "lista:1"},
            {"busca 500", "GET", "/produto/search", 500, "", search,
             "erro: Exception: Falha ao buscar produtos"},
            {"busca objeto", "GET", "/produto/search", 200, "{}", search, notAList},
            {"unidades 200", "GET", "/unidade-medida", 200, unidades, getUnidades, "lista:1"},
            {"unidades 500", "GET", "/unidade-medida", 500, "fora do ar", getUnidades,
             "erro: Exception: Falha ao carregar unidades de medida. Status: 500, Body: fora do "
             "ar"},
            {"unidades objeto", "GET", "/unidade-medida", 200, "{}", getUnidades, notAList},
            {"tipos 502", "GET", "/tipo-subproduto", 502, "bad gateway", getTipos,
             "erro: Exception: Falha ao carregar tipos de subproduto. Status: 502, Body: bad "
             "gateway"},
            {"ciclos 404", "GET", "/ciclos", 404, "[]", lookup,
             "erro: Exception: Falha ao carregar ciclos"},
            {"ciclos nao JSON", "GET", "/ciclos", 200, "<html>", lookup, "erro: FormatException"},
            // Writes that answer a key.
            {"complemento salvo", "POST", "/complementos", 200, chave, saveComplemento, "5"},
            {"complemento 201", "POST", "/complementos", 201, chave, saveComplemento,
             "erro: Exception: Falha ao salvar complemento"},
            {"tipo criado", "POST", "/tipo-subproduto", 201,
             R"({"codigo":9,"descricao":"Bojo Duplo"})", createTipo, "9"},
            {"tipo 409", "POST", "/tipo-subproduto", 409, "{}", createTipo,
             "erro: Exception: Falha ao criar tipo de subproduto"},
            {"molde 201", "POST", "/molde", 201, chave, saveMolde,
             "erro: Exception: Falha ao salvar molde"},
            {"tempo 201", "POST", "/tempo-producao", 201, chave, createTempo, "5"},
            {"tempo 200", "POST", "/tempo-producao", 200, chave, createTempo,
             "erro: Exception: Falha ao criar tempo de produção"},
            {"qualidade salva", "POST", "/qualidade", 200, chave, saveQualidade, "5"},
            {"expedicao 500", "POST", "/expedicao", 500, "", saveExpedicao,
             "erro: Exception: Falha ao salvar expedição"},
            {"ficha 200", "POST", "/ficha", 200, chave, createFicha,
             "erro: Exception: Falha ao criar ficha técnica"},
            // A stored write is a success whatever its answer says of the key.
            {"complemento chave numero", "POST", "/complementos", 200, R"({"codigo":5})",
             saveComplemento, "5"},
            {"complemento corpo vazio", "POST", "/complementos", 200, "", saveComplemento,
             "sem chave"},
            {"ficha sem chave", "POST", "/ficha", 201, R"({"ok":true})", createFicha, "sem chave"},
            {"ficha chave nula", "POST", "/ficha", 201, R"({"codigo":null})", createFicha,
             "sem chave"},
            {"tempo corpo nao JSON", "POST", "/tempo-producao", 201, "Created", createTempo,
             "erro: FormatException"},
            {"qualidade lista", "POST", "/qualidade", 200, "[]", saveQualidade, "sem chave"},
            {"tipo chave texto", "POST", "/tipo-subproduto", 201, R"({"codigo":"9"})", createTipo,
             "9"},
            {"tipo corpo vazio", "POST", "/tipo-subproduto", 201, "", createTipo, "sem chave"},
            {"tipo chave decimal", "POST", "/tipo-subproduto", 201, R"({"codigo":9.5})", createTipo,
             "sem chave"},
            // Writes that answer true or false.
            {"bom criado", "POST", "/bom", 201, "{}", createBom, "true"},
            {"bom 200", "POST", "/bom", 200, "{}", createBom, "false"},
            {"bom duplicado", "POST", "/bom", 409, "{}", createBom, "false"},
            {"bom atualizado", "PUT", "/bom/10010/20010", 200, "{}", updateBom, "true"},
            {"bom atualizar 404", "PUT", "/bom/10010/20010", 404, "{}", updateBom, "false"},
            {"bom excluido", "DELETE", "/bom/10010/20010", 200, "{}", deleteBom, "true"},
            {"bom excluir 404", "DELETE", "/bom/10010/20010", 404, "{}", deleteBom, "false"},
            {"tempo excluido", "DELETE", "/tempo-producao/3", 200, "{}", deleteTempo, "true"},
            {"tempo excluir 500", "DELETE", "/tempo-producao/3", 500, "{}", deleteTempo, "false"},
            {"ficha atualizada", "PUT", "/ficha/1", 200, "{}", updateFicha, "true"},
            {"ficha excluir 404", "DELETE", "/ficha/1", 404, "{}", deleteFicha, "false"},
        };
    }

private Q_SLOTS:
    // Runs the rows through one server and one client. A failing check returns from the slot, so
    // the rows after it are not run.
    void statusRules()
    {
        FakeBackend server;
        QNetworkAccessManager nam;
        Ds ds(nam, server.baseUrl() + "/api");
        for (const Case &c : cases()) {
            // Several rows script the same path with different statuses, for example
            // /produto/10010 with 200, 404, 204 and 500. Without these two resets an older script
            // could answer, and the count of one request below would include earlier rows.
            server.clearScripts();
            server.clearRequests();
            // The content type stays application/json even for bodies such as "<html>" or "bad
            // gateway", so a row varies only status and body.
            server.on(c.method, R + c.path,
                      ScriptedResponse::text(c.body, c.status, "application/json"));
            const QString got = run(ds, c.call);
            const QString what = QStringLiteral("%1: %2").arg(QLatin1String(c.name), got);
            // The expected value stops after the kind of failure, so details that follow it are
            // not compared and may change without breaking the row.
            if (c.expected.startsWith("erro: FormatException")) {
                QVERIFY2(got.startsWith(c.expected), qPrintable(what));
            } else {
                QVERIFY2(got == c.expected, qPrintable(what + " (esperado " + c.expected + ")"));
            }
            // Exactly one request means the operation neither retries after a failure nor asks a
            // second endpoint. It also guards the next check: first() needs a non-empty list, and
            // this macro leaves the slot if there is none.
            QVERIFY2(server.requests().size() == 1, c.name);
            QCOMPARE(server.requests().first().method, QString(c.method));
        }
    }

    // A code may hold characters with a meaning in URLs and must still arrive as a single path
    // segment. "CX/10 #2" has to travel as CX%2F10%20%232: a bare slash would split it in two, and
    // a bare # would cut off the rest as a fragment.
    void codesTravelAsOneDecodedSegment()
    {
        FakeBackend server;
        QNetworkAccessManager nam;
        Ds ds(nam, server.baseUrl() + "/api");
        // The four codes cover a slash with a space and #, a bare percent sign (10%25), a letter
        // outside ASCII (%C3%A9, its UTF-8 bytes) and a question mark (a%3Fb).
        for (const QString &code : {QStringLiteral("CX/10 #2"), QStringLiteral("10%"),
                                    QStringLiteral("é"), QStringLiteral("a?b")}) {
            server.clearRequests();
            // Scripts are registered under the decoded path, so a match already shows that the
            // server decodes the request back to the original code.
            server.on("GET", R + "/bom/" + code, ScriptedResponse::json(QJsonArray{}));
            server.on("DELETE", R + "/bom/" + code + "/" + code,
                      ScriptedResponse::json(QJsonObject{}));
            QCOMPARE(th::await(ds.getBomByProduto(code)).size(), 0);
            QVERIFY(th::await(ds.deleteBomItem(code, code)));
            QCOMPARE(server.requests().size(), 2);
            const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(code));
            // The decoded path alone would not be enough: a slash sent bare and one sent as %2F
            // look the same once decoded. The raw path tells them apart.
            QCOMPARE(server.requests().at(0).path, R + "/bom/" + code);
            QCOMPARE(server.requests().at(0).rawPath, R + "/bom/" + encoded);
            QCOMPARE(server.requests().at(1).rawPath, R + "/bom/" + encoded + "/" + encoded);
            // An unencoded "a?b" would end the path at "a" and leave "b" as the query.
            QVERIFY(server.requests().at(0).query.isEmpty());
        }

        // Values no encoding makes a segment: nothing is sent; reads find nothing, writes fail.
        server.clearRequests();
        // An empty code leaves no segment at all, and dots are not changed by percent-encoding but
        // are resolved as path steps: /bom/10010/.. would become /bom/. The loop tries the bad
        // value as the only code, as the first of two and as the second.
        for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
            QCOMPARE(th::await(ds.getBomByProduto(bad)).size(), 0);
            QVERIFY(!th::await(ds.getComplementoByProduto(bad)));
            QVERIFY(!th::await(ds.getProdutoCompleto(bad)));
            QVERIFY(!th::await(ds.deleteBomItem("10010", bad)));
            QVERIFY(!th::await(ds.updateBomItem(bad, "20010", linha())));
            QVERIFY(!th::await(ds.deleteFicha(bad)));
            QVERIFY(!th::await(ds.deleteTempoProducao(bad)));
        }
        // The calls above may return without the event loop having delivered anything. Waiting
        // gives a request sent by mistake time to reach the server before the list is checked.
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
    }

    // The search text holds the characters that a query string treats specially. A bare "+" is
    // often read as a space, and a bare "&" starts a new item.
    void searchSendsTheTextAsTyped()
    {
        FakeBackend server;
        server.on("GET", R + "/produto/search", ScriptedResponse::json(QJsonArray{}));
        QNetworkAccessManager nam;
        Ds ds(nam, server.baseUrl() + "/api");
        (void)th::await(ds.searchProdutos("10+2 & x", 20));
        const RecordedRequest &r = server.requests().last();
        // Full decoding turns percent codes back into text but leaves a literal "+" alone, so this
        // matches only if the plus sign itself survived the trip.
        QCOMPARE(r.query.queryItemValue("q", QUrl::FullyDecoded), QString("10+2 & x"));
        QCOMPARE(r.query.queryItemValue("limit"), QString("20"));
        // Just q and limit. Had the "&" gone out unencoded, " x" would have become a third item.
        QCOMPARE(r.query.queryItems().size(), 2);
        QVERIFY(!r.headers.contains("content-type"));
    }

    // Compares the bodies as exact text, so key order, explicit nulls and the choice between
    // number and text are all part of the check. Renaming, reordering or omitting a field in a
    // toJson would fail here even if the JSON stayed equivalent.
    void exactBodies()
    {
        FakeBackend server;
        const QByteArray chave = R"({"codigo":"5"})";
        for (const char *path : {"/bom", "/tempo-producao", "/ficha"}) {
            server.on("POST", R + path, ScriptedResponse::text(chave, 201, "application/json"));
        }
        // These are scripted with 200 and the group above with 201, because the client accepts
        // only the status that belongs to each write; with the other one the calls below would
        // fail.
        for (const char *path : {"/complementos", "/qualidade", "/expedicao", "/molde"}) {
            server.on("POST", R + path, ScriptedResponse::text(chave, 200, "application/json"));
        }
        server.on("POST", R + "/tipo-subproduto",
                  ScriptedResponse::text(R"({"codigo":9})", 201, "application/json"));
        server.on("PUT", R + "/ficha/1", ScriptedResponse::json(QJsonObject{}));
        QNetworkAccessManager nam;
        Ds ds(nam, server.baseUrl() + "/api");

        // Only some fields are set, so the expected body also pins the defaults: "perdaPercentual"
        // goes out as "0.00", and the fields left unset go out as null instead of being dropped.
        ProdProdutoBom novo;
        novo.produtoPai = "10010";
        novo.produtoComp = "30006";
        novo.quantidade = "0.5";
        novo.criadoEm = novo.atualizadoEm = "2026-03-02T10:00:00.000";
        novo.idUnidadeMed = 5;
        QVERIFY(th::await(ds.createBomItem(novo)));
        // A new record has no code yet, and its "codigo" is sent as an empty text, not as null.
        // The product code and the type are the only values set.
        ProdItemComplemento complemento;
        complemento.idProduto = "10010";
        complemento.tipoSubproduto = 2;
        QCOMPARE(key(th::await(ds.createOrUpdateComplemento(complemento))), QString("5"));
        // A missing time is sent as "tempo":null; the key stays in the body.
        QCOMPARE(key(th::await(ds.createTempoProducao(201, "10010", std::nullopt))), QString("5"));
        // The dimension comes first in the call and the product second, while the body lists the
        // product first. Both are texts, so swapping the arguments would compile and be caught
        // only by the body check.
        QCOMPARE(key(th::await(ds.createOrUpdateQualidade(QStringLiteral("Altura 118"), "10010"))),
                 QString("5"));
        const TipoSubproduto tipo{9, "Bojo Duplo"};
        QCOMPARE(th::await(ds.createTipoSubproduto(tipo)), std::optional<int>(9));
        ProdExpedicao expedicao;
        expedicao.idProduto = "10010";
        // The height is a number and stays unquoted in the body. The net weight is a text and
        // keeps its decimal comma: "4,8" is not normalised to "4.8".
        expedicao.altura = 10;
        expedicao.pesoLiquido = "4,8";
        QCOMPARE(key(th::await(ds.createOrUpdateExpedicao(expedicao))), QString("5"));
        // The code "1" goes into the path, and the body still carries the full record from the
        // fixture, including its own "codigo".
        QVERIFY(
            th::await(ds.updateFicha("1", ProdFichaProduto::fromJson(sample("ProdFichaProduto")))));

        // One body per request, in the order of the calls above, since the comparison goes by
        // position. A write added or moved above needs its body at the same place here.
        const QList<QByteArray> expected{
            R"({"produtoPai":"10010","produtoComp":"30006","quantidade":"0.5","perdaPercentual":"0.00","observacao":null,)"
            R"("criadoEm":"2026-03-02T10:00:00.000","atualizadoEm":"2026-03-02T10:00:00.000","idUnidadeMed":5,)"
            R"("produtoCompDescricao":null,"unidadeMedidaSigla":null})",
            R"({"codigo":"","idProduto":"10010","deposito":null,"prodImagem":null,"tipoMaterial":null,"idEmpresa":null,)"
            R"("idCiclo":null,"tipoSubproduto":2,"idCor":null})",
            R"({"idMaquina":201,"tempo":null,"idProduto":"10010","idEmpresa":null})",
            R"({"idProduto":"10010","idEmpresa":null,"cotaControlada":"Altura 118"})",
            R"({"codigo":9,"descricao":"Bojo Duplo"})",
            R"({"codigo":"","idEmpresa":null,"qtdPcCx":null,"tamCx":null,"altura":10,"largura":null,"espessura":null,)"
            R"("pesoLiquido":"4,8","idProduto":"10010"})",
            R"({"codigo":"1","idEmpresa":"01","acoes":"Emissão inicial do desenho.","imagem":"ficha_FT-10010_rev1.pdf",)"
            R"("nrRevisao":1,"codigoFicha":"FT-10010","data":"2024-02-12","idProduto":"10010"})",
        };
        // Comparing the counts first keeps at(i) within range in the loop, as a mismatch leaves
        // the slot here.
        QCOMPARE(server.requests().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            // Compared as QString so that a failure prints readable text, accents included; Qt
            // Test shows a QByteArray as hex.
            QCOMPARE(QString::fromUtf8(server.requests().at(i).body),
                     QString::fromUtf8(expected.at(i)));
            QCOMPARE(server.requests().at(i).headers.value("content-type"),
                     QByteArray("application/json"));
        }
    }

    // Silence from the server must look to callers like a bad status: reads and the complement
    // write throw their usual message, and creating a BOM line answers false. No separate timeout
    // error reaches them.
    void noAnswerWithinTheLimitIsTheUsualFailure()
    {
        FakeBackend server;
        ScriptedResponse slow = ScriptedResponse::json(QJsonArray{});
        // Far above the client's limit of 100 ms below, so the limit always strikes first.
        // Bringing the two values close together would make the outcome depend on machine load.
        slow.delayMs = 1500;
        for (const char *path : {"/bom/10010", "/complementos/10010"}) {
            server.on("GET", R + path, slow);
        }
        server.on("POST", R + "/bom", slow);
        server.on("POST", R + "/complementos", slow);
        QNetworkAccessManager nam;
        // The third argument is the time limit in milliseconds.
        Ds ds(nam, server.baseUrl() + "/api", 100);
        QCOMPARE(run(ds,
                     [](Ds &d) -> QCoro::Task<QString> {
                         co_return count(co_await d.getBomByProduto("10010"));
                     }),
                 QString("erro: Exception: Falha ao carregar BOM"));
        QCOMPARE(run(ds,
                     [](Ds &d) -> QCoro::Task<QString> {
                         co_return some(co_await d.getComplementoByProduto("10010"));
                     }),
                 QString("erro: Exception: Falha ao carregar complemento"));
        QCOMPARE(run(ds,
                     [](Ds &d) -> QCoro::Task<QString> {
                         co_return flag(co_await d.createBomItem(linha()));
                     }),
                 QString("false"));
        QCOMPARE(run(ds,
                     [](Ds &d) -> QCoro::Task<QString> {
                         // An empty record is enough, because the outcome is decided by the limit
                         // and not by the content.
                         const ProdItemComplemento vazio;
                         co_return key(co_await d.createOrUpdateComplemento(vazio));
                     }),
                 QString("erro: Exception: Falha ao salvar complemento"));
        // The standard limit is checked as a constant, since waiting for it would hold the test
        // for 30 seconds.
        QCOMPARE(Ds::kTimeoutMs, 30000);
    }

    // Checks that the unit list logs the address it calls, the status with the body, and on
    // failure the error as well, which is still passed on to the caller.
    void unitListLogsItsCalls()
    {
        FakeBackend server;
        // Later scripts answer first.
        server.on("GET", R + "/unidade-medida", ScriptedResponse::text("erro interno", 500), 1);
        // The final 1 lets a script answer once. The first call gets this 200 with an empty list
        // and uses it up, so the second call falls back to the 500 registered before it.
        server.on("GET", R + "/unidade-medida",
                  ScriptedResponse::text("[]", 200, "application/json"), 1);
        QNetworkAccessManager nam;
        Ds ds(nam, server.baseUrl() + "/api");
        // Has to exist before the first call, or the "Chamando" line would be written before
        // anything captures it.
        th::LogCapture log;
        (void)th::await(ds.getAllUnidadeMedida());
        QVERIFY(
            log.contains("Chamando: " + server.baseUrl() + "/api/produto-modelo/unidade-medida"));
        QVERIFY(log.contains("Status: 200, Body: []"));
        // The exception must reach the caller even though it is also logged; the next check looks
        // for the same message in the log.
        QVERIFY_THROWS_EXCEPTION(AppException, (void)th::await(ds.getAllUnidadeMedida()));
        QVERIFY(log.contains("ERRO getAllUnidadeMedida: Exception: Falha ao carregar unidades de "
                             "medida. Status: 500, "
                             "Body: erro interno"));
    }

    // Works on the providers and judges them mostly by how many requests reach the server, since a
    // cached or shared load cannot be seen in the value alone.
    void dataSources()
    {
        FakeBackend server;
        server.on(
            "GET", R + "/cores",
            ScriptedResponse::json(QJsonArray{QJsonObject{{"codigo", 1}, {"descricao", "Preto"}}}));
        server.on("GET", R + "/bom/10010",
                  ScriptedResponse::json(QJsonArray{sample("ProdProdutoBom")}));
        // Receives the bare server address, without "/api", yet the requests are expected under
        // /api/produto-modelo: the environment supplies that part. It is declared after the
        // server, so it is destroyed first and its client never outlives the backend.
        TestEnv env(server.baseUrl());
        auto &p = env.container().get<ProdutoModeloProviders>();

        // Descriptions: no code asks nothing; a code the list lacks reads "ID: n".
        QCOMPARE(th::await(p.corDescricaoProvider(std::nullopt).future()), QString("N/A"));
        // Has to come before the next two lookups, which do send requests; afterwards the list
        // could no longer show that a missing code sends nothing.
        QVERIFY(server.requests().isEmpty());
        QCOMPARE(th::await(p.corDescricaoProvider(7).future()), QString("ID: 7"));
        QCOMPARE(th::await(p.corDescricaoProvider(1).future()), QString("Preto"));
        QCOMPARE(server.requests("/api/produto-modelo/cores").size(), 2); // each asks on its own

        // Auto-disposed: a watched source loads once; watched again after it was dropped, it asks
        // anew.
        QObject owner;
        {
            // The watch lasts until the end of this block, and so does w2. Leaving the block is
            // what drops the source.
            Watch w = p.bomByProdutoProvider("10010").watch(&owner, [] {});
            QVERIFY(
                th::waitUntil([&] { return p.bomByProdutoProvider("10010").peek().hasData(); }));
            Watch w2 = p.bomByProdutoProvider("10010").watch(&owner, [] {});
            // A second load started by w2 would need a moment to arrive; without the wait the
            // count of one could pass too early.
            QTest::qWait(20);
            QCOMPARE(server.requests("/api/produto-modelo/bom/10010").size(), 1);
        }
        // Gives the event loop time to dispose of the source now that nothing watches it. Watching
        // again at once could still find the old one, with no new request.
        QTest::qWait(20);
        // Held until the end of the test, because the invalidation below is expected to reload at
        // once, and that needs a source somebody is watching.
        Watch again = p.bomByProdutoProvider("10010").watch(&owner, [] {});
        QVERIFY(th::waitUntil(
            [&] { return server.requests("/api/produto-modelo/bom/10010").size() == 2; }));
        // Reloads the watched source without a new watch: the count for this path goes from 2 to
        // 3.
        p.invalidateBom("10010");
        QVERIFY(th::waitUntil(
            [&] { return server.requests("/api/produto-modelo/bom/10010").size() == 3; }));
        p.invalidateBom("99999"); // nobody asked for it: nothing is created or sent
        QTest::qWait(50);
        // Total over the whole test: two colour lists and three BOM loads. A request for 99999
        // would make it six.
        QCOMPARE(server.requests().size(), 5);
    }
};

const QString ProdutoModeloRemoteDataSourceTest::R = QStringLiteral("/api/produto-modelo");

// Supplies main() with the application object whose event loop the network calls and waits depend
// on. The .moc include after it is needed because the Q_OBJECT class is declared in a .cpp; the
// test slots are found through that generated meta-object.
QTEST_MAIN(ProdutoModeloRemoteDataSourceTest)
#include "produto_modelo_remote_data_source.moc"
