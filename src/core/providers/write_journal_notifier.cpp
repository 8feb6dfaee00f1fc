/*
 * Takes the operators' writes to the server by way of a local journal, so that a lost connection
 * or a restart does not lose them. A write is stored as an entry, then _processar sends the
 * entries of a queue one after the other and stops at the first that cannot be settled yet. When
 * an answer was lost, the entry goes again with its key or is compared with what the server holds;
 * what stays unclear waits for the operator. The caller awaits the first outcome, and a retry
 * timer and the connection's return start the queues again.
 */
#include "core/providers/write_journal_notifier.h"

#include "core/helper/errors.h"
#include "core/helper/json_read.h"
#include "core/helper/logging.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/inspecao_providers.h"
#include "core/services/graphql_service.h"
#include "core/state/state_container.h"
#include "core/storage/box_store.h"
#include "domain/repositories/apontamento_repository.h"
#include "domain/repositories/inspecao_repository.h"

#include <QJsonDocument>
#include <QPointer>
#include <QUuid>
#include <algorithm>
#include <coroutine>
#include <limits>

// A caller waiting for the first outcome of its entry: co_await espera->aguardar().
struct WriteJournalNotifier::Espera {
    // Holds the outcome from the moment it is known, which can be before anyone awaits it:
    // _registrar starts the queue first and awaits afterwards.
    std::optional<Resultado> resultado;
    // Room for one waiter: a second co_await before the outcome would overwrite the first handle,
    // and that caller would not resume.
    std::coroutine_handle<> continuacao;

    // The awaiter refers to the wait (an awaitable may be copied on its way to co_await).
    struct Aguardo {
        Espera *espera;
        bool await_ready() const noexcept { return espera->resultado.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { espera->continuacao = h; }
        Resultado await_resume() { return *espera->resultado; }
    };
    Aguardo aguardar() { return Aguardo{this}; }

    // The first outcome wins and later ones are ignored. The waiting caller runs inside
    // h.resume(), up to its next wait or its end, and may let go of this object meanwhile; whoever
    // calls this must therefore hold a reference of its own, as _resolver and the destructor do.
    void resolver(Resultado r)
    {
        if (resultado) {
            return;
        }
        resultado = std::move(r);
        if (auto h = std::exchange(continuacao, {})) {
            h.resume();
        }
    }
};

namespace {

using Tipo = JournalEntry::Tipo;
using Estado = JournalEntry::Estado;

void log(const QString &line) { OLOG(lcApp) << QStringLiteral("📒 [JOURNAL] ") + line; }

QString resumo(const JournalEntry &e)
{
    return QStringLiteral("#%1 %2 (OP %3%4)")
        .arg(e.id)
        .arg(e.operacao)
        .arg(e.codOp)
        .arg(e.idApProd ? QStringLiteral(", apontamento ") + QString::number(*e.idApProd)
                        : QString());
}

// How far a failed write got: a GraphQL failure knows; any other failure came from reading an
// answer the server gave.
Entrega entregaDe(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const GraphQLException &g) {
        return g.entrega();
    } catch (...) {
        // Counted as answered, which together with an error makes _enviar mark the entry refused
        // instead of sending it again.
        return Entrega::respondida;
    }
}

// The time limit of a reading back: a request that hangs must not hold its queue for ever.
// Answers the task's value, or raises when `ms` passed first (the request then just runs out).
struct Corrida {
    // Tells who won: the task or the timer sets it through terminar(), and the one that comes
    // later finds it set and leaves the result alone.
    bool pronto = false;
    std::exception_ptr erro;
    std::coroutine_handle<> continuacao;
    void terminar()
    {
        if (pronto) {
            return;
        }
        pronto = true;
        if (auto h = std::exchange(continuacao, {})) {
            h.resume();
        }
    }
    struct Aguardo {
        Corrida *corrida;
        bool await_ready() const noexcept { return corrida->pronto; }
        void await_suspend(std::coroutine_handle<> h) noexcept { corrida->continuacao = h; }
        void await_resume() const noexcept {}
    };
    Aguardo aguardar() { return Aguardo{this}; }
};

template<typename T>
QCoro::Task<T> comLimite(QCoro::Task<T> task, Clock &clock, int ms)
{
    // Shared, because the task may outlast this call: after the limit has passed comLimite is
    // gone, while the inner coroutine still writes its value or ends the race.
    auto corrida = std::make_shared<Corrida>();
    auto valor = std::make_shared<std::optional<T>>();
    // The lambda captures nothing and gets all it needs as parameters: those are kept in the
    // coroutine's frame, whereas the lambda object itself is gone at the end of this statement.
    // The task starts at once and goes on without being awaited.
    [](QCoro::Task<T> t, std::shared_ptr<Corrida> c,
       std::shared_ptr<std::optional<T>> v) -> QCoro::Task<> {
        try {
            v->emplace(co_await std::move(t));
        } catch (...) {
            if (!c->pronto) {
                c->erro = std::current_exception();
            }
        }
        c->terminar();
    }(std::move(task), corrida, valor);
    TimerHandle limite;
    if (!corrida->pronto) {
        limite = clock.singleShot(ms, nullptr, [corrida, ms] {
            if (!corrida->pronto) {
                corrida->erro = std::make_exception_ptr(
                    AppException(QStringLiteral("sem resposta em %1 s").arg(ms / 1000.0)));
                corrida->terminar();
            }
        });
        co_await corrida->aguardar();
    }
    if (corrida->erro) {
        std::rethrow_exception(corrida->erro);
    }
    if (!*valor) {
        throw AppException(QStringLiteral("sem resposta"));
    }
    co_return std::move(**valor);
}

int inteiro(const QJsonObject &o, const char *k) { return json::reqInt(o, QLatin1String(k)); }
QString texto(const QJsonObject &o, const char *k)
{
    return o.value(QLatin1String(k)).toString();
}

// Two inspections hold the same measurements (the input sent and one read back).
bool mesmaInspecao(const RegistrarInspecaoTecnicaInput &in, const InspecaoTecnica &i)
{
    return i.codOp == in.codOp && i.codDepto == in.codDepto &&
           i.qtInspecionada == std::optional<int>(in.qtInspecionada) &&
           i.comprimento == in.comprimento && i.largura == in.largura &&
           i.espessura == in.espessura && i.comprimentoOperador == in.comprimentoOperador &&
           i.larguraOperador == in.larguraOperador && i.espessuraOperador == in.espessuraOperador &&
           i.obsInsp == in.obsInsp && i.usrNomeGravacao == in.usrNomeGravacao;
}

} // namespace

