#include "core/providers/apontamento_providers.h"
#include "core/providers/write_journal_notifier.h"
#include "core/services/graphql_service.h"
#include "core/storage/box_store.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QSet>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

// The operator's writes through the journal against a scripted server: each write under each
// outcome (answered: accepted or refused; never delivered; sent without an answer), the reading
// back that settles an unknown write, the order in which waiting writes go, and what a restart
// sends. The server keeps the figures of one logging (501 on OP 26001) and can store a write and
// then drop the connection before its answer.
namespace {

using Desfecho = WriteJournalNotifier::Desfecho;
using Estado = JournalEntry::Estado;

constexpr int kOp = 26001;
constexpr int kId = 501;
constexpr int kOperador = 4;

enum class Escrita { producao, refugo, parada, finalizar, inspecao };

QString campo(Escrita e)
{
    switch (e) {
    case Escrita::producao:
        return QStringLiteral("registrarProducaoParcial");
    case Escrita::refugo:
        return QStringLiteral("registrarRefugo");
    case Escrita::parada:
        return QStringLiteral("iniciarParada");
    case Escrita::finalizar:
        return QStringLiteral("finalizarApontamento");
    case Escrita::inspecao:
        return QStringLiteral("registrarInspecaoTecnica");
    }
    return {};
}

// An entry of the logging as a run before the restart left it in the journal, its baseline the
// figures the server had (30 produced, 2 scrap).
JournalEntry deixada(JournalEntry::Tipo tipo, const QString &operacao, QJsonObject variaveis,
                     Estado estado)
{
    JournalEntry e;
    e.tipo = tipo;
    e.operacao = operacao;
    variaveis.insert("idApProd", kId);
    e.variaveis = variaveis;
    e.leitura.produzido = 30;
    e.leitura.refugo = 2;
    e.codOp = kOp;
    e.idApProd = kId;
    e.codMaq = 302;
    e.codOperador = kOperador;
    e.estado = estado;
    return e;
}

JournalEntry quantidadeDeixada(int quantidade, Estado estado)
{
    return deixada(JournalEntry::Tipo::producao, "registrarProducaoParcial",
                   {{"qtProduzida", quantidade}, {"qtRefugo", 0}, {"usrAlteracao", "Ana Paula"}}, estado);
}

struct Fixture {
    FakeBackend server;
    TestEnv env{server.baseUrl(), true};
    // What the server holds.
    int produzido = 30;
    int refugo = 2;
    bool fechado = false;
    QJsonArray inspecoes{QJsonObject{{"inspecao", QJsonObject{{"idApInsp", 1}, {"codOp", kOp}, {"codDepto", 30}}}}};
    // The next writes are carried out with this extra amount and their answer is lost.
    int perderRespostas = 0;
    int desvio = 0;
    // The next writes are refused.
    int recusar = 0;
    // While set, a gateway in front of the server answers every request with this, and nothing
    // reaches the server.
    std::optional<ScriptedResponse> portao;
    // The server keeps each Idempotency-Key's first answer and answers a repeated key with it,
    // echoing the key (409 while the first is still being carried out).
    bool honraChaves = false;
    QHash<QByteArray, ScriptedResponse> porChave;
    QSet<QByteArray> chavesEmCurso;
    // The next writes are carried out this long after they arrive (ms), and answered later still.
    int atrasoGravacaoMs = 0;

