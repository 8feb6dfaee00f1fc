/*
 * Keeps named key-value boxes in one SQLite file that a single process holds through a lock file.
 * Opening takes the lock, then the database connection, and a box gets its table before its two
 * prepared statements are built on that connection. Reads and writes go through those statements;
 * the write journal shares the file but not the connection. Shutdown runs the other way: journal,
 * boxes, connection, and the lock last, because Qt wants nothing using a connection when it is
 * removed.
 */
#include "core/storage/box_store.h"

#include "core/helper/errors.h"
#include "core/storage/write_journal.h"

#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QStandardPaths>
#include <QUuid>

namespace {

void exec(QSqlDatabase &db, const QString &sql)
{
    // QSqlQuery reports failure by its return value, so it is turned into an exception here and no
    // setup step can fail unnoticed.
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        throw AppException(QStringLiteral("Erro ao preparar o armazenamento local: ") +
                           q.lastError().text());
    }
}

} // namespace

// The table must already exist, since both statements are prepared against it; openBox() creates
// it first. The queries are declared after _db and are therefore destroyed before it.
Box::Box(QString name, QSqlDatabase db, QString table)
    : _name(std::move(name)), _db(std::move(db)), _table(std::move(table))
{
    _get = std::make_unique<QSqlQuery>(_db);
    _get->prepare(QStringLiteral("SELECT value FROM %1 WHERE key = ?").arg(_table));
    _put = std::make_unique<QSqlQuery>(_db);
    _put->prepare(
        QStringLiteral("INSERT INTO %1(key, value) VALUES(?, ?) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
            .arg(_table));
}

std::optional<QByteArray> Box::get(const QString &key)
{
    // Bound values go by position and the statement is reused for every read, so finish() on both
    // exits leaves it reset for the next call and holds no read open on the file.
    _get->addBindValue(key);
    if (!_get->exec() || !_get->next()) {
        _get->finish();
        return std::nullopt;
    }
    QByteArray value = _get->value(0).toByteArray();
    _get->finish();
    return value;
}

// An absent key gives nullopt, while stored text that is not a JSON object raises: "[1]" parses,
// yet is refused because it is an array.
std::optional<QJsonObject> Box::getJson(const QString &key)
{
    const auto raw = get(key);
    if (!raw) {
        return std::nullopt;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(*raw, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        throw AppException(QStringLiteral("valor armazenado inválido em ") + key);
    }
    return doc.object();
}

void Box::put(const QString &key, const QByteArray &value)
{
    _put->addBindValue(key);
    // Bound as a string so that SQLite stores TEXT; a QByteArray would be stored as a BLOB even in
    // this column.
    _put->addBindValue(QString::fromUtf8(value));
    const bool ok = _put->exec();
    // The error text is taken before finish(), which may clear it.
    const QString cause = ok ? QString() : _put->lastError().text();
    _put->finish();
    if (!ok) {
        throw AppException(QStringLiteral("falha ao gravar ") + key + QStringLiteral(" na box ") +
                           _name + QStringLiteral(": ") + cause);
    }
}

void Box::remove(const QString &key)
{
    QSqlQuery q(_db);
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE key = ?").arg(_table));
    q.addBindValue(key);
    q.exec();
}

QStringList Box::keys()
{
    // SQLite compares the text byte by byte by default, so "B" comes before "a".
    QStringList out;
    QSqlQuery q(_db);
    if (q.exec(QStringLiteral("SELECT key FROM %1 ORDER BY key").arg(_table))) {
        while (q.next()) {
            out << q.value(0).toString();
        }
    }
    return out;
}

BoxStore::BoxStore(QString connection, QString path, std::unique_ptr<QLockFile> lock)
    : _connection(std::move(connection)), _path(std::move(path)), _lock(std::move(lock))
{
}

BoxStore::~BoxStore()
{
    _journal.reset();
    _boxes.clear();
    {
        // The inner scope destroys this handle before removeDatabase() runs; false keeps the
        // lookup from reopening a closed connection.
        QSqlDatabase db = QSqlDatabase::database(_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(_connection);
}

std::unique_ptr<BoxStore> BoxStore::open(const QString &dataDir)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        throw AppException(QStringLiteral("o driver SQLite do Qt não está disponível"));
    }
    if (!QDir().mkpath(dataDir)) {
        throw AppException(QStringLiteral("não foi possível criar a pasta de dados ") + dataDir);
    }
    // Only the death of its holder frees the lock: a client that runs for days keeps it (the
    // default would call a lock older than 30 s stale and let a second client take it).
    auto lock =
        std::make_unique<QLockFile>(QDir(dataDir).filePath(QString::fromLatin1(kLockFileName)));
    lock->setStaleLockTime(0);
    // Zero means no waiting. Only LockFailedError says that somebody else holds the lock; other
    // errors, such as a folder without write permission, get the general message.
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            throw BoxStoreInUseError(QDir::toNativeSeparators(dataDir));
        }
        throw AppException(QStringLiteral("não foi possível criar o arquivo de trava em ") +
                           dataDir);
    }
    const QString path = QDir(dataDir).filePath(QStringLiteral("orvanto_boxes.sqlite"));
    // A random suffix keeps connection names distinct when one process opens several stores.
    const QString connection = QStringLiteral("boxstore-") + QUuid::createUuid().toString(QUuid::Id128);
    // Built before the connection is opened: if a later step throws, db is destroyed first and
    // then the store, whose destructor removes the connection and frees the lock.
    std::unique_ptr<BoxStore> store(new BoxStore(connection, path, std::move(lock)));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        throw AppException(QStringLiteral("não foi possível abrir ") + path + QStringLiteral(": ") +
                           db.lastError().text());
    }
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    exec(db, QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyTimeoutMs));
    return store;
}

Box &BoxStore::openBox(const QString &name)
{
    if (auto *existing = box(name)) {
        return *existing;
    }
    // A table name cannot be a bound parameter and goes into the SQL text, hence the check.
    // "timers" becomes the table box_timers.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!valid.match(name).hasMatch()) {
        throw AppException(QStringLiteral("nome de box inválido: ") + name);
    }
    QSqlDatabase db = QSqlDatabase::database(_connection);
    const QString table = QStringLiteral("box_") + name;
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (key TEXT PRIMARY KEY, value TEXT NOT NULL)")
                 .arg(table));
    auto box = std::unique_ptr<Box>(new Box(name, db, table));
    // Taken before the pointer moves into the map. The Box itself stays where it is, so the
    // reference holds until the store is destroyed.
    Box &ref = *box;
    _boxes.emplace(name, std::move(box));
    return ref;
}

WriteJournal &BoxStore::journal()
{
    if (!_journal) {
        // If the constructor throws, _journal stays null and the next call tries again.
        _journal = std::make_unique<WriteJournal>(_path);
    }
    return *_journal;
}

Box *BoxStore::box(const QString &name)
{
    const auto it = _boxes.find(name);
    return it == _boxes.end() ? nullptr : it->second.get();
}

QString BoxStore::defaultDataDir()
{
    const QString env = qEnvironmentVariable("ORVANTO_DATA_DIR");
    if (!env.isEmpty()) {
        return env;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
