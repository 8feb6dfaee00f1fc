/*
 * Keeps copies of server answers in a local box so that they can stand in while the server is
 * away. Each lembrar method writes one JSON record under a prefixed key and its counterpart reads
 * it back; both get the box from box(), which tries to open it once. Storage errors end here as a
 * log line: a failed write is dropped and a failed read comes back as nullopt.
 */
#include "core/providers/memoria_terminal.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/providers/write_journal_notifier.h"
#include "core/services/graphql_service.h"
#include "core/state/state_container.h"
#include "core/storage/box_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

void log(const QString &line) { OLOG(lcApp) << QStringLiteral("💾 [TERMINAL] ") + line; }

} // namespace

// Rethrowing is how the type held in an exception_ptr can be examined. The result is true only for
// a GraphQLException whose entrega is not respondida; a null pointer, an error the server answered
// with and other exceptions give false.
bool servidorAusente(const std::exception_ptr &erro)
{
    if (!erro) {
        return false;
    }
    try {
        std::rethrow_exception(erro);
    } catch (const GraphQLException &g) {
        return g.entrega() != Entrega::respondida;
    } catch (...) {
        return false;
    }
}

MemoriaTerminal::MemoriaTerminal(StateContainer &container) : _container(&container) {}

Box *MemoriaTerminal::box()
{
    if (!_tentouAbrir) {
        // Set before the attempt, so a failed open is logged once and later calls return null
        // without trying again.
        _tentouAbrir = true;
        try {
            _box = &_container->boxStore().openBox(QStringLiteral("terminal"));
        } catch (const std::exception &e) {
            log(QStringLiteral("sem memória local: ") + errorText(e));
        }
    }
    return _box;
}

void MemoriaTerminal::lembrarOperador(const QString &cracha, const Operador &operador)
{
    if (Box *b = box()) {
        try {
            // The prefixes "cracha:", "ativos:" and "apontamento:" keep the kinds of record apart
            // in one box, since a badge, an operator code and a logging id can have the same
            // digits.
            b->put(QStringLiteral("cracha:") + cracha, operador.toJson().toJson());
        } catch (const std::exception &e) {
            log(QStringLiteral("não foi possível guardar o operador: ") + errorText(e));
        }
    }
}

std::optional<Operador> MemoriaTerminal::operador(const QString &cracha)
{
    Box *b = box();
    if (!b) {
        return std::nullopt;
    }
    try {
        if (const auto o = b->getJson(QStringLiteral("cracha:") + cracha)) {
            return Operador::fromJson(*o);
        }
    } catch (const std::exception &e) {
        log(QStringLiteral("operador guardado ilegível: ") + errorText(e));
    }
    return std::nullopt;
}

void MemoriaTerminal::lembrarAtivos(int codOperador, const QList<ApontamentoProducao> &ativos)
{
    Box *b = box();
    if (!b) {
        return;
    }
    // An empty list is stored too: ativos() then returns an empty list, which differs from the
    // nullopt of an operator with no record.
    JArray lista;
    for (const auto &a : ativos) {
        lista.append(a.toJson());
    }
    try {
        b->put(QStringLiteral("ativos:") + QString::number(codOperador),
               JObject{{QStringLiteral("ativos"), lista}}.toJson());
    } catch (const std::exception &e) {
        log(QStringLiteral("não foi possível guardar os apontamentos ativos: ") + errorText(e));
    }
}

std::optional<QList<ApontamentoProducao>> MemoriaTerminal::ativos(int codOperador)
{
    Box *b = box();
    if (!b) {
        return std::nullopt;
    }
    try {
        const auto o = b->getJson(QStringLiteral("ativos:") + QString::number(codOperador));
        if (!o) {
            return std::nullopt;
        }
        // Loggings whose finish waits in the journal are left out on reading, and the stored list
        // stays as it is. With 10 and 11 stored and a finish pending for 11, the result holds only
        // 10.
        QSet<int> finalizados;
        for (const JournalEntry &e : _container->get<WriteJournalNotifier>().pendentes()) {
            if (e.tipo == JournalEntry::Tipo::finalizar && e.idApProd) {
                finalizados.insert(*e.idApProd);
            }
        }
        QList<ApontamentoProducao> out;
        for (const QJsonValue &v : o->value(QStringLiteral("ativos")).toArray()) {
            ApontamentoProducao a = ApontamentoProducao::fromJson(v.toObject());
            // Without an id a logging cannot be matched to a journal entry, so it is kept.
            if (!a.idApProd || !finalizados.contains(*a.idApProd)) {
                out.append(std::move(a));
            }
        }
        return out;
    } catch (const std::exception &e) {
        log(QStringLiteral("apontamentos guardados ilegíveis: ") + errorText(e));
    }
    return std::nullopt;
}

void MemoriaTerminal::lembrarRestauracao(const ApontamentoFlowNotifier::Restauracao &r)
{
    Box *b = box();
    // The id is the record's key, so a logging that has none cannot be stored.
    if (!b || !r.apontamento.idApProd) {
        return;
    }
    const JObject o{{QStringLiteral("apontamento"), r.apontamento.toJson()},
                    {QStringLiteral("departamento"), r.departamento.toJson()},
                    {QStringLiteral("maquina"), r.maquina.toJson()},
                    {QStringLiteral("op"), r.op.toJson()},
                    {QStringLiteral("operador"), r.operador.toJson()}};
    try {
        b->put(QStringLiteral("apontamento:") + QString::number(*r.apontamento.idApProd), o.toJson());
    } catch (const std::exception &e) {
        log(QStringLiteral("não foi possível guardar o apontamento: ") + errorText(e));
    }
}

std::optional<ApontamentoFlowNotifier::Restauracao> MemoriaTerminal::restauracao(int idApProd)
{
    Box *b = box();
    if (!b) {
        return std::nullopt;
    }
    try {
        const auto o = b->getJson(QStringLiteral("apontamento:") + QString::number(idApProd));
        if (!o) {
            return std::nullopt;
        }
        // A part missing from the record reads as an empty object, which is left to that type's
        // fromJson.
        const auto parte = [&o](const char *k) { return o->value(QLatin1String(k)).toObject(); };
        return ApontamentoFlowNotifier::Restauracao{
            ApontamentoProducao::fromJson(parte("apontamento")),
            Departamento::fromJson(parte("departamento")), Maquina::fromJson(parte("maquina")),
            OrdemProducao::fromJson(parte("op")), Operador::fromJson(parte("operador"))};
    } catch (const std::exception &e) {
        log(QStringLiteral("apontamento guardado ilegível: ") + errorText(e));
    }
    return std::nullopt;
}