    Fixture()
    {
        const auto escrever = [this](const RecordedRequest &r, const std::function<QJsonValue(const QJsonObject &)> &aplicar) {
            if (portao) {
                return *portao;
            }
            const QByteArray chave = r.headers.value("idempotency-key");
            const auto comEco = [&](ScriptedResponse a) {
                if (honraChaves && !chave.isEmpty()) {
                    a.headers.append({QByteArrayLiteral("Idempotency-Key"), chave});
                }
                return a;
            };
            if (honraChaves && !chave.isEmpty()) {
                if (chavesEmCurso.contains(chave)) {
                    return comEco(ScriptedResponse::json(QJsonObject{{"erro", "em andamento"}}, 409));
                }
                if (porChave.contains(chave)) {
                    return comEco(porChave.value(chave));
                }
            }
            if (recusar > 0) {
                --recusar;
                return comEco(ScriptedResponse::graphqlErrors({QJsonObject{{"message", "Quantidade excede o limite"}}}));
            }
            const QJsonObject in = r.variables().value("input").toObject();
            if (atrasoGravacaoMs > 0) {
                // Stored late, answered later still: the client has given up by then.
                const QString campoRaiz = r.rootField();
                chavesEmCurso.insert(chave);
                QTimer::singleShot(atrasoGravacaoMs, &server, [this, aplicar, in, chave, campoRaiz] {
                    porChave.insert(chave, ScriptedResponse::graphqlData(campoRaiz, aplicar(in)));
                    chavesEmCurso.remove(chave);
                });
                ScriptedResponse tarde = ScriptedResponse::graphqlData(campoRaiz, QJsonObject());
                tarde.delayMs = atrasoGravacaoMs * 2;
                return tarde;
            }
            const QJsonValue resposta = aplicar(in);
            const ScriptedResponse resposta200 = ScriptedResponse::graphqlData(r.rootField(), resposta);
            if (!chave.isEmpty()) {
                porChave.insert(chave, resposta200);
            }
            if (perderRespostas > 0) {
                --perderRespostas;
                return ScriptedResponse::dropped();
            }
            return comEco(resposta200);
        };
        server.onGraphQL("registrarProducaoParcial", [=, this](const RecordedRequest &r) {
            return escrever(r, [this](const QJsonObject &in) {
                produzido += in.value("qtProduzida").toInt() + desvio;
                return QJsonValue(apontamento());
            });
        });
        server.onGraphQL("registrarRefugo", [=, this](const RecordedRequest &r) {
            return escrever(r, [this](const QJsonObject &in) {
                refugo += in.value("qtDefeito").toInt() + desvio;
                return QJsonValue(QJsonObject{{"idRefugo", 9}, {"codOp", kOp}, {"codMaq", 302},
                                              {"codDefeito", in.value("codDefeito")},
                                              {"qtDefeito", in.value("qtDefeito")}});
            });
        });
        server.onGraphQL("iniciarParada", [=, this](const RecordedRequest &r) {
            return escrever(r, [](const QJsonObject &in) {
                return QJsonValue(QJsonObject{{"idParada", 3}, {"codigoMotivo", in.value("codigoMotivo")}});
            });
        });
        server.onGraphQL("finalizarApontamento", [=, this](const RecordedRequest &r) {
            return escrever(r, [this](const QJsonObject &in) {
                produzido = in.value("qtProduzida").toInt() + desvio;
                fechado = true;
                return QJsonValue(apontamento());
            });
        });
        server.onGraphQL("registrarInspecaoTecnica", [=, this](const RecordedRequest &r) {
            return escrever(r, [this](const QJsonObject &in) {
                QJsonObject i = in;
                i.insert("idApInsp", inspecoes.size() + 1);
                i.remove("cotas");
                const QJsonObject completa{{"inspecao", i}, {"cotas", QJsonArray()}};
                inspecoes.append(completa);
                for (int k = 0; k < desvio; ++k) {
                    inspecoes.append(completa);
                }
                return QJsonValue(completa);
            });
        });
        server.onGraphQL("apontamentosPorOP", [this](const RecordedRequest &) {
            return portao ? *portao : ScriptedResponse::graphqlData("apontamentosPorOP", QJsonArray{apontamento()});
        });
        server.onGraphQL("buscarInspecoesPorOP", [this](const RecordedRequest &) {
            return portao ? *portao : ScriptedResponse::graphqlData("buscarInspecoesPorOP", inspecoes);
        });
        journal().ativarOperador(kOperador);
    }

    QJsonObject apontamento() const
    {
        QJsonObject a{{"idApProd", kId},    {"codOp", kOp},         {"codMaq", 302},
                      {"codDepto", 30},     {"codOperador", kOperador}, {"qtProduzida", produzido},
                      {"qtRefugo", refugo}, {"dtIniProd", "2026-03-02"}, {"hrIniProd", "09:00:00"},
                      {"status", fechado ? "F" : "A"}};
        if (fechado) {
            a.insert("dtFimProd", "2026-03-02");
            a.insert("hrFimProd", "11:00:00");
        }
        return a;
    }
    // The logging as the flow holds it: the server's figures as last read.
    ApontamentoProducao lido() const { return ApontamentoProducao::fromJson(apontamento()); }

    WriteJournalNotifier &journal() { return env.container().get<WriteJournalNotifier>(); }
    WriteJournal &disco() { return env.boxStore().journal(); }

