#pragma once

#include "core/helper/errors.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <map>
#include <memory>
#include <optional>

class BoxStore;
class WriteJournal;

// One named box: a persistent map from text keys to text values (JSON for the timers).
class Box {
public:
    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] std::optional<QByteArray> get(const QString &key);
    [[nodiscard]] std::optional<QJsonObject> getJson(const QString &key);
    // Replaces the value of `key`; raises AppException naming the key when the write fails.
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

// Another running client holds the data folder (its lock file is taken).
class BoxStoreInUseError : public AppException {
public:
    explicit BoxStoreInUseError(const QString &dataDir)
        : AppException(QStringLiteral("a pasta de dados ") + dataDir +
                       QStringLiteral(" já está em uso por outro Orvanto aberto")),
          _dataDir(dataDir)
    {
    }
    [[nodiscard]] const QString &dataDir() const { return _dataDir; }

private:
    QString _dataDir;
};

// The local key-value store: one SQLite file in the data folder, one table per box. Writes are
// small and synchronous (WAL, synchronous=NORMAL: crash-safe and cheap enough for one write a
// second per running timer).
//
// One client per data folder: the store holds a lock file beside the database for as long as it
// is open, so a second client on the same folder cannot overwrite the first one's timers. The
// lock is taken before the database is touched.
class BoxStore {
public:
    // How long a write waits for another connection to the file (a backup tool, a viewer)
    // before it fails; short, because writes run on the user-interface thread.
    static constexpr int kBusyTimeoutMs = 2000;
    static constexpr auto kLockFileName = "orvanto_boxes.lock";

    // Opens (creating when needed) the store in `dataDir`; raises BoxStoreInUseError when another
    // client holds the folder, AppException on any other failure.
    static std::unique_ptr<BoxStore> open(const QString &dataDir);
    ~BoxStore();
    BoxStore(const BoxStore &) = delete;
    BoxStore &operator=(const BoxStore &) = delete;

    // Opens (creating when needed) a box; raises AppException on failure.
    Box &openBox(const QString &name);
    // A box opened before, or null.
    [[nodiscard]] Box *box(const QString &name);
    // The journal of operator writes, in the same file (opened at first use); raises
    // AppException when it cannot be opened.
    WriteJournal &journal();
    [[nodiscard]] QString filePath() const { return _path; }

    // Where the store lives: ORVANTO_DATA_DIR, else the platform's application data folder.
    [[nodiscard]] static QString defaultDataDir();

private:
    BoxStore(QString connection, QString path, std::unique_ptr<QLockFile> lock);
    QString _connection;
    QString _path;
    std::unique_ptr<QLockFile> _lock; // released last, after the database is closed
    std::map<QString, std::unique_ptr<Box>> _boxes;
    std::unique_ptr<WriteJournal> _journal;
};
