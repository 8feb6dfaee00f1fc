/*
 * Stores operator writes as rows of one SQLite table and turns them back into JournalEntry values.
 * Constructing the journal opens a private connection, creates or widens the table, marks
 * interrupted sends as unknown and drops old closed rows, in that order. After that add() inserts
 * an entry and gives it its id, save() rewrites its changeable columns under that id, and the
 * reading methods for entries share select(). Enumerations, figures and dates are stored as text,
 * so the conversions in both directions must stay in step. Which states count as open is decided
 * by one SQL condition that listing, notices and purging share.
 */
#include "core/storage/write_journal.h"

#include "core/helper/errors.h"
#include "core/storage/box_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

// Pairs an entry type with the text stored for it; one table serves both directions.
struct Nome {
    JournalEntry::Tipo tipo;
    const char *texto;
};
// These texts are in existing rows: change one and select() skips the rows that carry the old
// text. A new Tipo needs a line here, or tipoTexto() gives a null string that the NOT NULL column
// refuses.
constexpr Nome kTipos[] = {{JournalEntry::Tipo::producao, "producao"},
                           {JournalEntry::Tipo::refugo, "refugo"},
                           {JournalEntry::Tipo::parada, "parada"},
                           {JournalEntry::Tipo::continuar, "continuar"},
                           {JournalEntry::Tipo::finalizar, "finalizar"},
                           {JournalEntry::Tipo::inspecao, "inspecao"}};

// The same pairing for states.
struct NomeEstado {
    JournalEntry::Estado estado;
    const char *texto;
};
// Some of these texts also stand literally in abertasSql() and in the constructor's UPDATE, so a
// changed text has to change there too.
constexpr NomeEstado kEstados[] = {{JournalEntry::Estado::aguardando, "aguardando"},
                                   {JournalEntry::Estado::enviando, "enviando"},
                                   {JournalEntry::Estado::incerto, "incerto"},
                                   {JournalEntry::Estado::decidir, "decidir"},
                                   {JournalEntry::Estado::confirmado, "confirmado"},
                                   {JournalEntry::Estado::recusado, "recusado"},
                                   {JournalEntry::Estado::descartado, "descartado"},
                                   {JournalEntry::Estado::substituido, "substituido"}};

// The SQL twin of JournalEntry::aberta(). Both must name the same states: an open state missing
// here would drop out of abertas() and become eligible for deletion in purgeFechadas().
QString abertasSql()
{
    return QStringLiteral("estado IN ('aguardando', 'enviando', 'incerto', 'decidir')");
}