    QCoro::Task<WriteJournalNotifier::Resultado> escrever(Escrita e, int quantidade = 7)
    {
        switch (e) {
        case Escrita::producao:
            return journal().registrarProducao(lido(), quantidade, "Ana Paula", kOperador);
        case Escrita::refugo:
            return journal().registrarRefugo(lido(), 2, std::nullopt, quantidade, "Ana Paula", kOperador);
        case Escrita::parada:
            return journal().registrarParada(lido(), kOperador, 5, "Ana Paula");
        case Escrita::finalizar:
            return journal().finalizar(lido(), produzido, "Ana Paula", kOperador);
        case Escrita::inspecao: {
            RegistrarInspecaoTecnicaInput in;
            in.codOp = kOp;
            in.codDepto = 30;
            in.qtInspecionada = quantidade;
            in.comprimento = 10.5;
            in.comprimentoOperador = QStringLiteral("C");
            in.usrNomeGravacao = QStringLiteral("Ana Paula");
            return journal().registrarInspecao(in, kOperador, idsInspecoes());
        }
        }
        return journal().registrarProducao(lido(), quantidade, "Ana Paula", kOperador);
    }

    QList<int> idsInspecoes() const
    {
        QList<int> ids;
        for (const QJsonValue &i : inspecoes) {
            ids.append(i.toObject().value("inspecao").toObject().value("idApInsp").toInt());
        }
        return ids;
    }
    int enviadas(Escrita e) const { return server.graphqlRequests(campo(e)).size(); }
    int leituras() const
    {
        return server.graphqlRequests("apontamentosPorOP").size() +
               server.graphqlRequests("buscarInspecoesPorOP").size();
    }
    std::optional<JournalEntry> entrada(qint64 id) { return disco().entry(id); }
    // Waits until no entry of the journal is on its way.
    bool calmo()
    {
        return th::waitUntil([this] {
            for (const auto &e : disco().abertas()) {
                if (e.estado == Estado::enviando || journal().verificando(e.id)) {
                    return false;
                }
            }
            return true;
        });
    }
    // The retry comes (clock) and whatever it sends settles.
    bool retentativa()
    {
        env.clock().advance(WriteJournalNotifier::kRetryMs);
        return calmo();
    }
    // The time a server may still work on a write passes, and the retries after it settle.
    bool passaOPrazo()
    {
        env.clock().advance(journal().prazoServidorMs());
        return calmo() && retentativa() && retentativa();
    }
};

} // namespace

Q_DECLARE_METATYPE(Escrita)

class OperatorWritesTest : public QObject {
    Q_OBJECT

    static void escritas()
    {
        QTest::addColumn<Escrita>("escrita");
        QTest::newRow("produção") << Escrita::producao;
        QTest::newRow("refugo") << Escrita::refugo;
        QTest::newRow("parada") << Escrita::parada;
        QTest::newRow("finalizar") << Escrita::finalizar;
        QTest::newRow("inspeção") << Escrita::inspecao;
    }

private Q_SLOTS:
    // Answered writes behave as without the journal: one request, the server's answer (or its
    // refusal) to the caller, and the entry closed.
    void answeredWrites_data()
    {
        QTest::addColumn<Escrita>("escrita");
        QTest::addColumn<bool>("aceita");
        for (auto [nome, e] : {std::pair{"produção", Escrita::producao}, {"refugo", Escrita::refugo},
                               {"parada", Escrita::parada}, {"finalizar", Escrita::finalizar},
                               {"inspeção", Escrita::inspecao}}) {
            QTest::addRow("%s aceita", nome) << e << true;
            QTest::addRow("%s recusada", nome) << e << false;
        }
    }
    void answeredWrites()
    {
        QFETCH(Escrita, escrita);
        QFETCH(bool, aceita);
        Fixture f;
        f.recusar = aceita ? 0 : 1;
        const auto r = th::await(f.escrever(escrita));
        QCOMPARE(f.enviadas(escrita), 1);
        QCOMPARE(f.leituras(), 0);
        QCOMPARE(r.desfecho, aceita ? Desfecho::respondida : Desfecho::recusada);
        if (aceita) {
            if (escrita == Escrita::producao) {
                QCOMPARE(std::get<ApontamentoProducao>(r.resposta).qtProduzida, std::optional<int>(37));
            }
        } else {
            QVERIFY(errorText(r.erro).contains(QStringLiteral("Quantidade excede o limite")));
        }
        QCOMPARE(f.entrada(r.id)->estado, aceita ? Estado::confirmado : Estado::recusado);
        QVERIFY(f.journal().pendentes().empty());
    }