WriteJournalNotifier::WriteJournalNotifier(StateContainer &container)
    : _container(&container), _clock(container.clock()), _journal(nullptr)
{
    // Set to false by Qt when the variable is absent or no whole number; the default limit then
    // stays. A value of 120 gives 120000 ms, and 0 is accepted: _verificar then does not wait for
    // the server's own limit.
    bool definido = false;
    const int prazo = qEnvironmentVariableIntValue("ORVANTO_PRAZO_SERVIDOR_S", &definido);
    if (definido && prazo >= 0) {
        _prazoServidorMs = prazo * 1000;
    }
    try {
        _journal = &container.boxStore().journal();
    } catch (const std::exception &e) {
        // Without a local store the writes go out directly, as they always did.
        log(QStringLiteral("registro de envios indisponível: ") + errorText(e));
    }
    if (_journal) {
        connect(_journal, &WriteJournal::changed, this, &WriteJournalNotifier::entradasChanged);
        try {
            // What an earlier run learned is handed to the service at the start, so that an entry
            // left uncertain by that run can go again with its key before any new answer has come.
            _honraChaves = _journal->honraChaves(container.graphQL().endpoint());
            container.graphQL().setHonraChaves(_honraChaves);
        } catch (const std::exception &ex) {
            log(QStringLiteral("não foi possível ler o que se sabe do servidor: ") + errorText(ex));
        }
    }
    // Any answer of the server (a screen's read too) is a moment to try again.
    connect(&container.graphQL().conexao(), &ConexaoServidor::estadoChanged, this,
            [this](ConexaoServidor::Estado estado) {
                if (estado == ConexaoServidor::Estado::online) {
                    _tentar();
                }
            });
}

WriteJournalNotifier::~WriteJournalNotifier()
{
    // Callers still waiting learn that their write waits in the journal.
    const auto esperas = std::exchange(_esperas, {});
    // The map was taken out of the member first, because each resolver() runs the waiting caller
    // at once, in the middle of this loop.
    for (const auto &[id, espera] : esperas) {
        espera->resolver(Resultado{Desfecho::pendente, {}, {}, id});
    }
}

// --- the writes --------------------------------------------------------------------------------

QCoro::Task<WriteJournalNotifier::Resultado>
WriteJournalNotifier::registrarProducao(ApontamentoProducao a, int quantidade,
                                        QString usrAlteracao, int codOperador)
{
    // The writes down to registrarInspecao do the same work: pack the arguments into variaveis,
    // from which _despachar rebuilds the call even after a restart, and note in leitura what was
    // known of the server's data beforehand.
    JournalEntry e;
    e.tipo = Tipo::producao;
    e.operacao = QStringLiteral("registrarProducaoParcial");
    e.variaveis = QJsonObject{{"idApProd", a.idApProd.value_or(0)},
                              {"qtProduzida", quantidade},
                              {"qtRefugo", 0},
                              {"usrAlteracao", usrAlteracao}};
    // The baseline for reading back. With 40 produced before and a quantity of 10, a server that
    // shows 50 has stored the write and one that shows 40 has not.
    e.leitura = {a.qtProduzida, a.qtRefugo, std::nullopt, std::nullopt, std::nullopt};
    e.codOp = a.codOp;
    e.idApProd = a.idApProd;
    e.codMaq = a.codMaq;
    e.codOperador = codOperador;
    return _registrar(std::move(e));
}

QCoro::Task<WriteJournalNotifier::Resultado>
WriteJournalNotifier::registrarRefugo(ApontamentoProducao a, int codDefeito,
                                      std::optional<QString> comentario, int quantidade,
                                      QString usrGravacao, int codOperador)
{
    JournalEntry e;
    e.tipo = Tipo::refugo;
    e.operacao = QStringLiteral("registrarRefugo");
    e.variaveis = QJsonObject{{"idApProd", a.idApProd.value_or(0)},
                              {"codOp", a.codOp},
                              {"codMaq", a.codMaq},
                              {"codDefeito", codDefeito},
                              {"qtDefeito", quantidade}};
    // The key is left out when there is no comment; _despachar tells no comment from an empty one
    // by its presence.
    if (comentario) {
        e.variaveis.insert(QStringLiteral("comentario"), *comentario);
    }
    e.variaveis.insert(QStringLiteral("usrGravacao"), usrGravacao);
    e.leitura = {a.qtProduzida, a.qtRefugo, std::nullopt, std::nullopt, std::nullopt};
    e.codOp = a.codOp;
    e.idApProd = a.idApProd;
    e.codMaq = a.codMaq;
    e.codOperador = codOperador;
    return _registrar(std::move(e));
}

QCoro::Task<WriteJournalNotifier::Resultado>
WriteJournalNotifier::registrarParada(ApontamentoProducao a, int codOperador, int codigoMotivo,
                                      QString usrGravacao)
{
    JournalEntry e;
    e.tipo = Tipo::parada;
    e.operacao = QStringLiteral("iniciarParada");
    e.variaveis = QJsonObject{{"idApProd", a.idApProd.value_or(0)},
                              {"codOp", a.codOp},
                              {"codMaq", a.codMaq},
                              {"codDepto", a.codDepto},
                              {"codOperador", codOperador},
                              {"codigoMotivo", codigoMotivo},
                              {"usrGravacao", usrGravacao}};
    std::optional<int> aberta;
    if (a.idApProd && _paradas.count(*a.idApProd)) {
        aberta = _paradas.at(*a.idApProd);
    }
    e.leitura = {a.qtProduzida, a.qtRefugo, aberta, std::nullopt, std::nullopt};
    e.codOp = a.codOp;
    e.idApProd = a.idApProd;
    e.codMaq = a.codMaq;
    e.codOperador = codOperador;
    return _registrar(std::move(e));
}

QCoro::Task<WriteJournalNotifier::Resultado>
WriteJournalNotifier::finalizar(ApontamentoProducao a, int total, QString usrAlteracao,
                                int codOperador)
{
    JournalEntry e;
    e.tipo = Tipo::finalizar;
    e.operacao = QStringLiteral("finalizarApontamento");
    // Here qtProduzida is the whole of the logging, not an amount to add as in registrarProducao:
    // 40 already there and 10 more means 50.
    e.variaveis = QJsonObject{{"idApProd", a.idApProd.value_or(0)},
                              {"qtProduzida", total},
                              {"usrAlteracao", usrAlteracao}};
    e.leitura = {a.qtProduzida, a.qtRefugo, std::nullopt, std::nullopt, std::nullopt};
    e.codOp = a.codOp;
    e.idApProd = a.idApProd;
    e.codMaq = a.codMaq;
    e.codOperador = codOperador;
    return _registrar(std::move(e));
}

QCoro::Task<WriteJournalNotifier::Resultado>
WriteJournalNotifier::registrarInspecao(RegistrarInspecaoTecnicaInput input, int codOperador,
                                        std::optional<QList<int>> idsConhecidos)
{
    JournalEntry e;
    e.tipo = Tipo::inspecao;
    e.operacao = QStringLiteral("registrarInspecaoTecnica");
    e.variaveis = QJsonDocument::fromJson(input.toJson().toJson()).object();
    e.leitura.idsInspecoes = std::move(idsConhecidos);
    e.codOp = input.codOp;
    e.codOperador = codOperador;
    return _registrar(std::move(e));
}

void WriteJournalNotifier::registrarContinuar(const TimerIdentifier &key)
{
    if (!_journal) {
        return;
    }
    // One open "Continuar" per timer is enough: the timer announces where it stands.
    for (const JournalEntry &e : pendentes()) {
        if (e.tipo == Tipo::continuar && e.codOp == key.codOp && e.codMaq == key.codMaq) {
            return;
        }
    }
    // This entry is kept and listed but not sent from here: _cabeca, _tentar and reenviar pass
    // over its type, and _despachar refuses it.
    JournalEntry e;
    e.tipo = Tipo::continuar;
    e.operacao = QStringLiteral("RESUME");
    e.variaveis = QJsonObject{{"codOp", key.codOp},
                              {"codOperador", key.codOperador},
                              {"idApProd", key.idApProd ? QJsonValue(*key.idApProd) : QJsonValue()},
                              {"codMaq", key.codMaq ? QJsonValue(*key.codMaq) : QJsonValue()}};
    e.codOp = key.codOp;
    e.idApProd = key.idApProd;
    e.codMaq = key.codMaq;
    e.codOperador = key.codOperador;
    try {
        _journal->add(e);
        _operadoresAtivos.insert(e.codOperador);
        log(QStringLiteral("guardado ") + resumo(e) +
            QStringLiteral(": o cronômetro o anuncia quando a conexão voltar"));
    } catch (const std::exception &ex) {
        log(QStringLiteral("não foi possível guardar Continuar: ") + errorText(ex));
    }
}

