#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <map>
#include <memory>
#include <optional>

class BoxStore;

// One named box: a persistent map from text keys to text values (JSON for the timers).
class Box {
public:
    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] std::optional<QByteArray> get(const QString &key);
    [[nodiscard]] std::optional<QJsonObject> getJson(const QString &key);
    void put(const QString &key, const QByteArray &value);
    void remove(const QString &key);
    [[nodiscard]] QStringList keys();

private:
    friend class BoxStore;
    Box(QString name, QSqlDatabase db, QString table);
    QString _name;
    QSqlDatabase _db;
    QString _table;
    std::unique_ptr<QSqlQuery> _get;
    std::unique_ptr<QSqlQuery> _put;
};

// The local key-value store: one SQLite file in the data folder, one table per box. Writes are
// small and synchronous (WAL, synchronous=NORMAL: crash-safe and cheap enough for one write a
// second per running timer).
class BoxStore {
public:
    // Opens (creating when needed) the store in `dataDir`; raises AppException on failure.
    static std::unique_ptr<BoxStore> open(const QString &dataDir);
    ~BoxStore();
    BoxStore(const BoxStore &) = delete;
    BoxStore &operator=(const BoxStore &) = delete;

    // Opens (creating when needed) a box; raises AppException on failure.
    Box &openBox(const QString &name);
    // A box opened before, or null.
    [[nodiscard]] Box *box(const QString &name);
    [[nodiscard]] QString filePath() const { return _path; }

    // Where the store lives: ORVANTO_DATA_DIR, else the platform's application data folder.
    [[nodiscard]] static QString defaultDataDir();

private:
    BoxStore(QString connection, QString path);
    QString _connection;
    QString _path;
    std::map<QString, std::unique_ptr<Box>> _boxes;
};