// An absent number becomes a typed null and is stored as NULL, which keeps it distinct from a real
// 0.
QVariant opcional(const std::optional<int> &v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

// The null test comes first because toInt() on a NULL column would give 0 and invent a value.
std::optional<int> opcionalDe(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

// A text for a NOT NULL column: a null QString binds as NULL.
QString naoNulo(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// The column is NOT NULL, so an invalid date is stored as empty text, which reads back as an
// invalid date. Milliseconds are always written, giving the texts one fixed layout.
QString dataTexto(const QDateTime &t)
{
    return t.isValid() ? t.toString(Qt::ISODateWithMs) : QStringLiteral("");
}

QString jsonTexto(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Text that does not parse gives an empty object rather than an error, so the rest of the row can
// still be read.
QJsonObject jsonDe(const QString &s)
{
    return QJsonDocument::fromJson(s.toUtf8()).object();
}

// Runs a statement already prepared and bound; oque is the verb phrase placed in the error
// message.
void executar(QSqlQuery &q, const QString &oque)
{
    if (!q.exec()) {
        throw AppException(QStringLiteral("falha ao ") + oque +
                           QStringLiteral(" no registro de envios: ") + q.lastError().text());
    }
}

} // namespace

// The logging's id wins whenever there is one: idApProd 41 gives "ap:41" for any type. Without it,
// an inspection of OP 7 gives "insp:7", and another write for OP 7 on machine 3 gives "op:7:3", or
// "op:7:null" with no machine. The prefixes keep equal numbers of different kinds in separate
// queues.
QString JournalEntry::fila() const
{
    if (idApProd) {
        return QStringLiteral("ap:") + QString::number(*idApProd);
    }
    if (tipo == Tipo::inspecao) {
        return QStringLiteral("insp:") + QString::number(codOp);
    }
    return QStringLiteral("op:%1:%2").arg(codOp).arg(codMaq ? QString::number(*codMaq)
                                                            : QStringLiteral("null"));
}

QString JournalEntry::tipoTexto(Tipo t)
{
    for (const auto &n : kTipos) {
        if (n.tipo == t) {
            return QString::fromLatin1(n.texto);
        }
    }
    return {};
}

// An unknown text gives nullopt instead of a default type, which lets select() leave the row out.
std::optional<JournalEntry::Tipo> JournalEntry::tipoDeTexto(const QString &s)
{
    for (const auto &n : kTipos) {
        if (s == QLatin1String(n.texto)) {
            return n.tipo;
        }
    }
    return std::nullopt;
}

QString JournalEntry::estadoTexto(Estado e)
{
    for (const auto &n : kEstados) {
        if (n.estado == e) {
            return QString::fromLatin1(n.texto);
        }
    }
    return {};
}

std::optional<JournalEntry::Estado> JournalEntry::estadoDeTexto(const QString &s)
{
    for (const auto &n : kEstados) {
        if (s == QLatin1String(n.texto)) {
            return n.estado;
        }
    }
    return std::nullopt;
}

QJsonObject JournalEntry::leituraJson(const Leitura &l)
{
    QJsonObject o;
    // Unknown figures are left out, not written as 0: a known count of 120 with unknown scrap
    // becomes {"produzido":120}, and scrap reads back as unknown.
    const auto put = [&o](const char *k, const std::optional<int> &v) {
        if (v) {
            o.insert(QLatin1String(k), *v);
        }
    };
    put("produzido", l.produzido);
    put("refugo", l.refugo);
    put("paradaAberta", l.paradaAberta);
    put("inspecoes", l.inspecoes);
    // An empty list is written as [], which still says that the inspections were read and there
    // were none; a missing key says they were not read.
    if (l.idsInspecoes) {
        QJsonArray ids;
        for (int id : *l.idsInspecoes) {
            ids.append(id);
        }
        o.insert(QStringLiteral("idsInspecoes"), ids);
    }
    return o;
}

JournalEntry::Leitura JournalEntry::leituraDeJson(const QJsonObject &o)
{
    // A missing key or a value that is not a number both give nullopt.
    const auto get = [&o](const char *k) -> std::optional<int> {
        const QJsonValue v = o.value(QLatin1String(k));
        return v.isDouble() ? std::optional<int>(v.toInt()) : std::nullopt;
    };
    // Filled by position in the order Leitura declares its members. The first four share one type,
    // so reordering them there would swap figures without a compile error.
    Leitura l{get("produzido"), get("refugo"), get("paradaAberta"), get("inspecoes"), std::nullopt};
    const QJsonValue ids = o.value(QStringLiteral("idsInspecoes"));
    if (ids.isArray()) {
        QList<int> lista;
        for (const QJsonValue &v : ids.toArray()) {
            lista.append(v.toInt());
        }
        l.idsInspecoes = lista;
    }
    return l;
}

// The connection name is random so that it cannot clash with the box store's connection or with
// another journal in the process.
WriteJournal::WriteJournal(const QString &path, QObject *parent)
    : QObject(parent),
      _connection(QStringLiteral("journal-") + QUuid::createUuid().toString(QUuid::Id128))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        throw AppException(QStringLiteral("não foi possível abrir o registro de envios em ") + path +
                           QStringLiteral(": ") + db.lastError().text());
    }
    // Runs any setup statement without parameters, the CREATE and ALTER ones below included, and
    // raises on failure.
    const auto pragma = [&db](const QString &sql) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            throw AppException(QStringLiteral("Erro ao preparar o registro de envios: ") +
                               q.lastError().text());
        }
    };
    // Set first, so that the statements after it already wait up to 2000 ms for a lock held by
    // another connection.
    pragma(QStringLiteral("PRAGMA busy_timeout=%1").arg(BoxStore::kBusyTimeoutMs));
    pragma(QStringLiteral("PRAGMA journal_mode=WAL"));
    // What the operator typed is on disk before its request goes out.
    pragma(QStringLiteral("PRAGMA synchronous=FULL"));
    // AUTOINCREMENT never hands out an id again, even after a purge, so an id kept by a caller
    // cannot come to mean another entry, and ordering by id is ordering by insertion.
    pragma(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "criado TEXT NOT NULL, "
                          "atualizado TEXT NOT NULL, "
                          "tipo TEXT NOT NULL, "
                          "operacao TEXT NOT NULL, "
                          "variaveis TEXT NOT NULL, "
                          "leitura TEXT NOT NULL, "
                          "cod_op INTEGER NOT NULL, "
                          "id_ap_prod INTEGER, "
                          "cod_maq INTEGER, "
                          "cod_operador INTEGER NOT NULL, "
                          "estado TEXT NOT NULL, "
                          "tentativas INTEGER NOT NULL DEFAULT 0, "
                          "motivo TEXT NOT NULL DEFAULT '')")
               .arg(QLatin1String(kTable)));
    // Serves the conditions on estado.
    pragma(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_estado ON %1(estado)")
               .arg(QLatin1String(kTable)));
    // What is known of each server: whether it keeps Idempotency-Keys.
    pragma(QStringLiteral("CREATE TABLE IF NOT EXISTS journal_servidor (endpoint TEXT PRIMARY KEY, "
                          "honra_chaves INTEGER NOT NULL)"));
    // Columns added after the first version: a journal written by it gains them empty.
    {
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(kTable)))) {
            throw AppException(QStringLiteral("Erro ao preparar o registro de envios: ") +
                               info.lastError().text());
        }
        // Column 1 of table_info is the column's name.
        QStringList colunas;
        while (info.next()) {
            colunas << info.value(1).toString();
        }
        // A table just created above lacks these columns too and gets them here, so new and old
        // files take the same path. A file that has only chave gains enviado_em and avisar. SQLite
        // accepts an added NOT NULL column only with a default that is not null, and that default
        // fills the existing rows.
        const std::pair<const char *, const char *> novas[] = {
            {"chave", "TEXT NOT NULL DEFAULT ''"},
            {"enviado_em", "TEXT NOT NULL DEFAULT ''"},
            {"avisar", "INTEGER NOT NULL DEFAULT 0"}};
        for (const auto &[nome, tipo] : novas) {
            if (!colunas.contains(QLatin1String(nome))) {
                pragma(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                           .arg(QLatin1String(kTable), QLatin1String(nome), QLatin1String(tipo)));
            }
        }
    }
    // The previous run may have sent these before it ended: unknown now.
    QSqlQuery q(db);
    // Done before the constructor returns, so no caller sees a leftover enviando and no send of
    // this run can be caught by it.
    q.prepare(QStringLiteral("UPDATE %1 SET estado = 'incerto' WHERE estado = 'enviando'")
                  .arg(QLatin1String(kTable)));
    executar(q, QStringLiteral("abrir"));
    // Must follow the ALTER statements, because the DELETE tests avisar. With 7 days kept, a
    // closed entry last changed 8 days ago goes and one changed 6 days ago stays.
    purgeFechadas(QDateTime::currentDateTime().addDays(-kKeepClosedDays));
}