// Decides how a write leaves: directly when there is no journal or it cannot be stored, refused
// when a finish of the same logging waits, behind the earlier entries of its queue, or at once. In
// the last case the caller waits for the first outcome; in the queued case it hears pendente
// straight away.
QCoro::Task<WriteJournalNotifier::Resultado> WriteJournalNotifier::_registrar(JournalEntry e)
{
    if (!_journal) {
        QCoro::Task<Resultado> direto = _semJournal(std::move(e));
        co_return co_await std::move(direto);
    }
    const QString fila = e.fila();
    std::vector<JournalEntry> antes;
    bool lida = true;
    for (JournalEntry &p : _abertas(&lida)) {
        if (p.tipo != Tipo::continuar && p.fila() == fila) {
            antes.push_back(std::move(p));
        }
    }
    // A finish that waits is the end of its logging on this terminal: nothing goes after it.
    if (std::any_of(antes.begin(), antes.end(),
                    [](const JournalEntry &p) { return p.tipo == Tipo::finalizar; })) {
        log(resumo(e) + QStringLiteral(" recusado: a finalização do apontamento aguarda o envio"));
        co_return Resultado{Desfecho::recusada,
                            {},
                            std::make_exception_ptr(AppException(
                                QStringLiteral("o apontamento já foi finalizado neste terminal; "
                                               "a finalização aguarda o envio"))),
                            0};
    }
    // Nothing of this logging waits: the flow's figures are the server's last word. Only a
    // figure that is known replaces one: an unknown one is read before the entry goes.
    if (antes.empty() && e.idApProd) {
        Leitura &l = _leituras[*e.idApProd];
        if (e.leitura.produzido) {
            l.produzido = e.leitura.produzido;
        }
        if (e.leitura.refugo) {
            l.refugo = e.leitura.refugo;
        }
    }
    // A flag, since co_await is not allowed inside a catch block: the direct send has to follow
    // after it.
    bool semRegistro = false;
    try {
        _journal->add(e);
    } catch (const std::exception &ex) {
        log(QStringLiteral("não foi possível guardar ") + e.operacao + QStringLiteral(": ") +
            errorText(ex) + QStringLiteral(" - enviado sem registro"));
        semRegistro = true;
    }
    if (semRegistro) {
        // The operator must know: should the connection fail now, nothing keeps it.
        Q_EMIT semProtecao(descricao(e));
        QCoro::Task<Resultado> direto = _semJournal(std::move(e));
        co_return co_await std::move(direto);
    }
    if (!lida) {
        // What waits before it is unknown: it goes in its turn, never ahead of earlier entries.
        log(resumo(e) + QStringLiteral(" aguarda: o registro de envios não pôde ser lido"));
        _ajustarRetentativa();
        // With the journal still unreadable, _abertas() gives an empty list and
        // _ajustarRetentativa cancels the timer; it is started here all the same, so that the
        // queues are tried later.
        if (!_retentativa.isActive()) {
            _retentativa = _clock.periodic(kRetryMs, this, [this] { _tentar(); });
        }
        co_return Resultado{Desfecho::pendente, {}, {}, e.id};
    }
    _operadoresAtivos.insert(e.codOperador);
    log(QStringLiteral("guardado ") + resumo(e) + QStringLiteral(" ") +
        QString::fromUtf8(QJsonDocument(e.variaveis).toJson(QJsonDocument::Compact)));

    // Earlier entries of the logging wait: this one waits behind them, unless they are only on
    // their way to a server that answers (two quick entries in a row).
    const bool soEmVoo = std::all_of(antes.begin(), antes.end(), [](const JournalEntry &p) {
        return p.estado == Estado::enviando;
    });
    // Online with the earlier ones in flight, the caller can await its own answer: the loop
    // already at work on the queue takes this entry in its turn. In the other cases the wait could
    // be long, so the caller is told pendente.
    if (!antes.empty() && !(soEmVoo && _container->graphQL().conexao().online())) {
        log(resumo(e) + QStringLiteral(" aguarda as anteriores do mesmo apontamento"));
        _processar(fila);
        _ajustarRetentativa();
        co_return Resultado{Desfecho::pendente, {}, {}, e.id};
    }
    auto espera = std::make_shared<Espera>();
    // Registered before _processar, which runs up to its first wait inside the call and may settle
    // the entry there; it also looks here to see that the entry is being sent the moment it was
    // written.
    _esperas[e.id] = espera;
    _processar(fila);
    Resultado r = co_await espera->aguardar();
    co_return r;
}

// With nothing to try again from, any failure is final here: a lost connection is reported as
// recusada too, with the error for the caller to show. The id 0 stands for a write without an
// entry.
QCoro::Task<WriteJournalNotifier::Resultado> WriteJournalNotifier::_semJournal(JournalEntry e)
{
    Resultado r;
    r.id = 0;
    try {
        r.resposta = co_await _despachar(e);
        r.desfecho = Desfecho::respondida;
    } catch (...) {
        r.erro = std::current_exception();
        r.desfecho = Desfecho::recusada;
    }
    co_return r;
}

// --- the queues --------------------------------------------------------------------------------

std::vector<JournalEntry> WriteJournalNotifier::_abertas(bool *lida)
{
    // The open entries with their latest state. Where the last save failed, the copy in memory is
    // newer than the store and replaces it; if that copy is closed, the entry is left out, or a
    // write already confirmed would go again.
    std::vector<JournalEntry> out;
    std::vector<JournalEntry> lidas;
    if (lida) {
        *lida = true;
    }
    try {
        lidas = _journal->abertas();
    } catch (const std::exception &ex) {
        // The list is then empty, which looks like nothing waiting; lida is for callers that must
        // tell the two apart.
        log(QStringLiteral("não foi possível ler o registro de envios: ") + errorText(ex));
        if (lida) {
            *lida = false;
        }
    }
    for (JournalEntry &e : lidas) {
        if (const auto it = _naoGravadas.find(e.id); it != _naoGravadas.end()) {
            if (it->second.aberta()) {
                out.push_back(it->second);
            }
        } else {
            out.push_back(std::move(e));
        }
    }
    return out;
}

std::optional<JournalEntry> WriteJournalNotifier::_cabeca(const QString &fila)
{
    // The first match in the order abertas() gives, which is therefore the order of sending.
    for (JournalEntry &e : _abertas()) {
        if (e.tipo != Tipo::continuar && e.fila() == fila) {
            return std::move(e);
        }
    }
    return std::nullopt;
}

