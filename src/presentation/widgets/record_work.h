#pragma once

#include "core/state/data_source.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

// The work a product tab runs on its records (a delete, a PDF upload or removal), by record key,
// from the moment it starts until its request and the reload after it have returned. A record
// with work running shows it ("Excluindo...", "Enviando PDF...") and offers no edit and no
// delete meanwhile: a second delete of the same row would only find it gone, and an edit built
// from the record as the card showed it would write back what the work is changing.
class RecordWork : public QObject {
    Q_OBJECT
public:
    // Keeps a record busy while it lives (movable; releasing twice is harmless).
    class Mark {
    public:
        Mark() = default;
        Mark(Mark &&other) noexcept;
        Mark &operator=(Mark &&other) noexcept;
        Mark(const Mark &) = delete;
        Mark &operator=(const Mark &) = delete;
        ~Mark();
        void release();
        [[nodiscard]] bool isActive() const { return !_owner.isNull() && _id != 0; }

    private:
        friend class RecordWork;
        Mark(RecordWork *owner, QString key, quint64 id);
        QPointer<RecordWork> _owner;
        QString _key;
        quint64 _id = 0;
    };

    explicit RecordWork(QObject *parent = nullptr);

    // Marks `key` busy with `text` (what its row shows) until the mark is released. The caller
    // checks isBusy() first: one work per record at a time.
    [[nodiscard]] Mark begin(const QString &key, const QString &text);
    [[nodiscard]] bool isBusy(const QString &key) const { return _busy.contains(key); }
    // What the record's row shows while it is busy (empty when it is not).
    [[nodiscard]] QString text(const QString &key) const;

    // Waits until the reload of `source` that an invalidation started has answered (at once when
    // none runs: a source nobody watches reloads at its next watch); its failure is the source's
    // to show, not the caller's.
    template<typename T> static QCoro::Task<> reloaded(DataSource<T> *source)
    {
        if (!source->isLoadRunning()) {
            co_return;
        }
        try {
            (void)co_await source->future();
        } catch (...) {
        }
    }

Q_SIGNALS:
    // `key` became busy or free.
    void changed(const QString &key);

private:
    void end(const QString &key, quint64 id);

    struct Entry {
        quint64 id = 0;
        QString text;
    };
    QHash<QString, Entry> _busy;
    quint64 _next = 0;
};