    // Not answered: never delivered waits ("aguardando conexão") and was not received; sent
    // without an answer is unknown. Either way the caller hears that the write waits.
    void unansweredWrites_data()
    {
        QTest::addColumn<Escrita>("escrita");
        QTest::addColumn<bool>("enviada");
        for (auto [nome, e] : {std::pair{"produção", Escrita::producao}, {"refugo", Escrita::refugo},
                               {"parada", Escrita::parada}, {"finalizar", Escrita::finalizar},
                               {"inspeção", Escrita::inspecao}}) {
            QTest::addRow("%s sem conexão", nome) << e << false;
            QTest::addRow("%s sem resposta", nome) << e << true;
        }
    }
    void unansweredWrites()
    {
        QFETCH(Escrita, escrita);
        QFETCH(bool, enviada);
        Fixture f;
        if (enviada) {
            f.perderRespostas = 1;
        } else {
            f.server.goAway();
        }
        const auto r = th::await(f.escrever(escrita));
        QCOMPARE(r.desfecho, Desfecho::pendente);
        QCOMPARE(f.enviadas(escrita), enviada ? 1 : 0);
        const auto e = f.entrada(r.id);
        QCOMPARE(e->estado, enviada ? Estado::incerto : Estado::aguardando);
        QCOMPARE(f.journal().situacao(*e), enviada
                                               ? QStringLiteral("sem confirmação: será conferido no servidor")
                                               : QStringLiteral("aguardando conexão"));
        QCOMPARE(f.env.container().graphQL().conexao().estado(), ConexaoServidor::Estado::semConexao);
    }

    // When the server answers again, an unknown write is read back with the screen's queries:
    // moved by exactly the write → confirmed, not sent again; unchanged → sent again, once, but
    // only after the time the server may still be working on it and on two readings in a row;
    // anything else → the operator decides. A stop cannot be read back: the operator decides.
    void readingBackSettlesAnUnknownWrite_data()
    {
        QTest::addColumn<Escrita>("escrita");
        QTest::addColumn<QString>("servidor"); // tem | nao-tem | outro
        QTest::addColumn<int>("envios");
        QTest::addColumn<int>("estado");
        for (auto [nome, e] : {std::pair{"produção", Escrita::producao}, {"refugo", Escrita::refugo},
                               {"finalizar", Escrita::finalizar}, {"inspeção", Escrita::inspecao}}) {
            QTest::addRow("%s: o servidor já tem", nome) << e << "tem" << 1 << int(Estado::confirmado);
            QTest::addRow("%s: o servidor não tem", nome) << e << "nao-tem" << 2 << int(Estado::confirmado);
            QTest::addRow("%s: outra mudança", nome) << e << "outro" << 1 << int(Estado::decidir);
        }
        QTest::addRow("parada") << Escrita::parada << "tem" << 1 << int(Estado::decidir);
    }
    void readingBackSettlesAnUnknownWrite()
    {
        QFETCH(Escrita, escrita);
        QFETCH(QString, servidor);
        QFETCH(int, envios);
        QFETCH(int, estado);
        Fixture f;
        const int antes = f.produzido;
        if (servidor == QLatin1String("nao-tem")) {
            // Sent, and the connection dropped before the server read it.
            f.server.onGraphQL(campo(escrita), ScriptedResponse::dropped(), 1);
        } else {
            f.perderRespostas = 1;
            f.desvio = servidor == QLatin1String("outro") ? 1 : 0;
        }
        QSignalSpy confirmadas(&f.journal(), &WriteJournalNotifier::confirmada);
        const auto r = th::await(f.escrever(escrita));
        QCOMPARE(r.desfecho, Desfecho::pendente);
        f.desvio = 0;
        const int leiturasAntes = f.leituras(); // an inspection reads the OP's before it goes
        QVERIFY(f.retentativa());
        int leiturasEsperadas = escrita == Escrita::parada ? 0 : 1;
        if (servidor == QLatin1String("nao-tem")) {
            // Not there yet, but the server may still be at it: nothing goes again before its time.
            QCOMPARE(f.enviadas(escrita), 1);
            QCOMPARE(f.entrada(r.id)->estado, Estado::incerto);
            QVERIFY(f.passaOPrazo());
            leiturasEsperadas = 3;
        }
        QCOMPARE(f.enviadas(escrita), envios);
        const auto e = f.entrada(r.id);
        QCOMPARE(int(e->estado), estado);
        if (servidor == QLatin1String("nao-tem")) {
            QVERIFY(f.leituras() - leiturasAntes >= leiturasEsperadas);
        } else {
            QCOMPARE(f.leituras() - leiturasAntes, leiturasEsperadas);
        }
        QCOMPARE(confirmadas.size(), estado == int(Estado::confirmado) ? 1 : 0);
        if (estado == int(Estado::decidir)) {
            QVERIFY(!e->motivo.isEmpty());
            QVERIFY(f.journal().situacao(*e).startsWith(QStringLiteral("verifique: ")));
            // Nothing more goes by itself; it is the operator's call.
            QVERIFY(f.retentativa());
            QCOMPARE(f.enviadas(escrita), envios);
        }
        if (escrita == Escrita::producao) {
            QCOMPARE(f.produzido, antes + 7 + (servidor == QLatin1String("outro") ? 1 : 0));
        }
    }