// Writes the entry, or failing that keeps its state in memory for _abertas(). The next save that
// succeeds removes that copy. The result tells whether the state is on disk, which _enviar needs
// to know before a send.
bool WriteJournalNotifier::_salvar(JournalEntry &e)
{
    try {
        _journal->save(e);
        _naoGravadas.erase(e.id);
        return true;
    } catch (const std::exception &ex) {
        log(QStringLiteral("não foi possível atualizar ") + resumo(e) + QStringLiteral(": ") +
            errorText(ex) + QStringLiteral(" - estado mantido em memória"));
        _naoGravadas[e.id] = e;
        return false;
    }
}

// Works through one queue, rereading the head each round so that entries added or discarded during
// a wait are seen. fila is taken by value because the callers' strings may be gone when the
// coroutine resumes.
QCoro::Task<> WriteJournalNotifier::_processar(QString fila)
{
    // One loop per queue: there is no wait between this test and the insert, so two loops cannot
    // send from the same queue at once.
    if (!_journal || _ocupadas.contains(fila)) {
        co_return;
    }
    _ocupadas.insert(fila);
    // The notifier may be destroyed during a wait, so the loop tests self before it touches a
    // member again.
    QPointer<WriteJournalNotifier> self(this);
    bool primeira = true;
    while (true) {
        std::optional<JournalEntry> cabeca = _cabeca(fila);
        // An entry that waits for the operator's decision holds back the ones after it, since
        // their figures build on its outcome.
        if (!cabeca || !_operadoresAtivos.contains(cabeca->codOperador) ||
            cabeca->estado == Estado::decidir) {
            break;
        }
        // An entry sent the moment it was written goes out exactly as the operator gave it.
        const bool imediato = primeira && _esperas.count(cabeca->id) && cabeca->tentativas == 0;
        // Just the first round can be immediate. An entry reached after others is treated as one
        // that waited, and a finish then gets its total read anew.
        primeira = false;
        // An unknown entry is read back, unless the server answers a repeated key with its
        // first answer: then it simply goes again with its key.
        QCoro::Task<bool> passo = cabeca->estado == Estado::incerto && !_reenvioSeguro(*cabeca)
                                      ? _verificar(*cabeca)
                                      : _enviar(*cabeca, imediato);
        // True means that the queue can move: the entry is closed, or it was found missing on the
        // server and the next round sends it again. False leaves the rest to a later retry or to
        // the operator.
        const bool seguir = co_await std::move(passo);
        if (!self) {
            co_return;
        }
        if (!seguir) {
            break;
        }
    }
    // Freed before the waiting callers are resumed: one of them may register its next write at
    // once, and _processar would turn that away if the queue still counted as busy.
    _ocupadas.remove(fila);
    _resolverEsperasDaFila(fila);
    _ajustarRetentativa();
}

// Ends the wait for one entry; without a waiter nothing happens. The wait is taken out of the map
// before the caller resumes, because the caller runs at once and may add a wait of its own.
void WriteJournalNotifier::_resolver(qint64 id, Resultado r)
{
    const auto it = _esperas.find(id);
    if (it == _esperas.end()) {
        return;
    }
    const std::shared_ptr<Espera> espera = it->second;
    _esperas.erase(it);
    r.id = id;
    espera->resolver(std::move(r));
}

void WriteJournalNotifier::_resolverEsperasDaFila(const QString &fila)
{
    // Whoever still waits in a queue that stopped: the write waits in the journal.
    std::vector<qint64> ids;
    // Ids first, outcomes afterwards: _resolver changes _esperas and runs callers, who may change
    // the journal too.
    for (const JournalEntry &e : _abertas()) {
        if (e.fila() == fila && _esperas.count(e.id)) {
            ids.push_back(e.id);
        }
    }
    for (qint64 id : ids) {
        _resolver(id, Resultado{Desfecho::pendente, {}, {}, id});
    }
}

// Turns an entry back into the repository call it was made from. The entry is held by reference,
// so the caller has to keep it until the task ends; _enviar and _semJournal do, as both await the
// task with the entry in their own frame.
QCoro::Task<WriteJournalNotifier::Resposta> WriteJournalNotifier::_despachar(const JournalEntry &e)
{
    const QJsonObject &v = e.variaveis;
    ApontamentoRepository &repo =
        _container->get<ApontamentoProviders>().apontamentoRepositoryProvider();
    // The write carries the entry's key on every send. The repository's call sends it before it
    // first waits, so the key is taken by this write and by no other; one left over (the call
    // failed before sending) is cleared at once.
    GraphQLService &gql = _container->graphQL();
    gql.setChaveDoProximoEnvio(e.chave);
    const auto chaveUsada = [&gql] {
        if (gql.descartarChaveNaoUsada()) {
            log(QStringLiteral("chave de envio não usada: o pedido não saiu"));
        }
    };
    // Each call in a statement of its own: g++ 12 may destroy a temporary of a co_await operand
    // twice.
    switch (e.tipo) {
    case Tipo::producao: {
        QCoro::Task<ApontamentoProducao> t = repo.registrarProducaoParcial(
            inteiro(v, "idApProd"), inteiro(v, "qtProduzida"), texto(v, "usrAlteracao"));
        chaveUsada();
        co_return Resposta(co_await std::move(t));
    }
    case Tipo::refugo: {
        std::optional<QString> comentario;
        if (v.contains(QStringLiteral("comentario"))) {
            comentario = texto(v, "comentario");
        }
        QCoro::Task<ApontamentoRefugo> t = repo.registrarRefugo(
            inteiro(v, "codDefeito"), inteiro(v, "codMaq"), inteiro(v, "codOp"), comentario,
            inteiro(v, "idApProd"), inteiro(v, "qtDefeito"), texto(v, "usrGravacao"));
        chaveUsada();
        co_return Resposta(co_await std::move(t));
    }
    case Tipo::parada: {
        QCoro::Task<> t = repo.registrarParada(inteiro(v, "codDepto"), inteiro(v, "codMaq"),
                                               inteiro(v, "codOp"), inteiro(v, "codOperador"),
                                               inteiro(v, "codigoMotivo"), inteiro(v, "idApProd"),
                                               texto(v, "usrGravacao"));
        chaveUsada();
        co_await std::move(t);
        co_return Resposta();
    }
    case Tipo::finalizar: {
        QCoro::Task<ApontamentoProducao> t = repo.finalizarApontamento(
            inteiro(v, "idApProd"), inteiro(v, "qtProduzida"), texto(v, "usrAlteracao"));
        chaveUsada();
        co_return Resposta(co_await std::move(t));
    }
    case Tipo::inspecao: {
        InspecaoRepository &insp = _container->get<InspecaoProviders>().inspecaoRepositoryProvider();
        QCoro::Task<InspecaoTecnicaCompleta> t =
            insp.registrarInspecaoTecnica(RegistrarInspecaoTecnicaInput::fromJson(v));
        chaveUsada();
        co_return Resposta(co_await std::move(t));
    }
    case Tipo::continuar:
        break;
    }
    // No call took the key, so it is cleared before raising; otherwise the next write would carry
    // it.
    chaveUsada();
    throw AppException(QStringLiteral("operação sem envio: ") + e.operacao);
}