WriteJournal::~WriteJournal()
{
    {
        // The handle has to be gone before removeDatabase(), hence the scope. The methods look the
        // connection up by name each time instead of keeping a member, which would still be using
        // it here.
        QSqlDatabase db = QSqlDatabase::database(_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(_connection);
}

// Fills the caller's entry as well as the table. If the insert raises, the times and key are
// already set in the entry, but its id is unchanged and changed() is not emitted.
qint64 WriteJournal::add(JournalEntry &e)
{
    const QDateTime agora = QDateTime::currentDateTime();
    e.criado = agora;
    e.atualizado = agora;
    // A key the caller supplied is kept; otherwise one is made now, so that it is on disk before
    // the first send and later sends can repeat it.
    if (e.chave.isEmpty()) {
        e.chave = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("INSERT INTO %1(criado, atualizado, tipo, operacao, variaveis, "
                             "leitura, cod_op, id_ap_prod, cod_maq, cod_operador, estado, "
                             "tentativas, motivo, chave, enviado_em, avisar) "
                             "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                  .arg(QLatin1String(kTable)));
    // Sixteen values bound by position: their order must match the column list above, and a swap
    // of two texts would be stored without an error.
    q.addBindValue(agora.toString(Qt::ISODateWithMs));
    q.addBindValue(agora.toString(Qt::ISODateWithMs));
    q.addBindValue(JournalEntry::tipoTexto(e.tipo));
    q.addBindValue(naoNulo(e.operacao));
    q.addBindValue(jsonTexto(e.variaveis));
    q.addBindValue(jsonTexto(JournalEntry::leituraJson(e.leitura)));
    q.addBindValue(e.codOp);
    q.addBindValue(opcional(e.idApProd));
    q.addBindValue(opcional(e.codMaq));
    q.addBindValue(e.codOperador);
    q.addBindValue(JournalEntry::estadoTexto(e.estado));
    q.addBindValue(e.tentativas);
    q.addBindValue(naoNulo(e.motivo));
    q.addBindValue(naoNulo(e.chave));
    q.addBindValue(dataTexto(e.enviadoEm));
    q.addBindValue(e.avisar ? 1 : 0);
    executar(q, QStringLiteral("gravar"));
    // SQLite assigns the id, so it is known only once the insert has run.
    e.id = q.lastInsertId().toLongLong();
    Q_EMIT changed();
    return e.id;
}

// Type, operation, OP, logging, machine, operator and creation time are not written: changing them
// in memory does not reach the disk, and the stored entry stays in the queue it was added to.
void WriteJournal::save(JournalEntry &e)
{
    // Each save also restarts the time for which a closed entry is kept, since purging goes by
    // this column.
    e.atualizado = QDateTime::currentDateTime();
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("UPDATE %1 SET atualizado = ?, variaveis = ?, leitura = ?, "
                             "estado = ?, tentativas = ?, motivo = ?, chave = ?, enviado_em = ?, "
                             "avisar = ? WHERE id = ?")
                  .arg(QLatin1String(kTable)));
    q.addBindValue(e.atualizado.toString(Qt::ISODateWithMs));
    q.addBindValue(jsonTexto(e.variaveis));
    q.addBindValue(jsonTexto(JournalEntry::leituraJson(e.leitura)));
    q.addBindValue(JournalEntry::estadoTexto(e.estado));
    q.addBindValue(e.tentativas);
    q.addBindValue(naoNulo(e.motivo));
    q.addBindValue(naoNulo(e.chave));
    q.addBindValue(dataTexto(e.enviadoEm));
    q.addBindValue(e.avisar ? 1 : 0);
    q.addBindValue(e.id);
    executar(q, QStringLiteral("atualizar"));
    Q_EMIT changed();
}

// The condition goes into the SQL as it stands, so callers pass fixed text or a number, never text
// typed by a user. The indexes passed to value() below follow the SELECT list; a new column
// belongs at its end, or they all shift.
std::vector<JournalEntry> WriteJournal::select(const QString &where)
{
    std::vector<JournalEntry> out;
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("SELECT id, criado, atualizado, tipo, operacao, variaveis, leitura, "
                             "cod_op, id_ap_prod, cod_maq, cod_operador, estado, tentativas, "
                             "motivo, chave, enviado_em, avisar FROM %1 %2 ORDER BY id")
                  .arg(QLatin1String(kTable), where));
    executar(q, QStringLiteral("ler"));
    while (q.next()) {
        const auto tipo = JournalEntry::tipoDeTexto(q.value(3).toString());
        const auto estado = JournalEntry::estadoDeTexto(q.value(11).toString());
        if (!tipo || !estado) {
            continue; // written by a later version: not ours to send
        }
        JournalEntry e;
        e.id = q.value(0).toLongLong();
        e.criado = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
        e.atualizado = QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs);
        e.tipo = *tipo;
        e.operacao = q.value(4).toString();
        e.variaveis = jsonDe(q.value(5).toString());
        e.leitura = JournalEntry::leituraDeJson(jsonDe(q.value(6).toString()));
        e.codOp = q.value(7).toInt();
        e.idApProd = opcionalDe(q.value(8));
        e.codMaq = opcionalDe(q.value(9));
        e.codOperador = q.value(10).toInt();
        e.estado = *estado;
        e.tentativas = q.value(12).toInt();
        e.motivo = q.value(13).toString();
        e.chave = q.value(14).toString();
        // Empty text, meaning never sent, becomes an invalid date again.
        e.enviadoEm = QDateTime::fromString(q.value(15).toString(), Qt::ISODateWithMs);
        e.avisar = q.value(16).toInt() != 0;
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<JournalEntry> WriteJournal::entry(qint64 id)
{
    auto found = select(QStringLiteral("WHERE id = %1").arg(id));
    // Also the result for a row whose type or state select() does not know.
    if (found.empty()) {
        return std::nullopt;
    }
    return std::move(found.front());
}

std::vector<JournalEntry> WriteJournal::abertas()
{
    // Ascending id puts the oldest entry of each queue first, the one whose turn it is.
    return select(QStringLiteral("WHERE ") + abertasSql());
}

bool WriteJournal::honraChaves(const QString &endpoint)
{
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("SELECT honra_chaves FROM journal_servidor WHERE endpoint = ?"));
    q.addBindValue(endpoint);
    executar(q, QStringLiteral("ler o servidor"));
    // A server with no row yet answers false: next() fails and the value is not read.
    return q.next() && q.value(0).toInt() != 0;
}

void WriteJournal::setHonraChaves(const QString &endpoint, bool honra)
{
    QSqlQuery q(QSqlDatabase::database(_connection));
    // One row per endpoint: the first call inserts it and later ones overwrite it. changed() stays
    // silent because no entry is touched.
    q.prepare(QStringLiteral("INSERT INTO journal_servidor(endpoint, honra_chaves) VALUES(?, ?) "
                             "ON CONFLICT(endpoint) DO UPDATE SET honra_chaves = excluded.honra_chaves"));
    q.addBindValue(endpoint);
    q.addBindValue(honra ? 1 : 0);
    executar(q, QStringLiteral("gravar o servidor"));
}

std::vector<JournalEntry> WriteJournal::avisos()
{
    // An entry marked avisar while still open is left out until it closes. The parentheses make
    // NOT cover the whole condition.
    return select(QStringLiteral("WHERE avisar = 1 AND NOT (") + abertasSql() + QStringLiteral(")"));
}

// An empty condition selects the whole table, apart from rows select() cannot interpret.
std::vector<JournalEntry> WriteJournal::todas() { return select(QString()); }

// Closed entries still waiting to be acknowledged are kept however old they are. Dates are
// compared as text, which works because they share one fixed layout from year down to millisecond.
// An entry changed exactly at the limit stays, and changed() is not emitted.
int WriteJournal::purgeFechadas(const QDateTime &antes)
{
    QSqlQuery q(QSqlDatabase::database(_connection));
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE NOT (%2) AND avisar = 0 AND atualizado < ?")
                  .arg(QLatin1String(kTable), abertasSql()));
    q.addBindValue(antes.toString(Qt::ISODateWithMs));
    executar(q, QStringLiteral("limpar"));
    return q.numRowsAffected();
}