    // The operator's decision: "Reenviar" sends once more (and the answer settles it),
    // "Descartar" closes it and lets the logging's next write go.
    void theOperatorDecides()
    {
        Fixture f;
        f.perderRespostas = 1;
        f.desvio = 1;
        const auto primeira = th::await(f.escrever(Escrita::producao, 7));
        f.desvio = 0;
        const auto segunda = th::await(f.escrever(Escrita::producao, 3));
        QCOMPARE(segunda.desfecho, Desfecho::pendente);
        QVERIFY(f.retentativa());
        QCOMPARE(f.entrada(primeira.id)->estado, Estado::decidir);
        QCOMPARE(f.entrada(segunda.id)->estado, Estado::aguardando); // held behind it
        QCOMPARE(f.enviadas(Escrita::producao), 1);

        f.journal().reenviar(primeira.id);
        QVERIFY(f.calmo());
        QCOMPARE(f.entrada(primeira.id)->estado, Estado::confirmado);
        QCOMPARE(f.entrada(segunda.id)->estado, Estado::confirmado);
        QCOMPARE(f.enviadas(Escrita::producao), 3);
        QCOMPARE(f.produzido, 30 + 8 + 7 + 3);

        f.perderRespostas = 1;
        f.desvio = 2;
        const auto terceira = th::await(f.escrever(Escrita::producao, 4));
        f.desvio = 0;
        QVERIFY(f.retentativa());
        QCOMPARE(f.entrada(terceira.id)->estado, Estado::decidir);
        f.journal().descartar(terceira.id);
        QCOMPARE(f.entrada(terceira.id)->estado, Estado::descartado);
        QVERIFY(f.journal().pendentes().empty());
        QCOMPARE(f.enviadas(Escrita::producao), 4);
    }

    // Writes made while the server is away wait, each behind the one before, and go in the
    // order they were typed once it answers again; a finish behind quantities closes with the
    // total the quantities left, without one the operator discarded.
    void waitingWritesGoInOrderWhenTheServerReturns()
    {
        Fixture f;
        f.server.goAway();
        QSignalSpy confirmadas(&f.journal(), &WriteJournalNotifier::confirmada);
        const auto a = th::await(f.escrever(Escrita::producao, 5));
        const auto b = th::await(f.escrever(Escrita::refugo, 1));
        const auto c = th::await(f.escrever(Escrita::producao, 3));
        const auto d = th::await(f.escrever(Escrita::producao, 9));
        const auto fim = th::await(f.journal().finalizar(f.lido(), 30 + 5 + 3 + 9, "Ana Paula", kOperador));
        for (const auto &r : {a, b, c, d, fim}) {
            QCOMPARE(r.desfecho, Desfecho::pendente);
        }
        QCOMPARE(f.journal().producaoPendente(kId), 17);
        f.journal().descartar(d.id);
        QVERIFY(f.retentativa()); // still away: nothing reaches it
        QVERIFY(f.server.requests().isEmpty());

        QVERIFY(f.server.comeBack());
        QVERIFY(f.retentativa());
        QStringList ordem;
        for (const RecordedRequest &r : f.server.requests()) {
            if (!r.document().trimmed().startsWith(QLatin1String("mutation"))) {
                continue; // the reading before the finish
            }
            const QJsonObject in = r.variables().value("input").toObject();
            ordem << r.rootField() + QLatin1Char(' ') +
                         QString::number(in.value(r.rootField() == "registrarRefugo" ? "qtDefeito" : "qtProduzida").toInt());
        }
        QCOMPARE(ordem, (QStringList{"registrarProducaoParcial 5", "registrarRefugo 1",
                                     "registrarProducaoParcial 3", "finalizarApontamento 38"}));
        QCOMPARE(confirmadas.size(), 4);
        QVERIFY(f.journal().pendentes().empty());
        QVERIFY(f.fechado);
    }