// Sends one entry and records the outcome. Returns true when the server answered, with a yes or a
// refusal, and false when the queue must stop. It works on its own copy of the entry, which counts
// for others after _salvar.
QCoro::Task<bool> WriteJournalNotifier::_enviar(JournalEntry e, bool imediato)
{
    QPointer<WriteJournalNotifier> self(this);
    // The baseline of a later reading back: what is known of the logging right now (a known
    // figure only; an unknown one is read below).
    if (e.idApProd) {
        // The entry may have been typed before earlier ones were settled. Typed at 40 with a
        // quantity of 10 still waiting, it gets 50 as its baseline once that one is confirmed, and
        // is judged by the growth since then.
        if (const auto it = _leituras.find(*e.idApProd); it != _leituras.end()) {
            if (it->second.produzido) {
                e.leitura.produzido = it->second.produzido;
            }
            if (it->second.refugo) {
                e.leitura.refugo = it->second.refugo;
            }
        }
    }
    // Once sent, an entry goes again exactly as it went (a server that keeps its key compares
    // the bodies); before that, what it is judged against is read where it is not known.
    if (e.tentativas == 0) {
        // Made before the first send and saved with it, so that each later send, after a restart
        // too, carries the same key.
        if (e.chave.isEmpty()) {
            e.chave = QUuid::createUuid().toString(QUuid::WithoutBraces);
        }
        QCoro::Task<bool> base = _lerBase(e, imediato);
        const bool lida = co_await std::move(base);
        if (!self) {
            co_return false;
        }
        if (!lida) {
            co_return false;
        }
    }
    // The state, the time and the count are stored before the request leaves. Should the program
    // end during the request, the journal still says that the write may have reached the server.
    e.estado = Estado::enviando;
    e.enviadoEm = _clock.now();
    ++e.tentativas;
    if (!_salvar(e)) {
        // Not on disk that it went out: it does not go (a later try may write it).
        e.estado = Estado::aguardando;
        --e.tentativas;
        // _salvar kept a copy in memory marked as sending; without it the last stored state counts
        // again.
        _naoGravadas.erase(e.id);
        co_return false;
    }
    log(QStringLiteral("enviando ") + resumo(e) + QStringLiteral(", tentativa ") +
        QString::number(e.tentativas));

    Resposta resposta;
    std::exception_ptr erro;
    try {
        resposta = co_await _despachar(e);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    // The answer may have shown whether the server keeps keys, which decides how the next
    // uncertain entry is treated.
    _lembrarChaves();
    const Entrega entrega = erro ? entregaDe(erro) : Entrega::respondida;
    switch (entrega) {
    case Entrega::respondida:
        if (!erro) {
            e.estado = Estado::confirmado;
            e.motivo.clear();
            _salvar(e);
            log(resumo(e) + QStringLiteral(" confirmado pelo servidor"));
            // State and figures are updated before the caller resumes: it runs at once and may
            // register the next write, which builds on both.
            _aoResponder(e, resposta);
            if (_esperas.count(e.id)) {
                _resolver(e.id, Resultado{Desfecho::respondida, resposta, {}, e.id});
            } else {
                Q_EMIT confirmada(e, resposta);
            }
        } else {
            e.estado = Estado::recusado;
            e.motivo = errorText(erro);
            // Nobody waits for this answer on the screen where it was typed: the refusal stays
            // listed until the operator has seen it.
            e.avisar = !_esperas.count(e.id);
            _salvar(e);
            log(resumo(e) + QStringLiteral(" recusado: ") + e.motivo);
            if (_esperas.count(e.id)) {
                _resolver(e.id, Resultado{Desfecho::recusada, {}, erro, e.id});
            } else {
                Q_EMIT recusada(e, e.motivo);
            }
        }
        co_return true;
    case Entrega::naoEntregue:
        // The server has not seen it, so sending again cannot store it twice. The count of
        // attempts stays, and with it the content: _lerBase is not asked again.
        e.estado = Estado::aguardando;
        e.motivo = errorText(erro);
        _salvar(e);
        log(resumo(e) + QStringLiteral(" não chegou ao servidor (") + e.motivo +
            QStringLiteral("): aguarda a conexão"));
        co_return false;
    case Entrega::semResposta:
        // Stored or not, nobody knows: sending it again without a key could count it twice. The
        // next round therefore reads back, or repeats it with its key.
        e.estado = Estado::incerto;
        e.motivo = errorText(erro);
        _salvar(e);
        log(resumo(e) + QStringLiteral(" enviado sem resposta (") + e.motivo +
            QStringLiteral("): será conferido no servidor"));
        co_return false;
    }
    co_return false;
}

// Finds out from the server's present data whether an uncertain entry was stored. Returns true
// when the queue can go on, with the entry confirmed or set back to be sent again, and false when
// it stays uncertain or needs the operator.
QCoro::Task<bool> WriteJournalNotifier::_verificar(JournalEntry e)
{
    QPointer<WriteJournalNotifier> self(this);
    if (e.tipo == Tipo::parada) {
        // No query shows the open stops: only the operator can tell.
        e.estado = Estado::decidir;
        e.motivo = QStringLiteral("o servidor não informa se a parada foi registrada");
        _salvar(e);
        log(resumo(e) + QStringLiteral(": decisão do operador (") + e.motivo + QStringLiteral(")"));
        co_return false;
    }
    _verificando.insert(e.id);
    Q_EMIT entradasChanged();
    // confirmado: the data show this write; inalterado: they are as before it; outro: they changed
    // in a way that fits neither. The verdict starts as outro, so what no branch below recognises
    // goes to the operator.
    enum class Veredito { confirmado, inalterado, outro };
    Veredito veredito = Veredito::outro;
    Resposta lida;
    QString porque;
    try {
        if (e.tipo == Tipo::inspecao) {
            InspecaoRepository &insp =
                _container->get<InspecaoProviders>().inspecaoRepositoryProvider();
            QCoro::Task<QList<InspecaoTecnicaCompleta>> leitura =
                comLimite(insp.buscarInspecoesPorOP(e.codOp), _clock, kReadBackLimitMs);
            const QList<InspecaoTecnicaCompleta> lista = co_await std::move(leitura);
            const RegistrarInspecaoTecnicaInput in =
                RegistrarInspecaoTecnicaInput::fromJson(e.variaveis);
            QList<InspecaoTecnicaCompleta> iguais;
            for (const auto &i : lista) {
                if (mesmaInspecao(in, i.inspecao)) {
                    iguais.append(i);
                }
            }
            if (e.leitura.idsInspecoes) {
                // Only an inspection the OP did not have before the send can be this one.
                const QList<int> &antes = *e.leitura.idsInspecoes;
                QList<InspecaoTecnicaCompleta> novasIguais;
                QList<int> ids;
                for (const auto &i : lista) {
                    const int id = i.inspecao.idApInsp.value_or(-1);
                    ids.append(id);
                    if (!antes.contains(id) && mesmaInspecao(in, i.inspecao)) {
                        novasIguais.append(i);
                    }
                }
                // Ids 3 and 5 before, 3, 5, 8 and 9 now: if 8 alone has the same measurements, it
                // is this one. If 8 and 9 both have them, one may be a colleague's, and the
                // operator decides.
                if (novasIguais.size() == 1) {
                    veredito = Veredito::confirmado;
                    lida = novasIguais.first();
                } else if (novasIguais.isEmpty()) {
                    // New inspections of colleagues are not this one: it is not stored.
                    veredito = Veredito::inalterado;
                    // The next send is judged against what is there now. This is stored with the
                    // entry when it is set back to aguardando; the early returns below leave the
                    // stored ids as they were.
                    e.leitura.idsInspecoes = ids;
                } else {
                    porque = QStringLiteral("a OP tem %1 inspeções novas iguais a esta")
                                 .arg(novasIguais.size());
                }
            } else if (e.leitura.inspecoes) {
                // By number alone: 5 before and 5 now is unchanged, 6 now with an equal one among
                // them is confirmed. Two more, or fewer than before, prove nothing.
                const qsizetype novas = lista.size() - *e.leitura.inspecoes;
                if (novas == 0) {
                    veredito = Veredito::inalterado;
                } else if (novas == 1 && !iguais.isEmpty()) {
                    veredito = Veredito::confirmado;
                    lida = iguais.last();
                } else {
                    porque = QStringLiteral("a OP tem %1 inspeções novas desde o envio").arg(novas);
                }
            } else if (iguais.isEmpty()) {
                // Without a baseline only absence proves something; an equal inspection could be
                // an older one.
                veredito = Veredito::inalterado;
            } else {
                porque = QStringLiteral("já existe uma inspeção igual nesta OP");
            }
        } else {
            ApontamentoRepository &repo =
                _container->get<ApontamentoProviders>().apontamentoRepositoryProvider();
            QCoro::Task<QList<ApontamentoProducao>> leitura =
                comLimite(repo.buscarApontamentosPorOP(e.codOp), _clock, kReadBackLimitMs);
            const QList<ApontamentoProducao> lista = co_await std::move(leitura);
            std::optional<ApontamentoProducao> agora;
            for (const auto &a : lista) {
                if (a.idApProd == e.idApProd) {
                    agora = a;
                }
            }
            if (!agora) {
                porque = QStringLiteral("o apontamento não foi encontrado no servidor");
            } else {
                _leituras[*e.idApProd] = Leitura{agora->qtProduzida, agora->qtRefugo};
                lida = *agora;
                const int produzido = agora->qtProduzida.value_or(0);
                const int refugo = agora->qtRefugo.value_or(0);
                const int antesP = e.leitura.produzido.value_or(0);
                const int antesR = e.leitura.refugo.value_or(0);
                const bool fechado = agora->dtFimProd.has_value();
                if (e.tipo == Tipo::producao) {
                    const int q = inteiro(e.variaveis, "qtProduzida");
                    // Before 40, sent 10: 50 confirms, 40 is unchanged, and 45 or 60 leaves it
                    // open whose writes are in the figure. For a quantity of 0 both tests hold,
                    // and the first makes it confirmed.
                    if (produzido - antesP == q) {
                        veredito = Veredito::confirmado;
                    } else if (produzido == antesP) {
                        veredito = Veredito::inalterado;
                    } else {
                        porque = QStringLiteral("a produção mudou de %1 para %2 (enviado: %3)")
                                     .arg(antesP)
                                     .arg(produzido)
                                     .arg(q);
                    }
                } else if (e.tipo == Tipo::refugo) {
                    const int q = inteiro(e.variaveis, "qtDefeito");
                    if (refugo - antesR == q) {
                        veredito = Veredito::confirmado;
                    } else if (refugo == antesR) {
                        veredito = Veredito::inalterado;
                    } else {
                        porque = QStringLiteral("o refugo mudou de %1 para %2 (enviado: %3)")
                                     .arg(antesR)
                                     .arg(refugo)
                                     .arg(q);
                    }
                } else if (e.tipo == Tipo::finalizar) {
                    const int total = inteiro(e.variaveis, "qtProduzida");
                    // A finish sets the total and closes the logging, so both must show. With 50
                    // sent and 40 before: closed at 50 confirms, open at 40 is unchanged, and 45,
                    // closed or open, goes to the operator.
                    if (fechado && produzido == total) {
                        veredito = Veredito::confirmado;
                    } else if (!fechado && produzido == antesP) {
                        veredito = Veredito::inalterado;
                    } else {
                        porque = fechado ? QStringLiteral("o apontamento foi finalizado com %1 "
                                                          "(enviado: %2)")
                                               .arg(produzido)
                                               .arg(total)
                                         : QStringLiteral("a produção mudou de %1 para %2")
                                               .arg(antesP)
                                               .arg(produzido);
                    }
                }
            }
        }
    } catch (...) {
        // No answer, no verdict: the entry stays uncertain as stored, and an earlier first reading
        // in _inalteradas still counts.
        if (self) {
            _verificando.remove(e.id);
            log(resumo(e) + QStringLiteral(": conferência sem resposta (") +
                errorText(std::current_exception()) + QStringLiteral(")"));
            Q_EMIT entradasChanged();
        }
        co_return false;
    }
    if (!self) {
        co_return false;
    }
    _verificando.remove(e.id);
    switch (veredito) {
    case Veredito::confirmado:
        _inalteradas.erase(e.id);
        e.estado = Estado::confirmado;
        e.motivo.clear();
        _salvar(e);
        log(resumo(e) + QStringLiteral(": o servidor já o tinha (conferido)"));
        // An empty answer on purpose: the figures were taken from the reading above, and a scrap
        // quantity added here would count twice.
        _aoResponder(e, Resposta());
        if (_esperas.count(e.id)) {
            _resolver(e.id, Resultado{Desfecho::respondida, lida, {}, e.id});
        } else {
            Q_EMIT confirmada(e, lida);
        }
        co_return true;
    case Veredito::inalterado: {
        // The server may still be working on it (a write held longer than this client waited):
        // "not stored" only once it has had longer than its own limit, on two readings in a row.
        const qint64 passou = e.enviadoEm.isValid() ? e.enviadoEm.msecsTo(_clock.now())
                                                    : std::numeric_limits<qint64>::max();
        // With a limit of 60 s, an entry sent 20 s ago and not found stays uncertain, and a
        // reading this early does not count as the first of the two. An entry without a send time
        // is taken as long past the limit.
        if (passou < _prazoServidorMs) {
            _inalteradas.erase(e.id);
            log(resumo(e) + QStringLiteral(": ainda não consta no servidor, enviado há %1 s; "
                                           "nova conferência em seguida")
                                .arg(passou / 1000));
            Q_EMIT entradasChanged();
            co_return false;
        }
        // A second reading, a retry later, must agree.
        const auto primeira = _inalteradas.find(e.id);
        // Two readings count as such only kRetryMs apart, because a queue can be started again at
        // any moment, by the connection's return for one. A reading that comes too soon keeps the
        // time of the first, so repeated starts do not push the decision off.
        if (primeira == _inalteradas.end() || primeira->second.msecsTo(_clock.now()) < kRetryMs) {
            if (primeira == _inalteradas.end()) {
                _inalteradas[e.id] = _clock.now();
            }
            log(resumo(e) + QStringLiteral(": não consta no servidor; confirma-se na próxima "
                                           "conferência"));
            Q_EMIT entradasChanged();
            co_return false;
        }
        // The queue's next round finds the entry waiting and sends it with the same key and
        // content.
        _inalteradas.erase(e.id);
        e.estado = Estado::aguardando;
        _salvar(e);
        log(resumo(e) + QStringLiteral(": o servidor não o tem (conferido); enviado de novo"));
        co_return true;
    }
    case Veredito::outro:
        _inalteradas.erase(e.id);
        // Retries leave it alone from here on: reenviar or descartar moves it, and the queue
        // behind it.
        e.estado = Estado::decidir;
        e.motivo = porque;
        _salvar(e);
        log(resumo(e) + QStringLiteral(": decisão do operador (") + porque + QStringLiteral(")"));
        co_return false;
    }
    co_return false;
}

// Keeps the known figures of a logging in step with the answers, so that the next entry gets its
// baseline without a request.
void WriteJournalNotifier::_aoResponder(const JournalEntry &e, const Resposta &resposta)
{
    // What is known of the logging now, for the entries that follow.
    // Only figures that are known change what is known: an answer without them (a stop, a
    // scrap) leaves the baseline as it was.
    if (e.idApProd) {
        // An answer with a logging brings totals, which replace what is known. One to a scrap is
        // taken as that scrap alone, so its quantity is added: 3 known and 2 sent give 5. An
        // unknown scrap figure stays unknown and is read when an entry needs it.
        if (const auto *a = std::get_if<ApontamentoProducao>(&resposta)) {
            Leitura &l = _leituras[*e.idApProd];
            if (a->qtProduzida) {
                l.produzido = a->qtProduzida;
            }
            if (a->qtRefugo) {
                l.refugo = a->qtRefugo;
            }
        } else if (e.tipo == Tipo::refugo && std::holds_alternative<ApontamentoRefugo>(resposta)) {
            // (Confirmed by reading back, the reading already set the figures.)
            if (const auto it = _leituras.find(*e.idApProd);
                it != _leituras.end() && it->second.refugo) {
                *it->second.refugo += inteiro(e.variaveis, "qtDefeito");
            }
        }
        if (e.tipo == Tipo::parada) {
            _paradas[*e.idApProd] = inteiro(e.variaveis, "codigoMotivo");
        }
    }
}

void WriteJournalNotifier::_lembrarChaves()
{
    // Kept for the next run: after a restart the first unknown entry needs it.
    const bool agora = _container->graphQL().honraChaves();
    if (agora == _honraChaves || !_journal) {
        return;
    }
    // Updated ahead of the write, so a failing store is not tried again after each answer.
    _honraChaves = agora;
    try {
        _journal->setHonraChaves(_container->graphQL().endpoint(), agora);
        log(agora ? QStringLiteral("o servidor guarda Idempotency-Key: um envio incerto vai de novo com a sua chave")
                  : QStringLiteral("o servidor não guarda Idempotency-Key: envios incertos são conferidos"));
    } catch (const std::exception &ex) {
        log(QStringLiteral("não foi possível guardar o que se sabe do servidor: ") + errorText(ex));
    }
}

// Whether an uncertain entry may simply be repeated: it has a key, and the server is known to
// answer a repeated key without writing again. A stop gains from it above all, as _verificar could
// only hand it to the operator.
bool WriteJournalNotifier::_reenvioSeguro(const JournalEntry &e) const
{
    return !e.chave.isEmpty() && e.tipo != Tipo::continuar && _container->graphQL().honraChaves();
}

// Completes the entry before its first send and returns false if a needed reading failed, in which
// case nothing goes out. e is a reference into the frame of _enviar, which awaits this task.
QCoro::Task<bool> WriteJournalNotifier::_lerBase(JournalEntry &e, bool imediato)
{
    QPointer<WriteJournalNotifier> self(this);
    try {
        if (e.tipo == Tipo::inspecao) {
            if (e.leitura.idsInspecoes) {
                co_return true;
            }
            InspecaoRepository &insp =
                _container->get<InspecaoProviders>().inspecaoRepositoryProvider();
            _verificando.insert(e.id);
            Q_EMIT entradasChanged();
            QCoro::Task<QList<InspecaoTecnicaCompleta>> leitura =
                comLimite(insp.buscarInspecoesPorOP(e.codOp), _clock, kReadBackLimitMs);
            const QList<InspecaoTecnicaCompleta> lista = co_await std::move(leitura);
            if (!self) {
                co_return false;
            }
            _verificando.remove(e.id);
            Q_EMIT entradasChanged();
            QList<int> ids;
            for (const auto &i : lista) {
                ids.append(i.inspecao.idApInsp.value_or(-1));
            }
            e.leitura.idsInspecoes = ids;
            co_return true;
        }
        if (!e.idApProd || e.tipo == Tipo::continuar) {
            co_return true;
        }
        // A finish that waited closes with the total the logging has now that the entries before
        // it are settled (a quantity discarded or refused is not in it): read fresh, since after
        // a restart nothing of the logging is known.
        const bool totalDoFim = e.tipo == Tipo::finalizar && !imediato;
        // The figure the entry will be judged on (a stop is never judged on one).
        const bool conhecida = e.tipo == Tipo::refugo  ? e.leitura.refugo.has_value()
                               : e.tipo == Tipo::parada ? true
                                                        : e.leitura.produzido.has_value();
        if (!totalDoFim && conhecida) {
            co_return true;
        }
        // Shown as being checked on the server meanwhile.
        _verificando.insert(e.id);
        Q_EMIT entradasChanged();
        ApontamentoRepository &repo =
            _container->get<ApontamentoProviders>().apontamentoRepositoryProvider();
        QCoro::Task<QList<ApontamentoProducao>> leitura =
            comLimite(repo.buscarApontamentosPorOP(e.codOp), _clock, kReadBackLimitMs);
        const QList<ApontamentoProducao> lista = co_await std::move(leitura);
        if (!self) {
            co_return false;
        }
        _verificando.remove(e.id);
        Q_EMIT entradasChanged();
        for (const auto &a : lista) {
            if (a.idApProd == e.idApProd) {
                e.leitura.produzido = a.qtProduzida.value_or(0);
                e.leitura.refugo = a.qtRefugo.value_or(0);
                _leituras[*e.idApProd] = Leitura{e.leitura.produzido, e.leitura.refugo};
                // A finish typed with 60 counted on 10 units that waited before it. If the server
                // refused those, the logging stands at 50, and the finish goes out with 50.
                if (totalDoFim) {
                    e.variaveis.insert(QStringLiteral("qtProduzida"), *e.leitura.produzido);
                }
                co_return true;
            }
        }
        // The logging is not on the server: the write goes as it is and the server answers.
        co_return true;
    } catch (...) {
        if (self) {
            _verificando.remove(e.id);
            Q_EMIT entradasChanged();
            log(resumo(e) + QStringLiteral(": leitura antes do envio sem resposta (") +
                errorText(std::current_exception()) + QStringLiteral("); aguarda"));
        }
    }
    co_return false;
}

// --- retries and the operator's decisions --------------------------------------------------------

void WriteJournalNotifier::_tentar()
{
    if (!_journal) {
        return;
    }
    // Each queue is named once, however many entries wait in it. The queues run side by side: one
    // that stops or waits for an answer does not hold up the others.
    QSet<QString> filas;
    for (const JournalEntry &e : _abertas()) {
        if (e.tipo != Tipo::continuar && _operadoresAtivos.contains(e.codOperador)) {
            filas.insert(e.fila());
        }
    }
    for (const QString &fila : filas) {
        _processar(fila);
    }
    _ajustarRetentativa();
}

void WriteJournalNotifier::_ajustarRetentativa()
{
    if (!_journal) {
        return;
    }
    // The timer runs while an entry could still move by itself. Entries for the operator to decide
    // and those of operators not identified yet do not keep it going.
    bool haPendentes = false;
    for (const JournalEntry &e : _abertas()) {
        if (e.tipo != Tipo::continuar && e.estado != Estado::decidir &&
            _operadoresAtivos.contains(e.codOperador)) {
            haPendentes = true;
            break;
        }
    }
    // A running timer is left alone; starting it anew on each call would keep putting off the next
    // try.
    if (haPendentes && !_retentativa.isActive()) {
        _retentativa = _clock.periodic(kRetryMs, this, [this] { _tentar(); });
    } else if (!haPendentes) {
        _retentativa.cancel();
    }
}

void WriteJournalNotifier::tentarAgora() { _tentar(); }

std::vector<JournalEntry> WriteJournalNotifier::avisos(std::optional<int> codOperador)
{
    std::vector<JournalEntry> out;
    if (!_journal) {
        return out;
    }
    try {
        for (JournalEntry &e : _journal->avisos()) {
            if (!codOperador || e.codOperador == *codOperador) {
                out.push_back(std::move(e));
            }
        }
    } catch (const std::exception &ex) {
        log(QStringLiteral("não foi possível ler os avisos: ") + errorText(ex));
    }
    return out;
}

void WriteJournalNotifier::ciente(qint64 id)
{
    for (JournalEntry &e : avisos()) {
        if (e.id == id) {
            e.avisar = false;
            _salvar(e);
            log(resumo(e) + QStringLiteral(": visto pelo operador"));
        }
    }
}

void WriteJournalNotifier::ativarOperador(int codOperador)
{
    if (_operadoresAtivos.contains(codOperador)) {
        return;
    }
    _operadoresAtivos.insert(codOperador);
    // Entries recorded without an identified operator go with the first one identified.
    _operadoresAtivos.insert(0);
    if (_journal && !pendentes(codOperador).empty()) {
        log(QStringLiteral("operador %1 identificado: seus envios pendentes seguem").arg(codOperador));
        _tentar();
    }
}

std::vector<JournalEntry> WriteJournalNotifier::pendentes(std::optional<int> codOperador)
{
    std::vector<JournalEntry> out;
    if (!_journal) {
        return out;
    }
    for (JournalEntry &e : _abertas()) {
        if (!codOperador || e.codOperador == *codOperador) {
            out.push_back(std::move(e));
        }
    }
    return out;
}

// Adds up what was typed and is not settled: entries of 10 and 5 give 15. An uncertain entry is
// counted although the server may have it already. Scrap and finishes are left out.
int WriteJournalNotifier::producaoPendente(int idApProd)
{
    int total = 0;
    for (const JournalEntry &e : pendentes()) {
        if (e.tipo == Tipo::producao && e.idApProd == idApProd) {
            total += e.variaveis.value(QStringLiteral("qtProduzida")).toInt();
        }
    }
    return total;
}

// The operator's word replaces the reading back: the entry returns to aguardando and goes out at
// its turn. If it was sent before, its key and content stay as they were.
void WriteJournalNotifier::reenviar(qint64 id)
{
    if (!_journal) {
        return;
    }
    std::optional<JournalEntry> e;
    for (const JournalEntry &a : _abertas()) {
        if (a.id == id) {
            e = a;
        }
    }
    if (!e || e->tipo == Tipo::continuar) {
        return;
    }
    log(resumo(*e) + QStringLiteral(": o operador pediu o reenvio"));
    e->estado = Estado::aguardando;
    e->motivo.clear();
    _salvar(*e);
    // Otherwise _processar would stop at an entry whose operator has not been identified in this
    // run.
    _operadoresAtivos.insert(e->codOperador);
    _processar(e->fila());
    _ajustarRetentativa();
}

// Closes an entry without sending it again, which does not undo a write that the server already
// has. A Continuar can be discarded too; it holds up no queue, so none is started for it.
void WriteJournalNotifier::descartar(qint64 id)
{
    if (!_journal) {
        return;
    }
    std::optional<JournalEntry> e;
    for (const JournalEntry &a : _abertas()) {
        if (a.id == id) {
            e = a;
        }
    }
    if (!e) {
        return;
    }
    log(resumo(*e) + QStringLiteral(": descartado pelo operador"));
    e->estado = Estado::descartado;
    _salvar(*e);
    _resolver(id, Resultado{Desfecho::pendente, {}, {}, id});
    if (e->tipo != Tipo::continuar) {
        _processar(e->fila());
    }
    _ajustarRetentativa();
}

// --- texts of the list -----------------------------------------------------------------------

QString WriteJournalNotifier::descricao(const JournalEntry &e)
{
    const QJsonObject &v = e.variaveis;
    const QString op = QStringLiteral("OP ") + QString::number(e.codOp);
    switch (e.tipo) {
    case Tipo::producao:
        return QStringLiteral("%1 unidades produzidas · %2")
            .arg(v.value(QStringLiteral("qtProduzida")).toInt())
            .arg(op);
    case Tipo::refugo:
        return QStringLiteral("Refugo de %1 unidades · %2")
            .arg(v.value(QStringLiteral("qtDefeito")).toInt())
            .arg(op);
    case Tipo::parada:
        return QStringLiteral("Parada (motivo %1) · %2")
            .arg(v.value(QStringLiteral("codigoMotivo")).toInt())
            .arg(op);
    case Tipo::continuar:
        return QStringLiteral("Continuar cronômetro · ") + op;
    case Tipo::finalizar:
        return QStringLiteral("Finalizar apontamento (total %1 unidades) · %2")
            .arg(v.value(QStringLiteral("qtProduzida")).toInt())
            .arg(op);
    case Tipo::inspecao:
        return QStringLiteral("Inspeção técnica (%1 peças) · %2")
            .arg(v.value(QStringLiteral("qtInspecionada")).toInt())
            .arg(op);
    }
    return op;
}

QString WriteJournalNotifier::quem(const JournalEntry &e)
{
    // Production and finish name their user under the first key, scrap and stop under the second.
    // A Continuar has none of the three, so an entry of operator 7 reads "operador 7".
    for (const char *k : {"usrAlteracao", "usrGravacao", "usrNomeGravacao"}) {
        const QString nome = e.variaveis.value(QLatin1String(k)).toString();
        if (!nome.isEmpty()) {
            return nome;
        }
    }
    return QStringLiteral("operador ") + QString::number(e.codOperador);
}

QString WriteJournalNotifier::situacao(const JournalEntry &e) const
{
    // Comes first, since the stored state does not change while the server is being read: it would
    // still say waiting or without confirmation.
    if (_verificando.contains(e.id)) {
        return QStringLiteral("verificando no servidor");
    }
    switch (e.estado) {
    case Estado::aguardando:
        return QStringLiteral("aguardando conexão");
    case Estado::enviando:
        return QStringLiteral("enviando");
    case Estado::incerto:
        return QStringLiteral("sem confirmação: será conferido no servidor");
    case Estado::decidir:
        return QStringLiteral("verifique: ") + e.motivo;
    case Estado::confirmado:
        return QStringLiteral("enviado");
    case Estado::recusado:
        return QStringLiteral("recusado: ") + e.motivo;
    case Estado::descartado:
        return QStringLiteral("descartado");
    case Estado::substituido:
        return QStringLiteral("substituído");
    }
    return {};
}