    // After a restart nothing is sent until the operator of the entries is identified again;
    // a write that was on its way when the application ended is read back before anything else.
    void afterARestartTheOperatorsWritesGoOnceHeIsBack()
    {
        Fixture f;
        f.server.goAway();
        // The application ended while the first was on its way; the second waited behind it.
        JournalEntry emVoo = quantidadeDeixada(2, Estado::enviando);
        JournalEntry depois = quantidadeDeixada(6, Estado::aguardando);
        f.disco().add(emVoo);
        f.disco().add(depois);
        f.env.restart();
        QVERIFY(f.server.comeBack());
        QCOMPARE(f.disco().entry(emVoo.id)->estado, Estado::incerto);

        QVERIFY(f.retentativa());
        QVERIFY(f.server.requests().isEmpty()); // nobody identified yet
        f.journal().ativarOperador(kOperador + 1);
        QVERIFY(f.retentativa());
        QVERIFY(f.server.requests().isEmpty()); // another operator

        f.journal().ativarOperador(kOperador);
        QVERIFY(f.calmo());
        // Sent by a run that ended at an unknown time: unchanged on two readings in a row, it
        // goes again.
        QVERIFY(f.retentativa());
        QCOMPARE(f.leituras(), 2);
        QCOMPARE(f.enviadas(Escrita::producao), 2);
        QCOMPARE(f.produzido, 30 + 2 + 6);
        QVERIFY(f.journal().pendentes().empty());
    }

    // Only a GraphQL answer is an answer. A gateway's error page (or a login page answered 200)
    // in front of a server that is coming back leaves waiting entries open and the indicator off
    // "online"; once the way is open the server gets each write exactly once. Against a server
    // that keeps Idempotency-Keys the unknown entry simply goes again with its key; against one
    // that does not, only after the time the server may still be working on it.
    void noUsableAnswerLeavesEntriesOpen_data()
    {
        QTest::addColumn<ScriptedResponse>("portao");
        QTest::addColumn<bool>("chaves");
        const QByteArray pagina = "<html><head><title>502 Bad Gateway</title></head><body><center>"
                                  "<h1>502 Bad Gateway</h1></center><hr><center>nginx</center></body></html>";
        QTest::newRow("502, servidor guarda chaves") << ScriptedResponse::text(pagina, 502, "text/html") << true;
        QTest::newRow("503, servidor guarda chaves") << ScriptedResponse::text(pagina, 503, "text/html") << true;
        QTest::newRow("página de login com 200") << ScriptedResponse::text("<html>Wi-Fi</html>", 200, "text/html")
                                                 << true;
        QTest::newRow("502, servidor sem chaves") << ScriptedResponse::text(pagina, 502, "text/html") << false;
    }
    void noUsableAnswerLeavesEntriesOpen()
    {
        QFETCH(ScriptedResponse, portao);
        QFETCH(bool, chaves);
        Fixture f;
        f.honraChaves = chaves;
        ConexaoServidor &conexao = f.env.container().graphQL().conexao();
        QCOMPARE(th::await(f.escrever(Escrita::producao, 1)).desfecho, Desfecho::respondida);
        QCOMPARE(f.env.container().graphQL().honraChaves(), chaves);
        f.server.goAway();
        QCOMPARE(th::await(f.escrever(Escrita::producao, 3)).desfecho, Desfecho::pendente);
        QCOMPARE(th::await(f.escrever(Escrita::producao, 4)).desfecho, Desfecho::pendente);
        QVERIFY(f.server.comeBack());
        f.portao = portao;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(f.retentativa());
            QVERIFY(conexao.estado() != ConexaoServidor::Estado::online);
        }
        QCOMPARE(f.produzido, 31);
        QCOMPARE(f.journal().pendentes().size(), size_t(2));
        QVERIFY(f.journal().avisos().empty());

        f.portao.reset();
        QVERIFY(f.retentativa());
        if (!chaves) {
            QCOMPARE(f.produzido, 31);
            QVERIFY(f.passaOPrazo());
        }
        QCOMPARE(f.produzido, 31 + 3 + 4);
        QVERIFY(f.journal().pendentes().empty());
        QCOMPARE(conexao.estado(), ConexaoServidor::Estado::online);
    }

    // A refusal of a write that waited reaches nobody on its screen: it stays listed with the
    // server's text until the operator has seen it.
    void aRefusalOfAWaitingWriteStaysListed()
    {
        Fixture f;
        f.server.goAway();
        const auto r = th::await(f.escrever(Escrita::producao, 3));
        QVERIFY(f.server.comeBack());
        f.recusar = 1;
        QSignalSpy recusadas(&f.journal(), &WriteJournalNotifier::recusada);
        QVERIFY(f.retentativa());
        QCOMPARE(recusadas.size(), 1);
        QCOMPARE(f.entrada(r.id)->estado, Estado::recusado);
        QVERIFY(f.journal().pendentes().empty());
        const auto avisos = f.journal().avisos(kOperador);
        QCOMPARE(avisos.size(), size_t(1));
        QVERIFY(avisos.front().motivo.contains(QStringLiteral("Quantidade excede o limite")));
        QVERIFY(f.journal().avisos(kOperador + 1).empty());
        // Kept when closed entries are cleared, until seen.
        QCOMPARE(f.disco().purgeFechadas(QDateTime::currentDateTime().addDays(1)), 0);
        f.journal().ciente(r.id);
        QVERIFY(f.journal().avisos().empty());
        QCOMPARE(f.produzido, 30);
    }

    // A server busy committing stores a write after the client gave up: nothing goes again
    // before it could have finished, and the server holds the write once.
    void aWriteStoredAfterTheClientGaveUp_data()
    {
        QTest::addColumn<bool>("chaves");
        QTest::newRow("servidor guarda chaves") << true;
        QTest::newRow("servidor sem chaves") << false;
    }
    void aWriteStoredAfterTheClientGaveUp()
    {
        QFETCH(bool, chaves);
        Fixture f;
        f.honraChaves = chaves;
        QCOMPARE(th::await(f.escrever(Escrita::producao, 1)).desfecho, Desfecho::respondida);
        f.env.container().graphQL().setWriteTimeoutMs(200);
        f.atrasoGravacaoMs = 500;
        const auto r = th::await(f.escrever(Escrita::producao, 5));
        QCOMPARE(r.desfecho, Desfecho::pendente);
        f.atrasoGravacaoMs = 0;
        QVERIFY(f.retentativa()); // with keys: 409, still at it; without: unchanged, too early
        QCOMPARE(f.produzido, 31);
        QCOMPARE(f.entrada(r.id)->estado, Estado::incerto);
        QTRY_COMPARE_WITH_TIMEOUT(f.produzido, 36, 3000); // the server stores it
        if (chaves) {
            QVERIFY(f.retentativa());
        } else {
            QVERIFY(f.passaOPrazo());
        }
        QCOMPARE(f.entrada(r.id)->estado, Estado::confirmado);
        QCOMPARE(f.produzido, 36);
        QVERIFY(f.journal().pendentes().empty());
    }

    // A finish that waits is the end of the logging: a quantity typed after it is refused by
    // the journal and never sent.
    void nothingGoesAfterAWaitingFinish()
    {
        Fixture f;
        f.server.goAway();
        QCOMPARE(th::await(f.journal().finalizar(f.lido(), 30, "Ana Paula", kOperador)).desfecho,
                 Desfecho::pendente);
        const auto depois = th::await(f.escrever(Escrita::producao, 4));
        QCOMPARE(depois.desfecho, Desfecho::recusada);
        QVERIFY(errorText(depois.erro).contains(QStringLiteral("finalizado")));
        QCOMPARE(f.journal().pendentes().size(), size_t(1));
        QVERIFY(f.server.comeBack());
        QVERIFY(f.retentativa());
        QVERIFY(f.fechado);
        QCOMPARE(f.produzido, 30);
        QCOMPARE(f.enviadas(Escrita::producao), 0);
    }

    // An inspection is read back by the ids the OP had before it was sent: an older identical
    // inspection and a colleague's new one do not make it "stored".
    void anInspectionIsReadBackByItsNewId()
    {
        Fixture f;
        const QJsonObject igual{{"idApInsp", 2}, {"codOp", kOp}, {"codDepto", 30}, {"qtInspecionada", 7},
                                {"comprimento", 10.5}, {"comprimentoOperador", "C"},
                                {"usrNomeGravacao", "Ana Paula"}};
        f.inspecoes.append(QJsonObject{{"inspecao", igual}, {"cotas", QJsonArray()}});
        f.server.onGraphQL(campo(Escrita::inspecao), ScriptedResponse::dropped(), 1);
        const auto r = th::await(f.escrever(Escrita::inspecao));
        QCOMPARE(r.desfecho, Desfecho::pendente);
        f.inspecoes.append(QJsonObject{{"inspecao", QJsonObject{{"idApInsp", 3}, {"codOp", kOp}, {"codDepto", 40},
                                                                {"qtInspecionada", 2},
                                                                {"usrNomeGravacao", "Bruno"}}},
                                       {"cotas", QJsonArray()}});
        QVERIFY(f.retentativa());
        QCOMPARE(f.entrada(r.id)->estado, Estado::incerto);
        QVERIFY(f.passaOPrazo());
        QCOMPARE(f.entrada(r.id)->estado, Estado::confirmado);
        QCOMPARE(f.enviadas(Escrita::inspecao), 2);
        QCOMPARE(f.inspecoes.size(), 4);
    }

    // After a restart: a stop that settles first leaves the baseline of the quantity behind it
    // as it was (a quantity equal to the logging's total, lost on its way, is not taken as
    // stored); a finish behind a quantity the operator discards closes with the total read
    // fresh; a write the server stored just before the kill is confirmed, not sent again.
    void afterARestartBaselinesHold()
    {
        Fixture f;
        f.server.goAway();
        JournalEntry parada = deixada(JournalEntry::Tipo::parada, "iniciarParada",
                                      {{"codOp", kOp}, {"codMaq", 302}, {"codDepto", 30}, {"codOperador", kOperador},
                                       {"codigoMotivo", 5}, {"usrGravacao", "Ana Paula"}},
                                      Estado::aguardando);
        JournalEntry trinta = quantidadeDeixada(30, Estado::aguardando);
        f.disco().add(parada);
        f.disco().add(trinta);
        f.env.restart();
        QVERIFY(f.server.comeBack());
        f.server.onGraphQL(campo(Escrita::producao), ScriptedResponse::dropped(), 1);
        f.journal().ativarOperador(kOperador);
        QVERIFY(f.calmo());
        QVERIFY(f.retentativa());
        QCOMPARE(f.enviadas(Escrita::parada), 1);
        QCOMPARE(f.entrada(trinta.id)->estado, Estado::incerto);
        QVERIFY(f.passaOPrazo());
        QCOMPARE(f.entrada(trinta.id)->estado, Estado::confirmado);
        QCOMPARE(f.produzido, 60);

        // [a quantity to decide, the finish]; the quantity is discarded.
        f.produzido = 30;
        JournalEntry cinco = quantidadeDeixada(5, Estado::decidir);
        JournalEntry fim = deixada(JournalEntry::Tipo::finalizar, "finalizarApontamento",
                                   {{"qtProduzida", 35}, {"usrAlteracao", "Ana Paula"}}, Estado::aguardando);
        f.disco().add(cinco);
        f.disco().add(fim);
        f.env.restart();
        f.journal().ativarOperador(kOperador);
        QVERIFY(f.calmo());
        QCOMPARE(f.enviadas(Escrita::finalizar), 0); // held behind the quantity to decide
        f.journal().descartar(cinco.id);
        QVERIFY(f.calmo());
        QCOMPARE(f.entrada(fim.id)->estado, Estado::confirmado);
        QVERIFY(f.fechado);
        QCOMPARE(f.produzido, 30);

        // Stored by the server just before the kill; the journal still said "sending".
        f.fechado = false;
        f.produzido = 37;
        JournalEntry sete = quantidadeDeixada(7, Estado::enviando);
        f.disco().add(sete);
        const int antes = f.enviadas(Escrita::producao);
        f.env.restart();
        f.journal().ativarOperador(kOperador);
        QVERIFY(f.calmo());
        QCOMPARE(f.entrada(sete.id)->estado, Estado::confirmado);
        QCOMPARE(f.enviadas(Escrita::producao), antes);
        QCOMPARE(f.produzido, 37);
    }

    // What the server said of keys is kept across a restart: a write whose answer is lost goes
    // again at once with its key and is counted once. A server that stops echoing keys is
    // read back again, as one that never kept them.
    void theServersKeysAreRememberedAcrossARestart()
    {
        Fixture f;
        f.honraChaves = true;
        QCOMPARE(th::await(f.escrever(Escrita::producao, 1)).desfecho, Desfecho::respondida);
        f.env.restart();
        f.journal().ativarOperador(kOperador);
        QVERIFY(f.env.container().graphQL().honraChaves());
        f.perderRespostas = 1;
        const auto r = th::await(f.escrever(Escrita::producao, 5));
        QCOMPARE(r.desfecho, Desfecho::pendente);
        QVERIFY(f.retentativa());
        QCOMPARE(f.entrada(r.id)->estado, Estado::confirmado);
        QCOMPARE(f.enviadas(Escrita::producao), 3);
        QCOMPARE(f.leituras(), 0);
        QCOMPARE(f.produzido, 36);

        f.honraChaves = false;
        QCOMPARE(th::await(f.escrever(Escrita::producao, 1)).desfecho, Desfecho::respondida);
        f.env.restart();
        QVERIFY(!f.env.container().graphQL().honraChaves());
    }
};

QTEST_GUILESS_MAIN(OperatorWritesTest)
#include "operator_writes.moc"
