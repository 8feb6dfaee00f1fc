/*
 * Keeps a table of busy records and gives out move-only marks that free their entry when they are
 * released or destroyed. An entry and its mark share an id, so a mark can remove only the entry it
 * created.
 */
#include "presentation/widgets/record_work.h"

RecordWork::Mark::Mark(RecordWork *owner, QString key, quint64 id)
    : _owner(owner), _key(std::move(key)), _id(id)
{
}

RecordWork::Mark::Mark(Mark &&other) noexcept
    : _owner(std::move(other._owner)), _key(std::move(other._key)), _id(other._id)
{
    // Id 0 means nothing is held, so the moved-from mark's destructor frees nothing.
    other._id = 0;
}

RecordWork::Mark &RecordWork::Mark::operator=(Mark &&other) noexcept
{
    if (this != &other) {
        // Frees the record held so far before taking over the other one.
        release();
        _owner = std::move(other._owner);
        _key = std::move(other._key);
        _id = other._id;
        other._id = 0;
    }
    return *this;
}

RecordWork::Mark::~Mark()
{
    release();
}

void RecordWork::Mark::release()
{
    // The owner may be destroyed before its marks; the QPointer is then null and there is nothing
    // to free.
    if (_owner && _id != 0) {
        _owner->end(_key, _id);
    }
    _id = 0;
}

RecordWork::RecordWork(QObject *parent) : QObject(parent) {}

RecordWork::Mark RecordWork::begin(const QString &key, const QString &text)
{
    // Starts at 1, which keeps 0 free for inactive marks.
    const quint64 id = ++_next;
    _busy.insert(key, Entry{id, text});
    Q_EMIT changed(key);
    return Mark(this, key, id);
}

QString RecordWork::text(const QString &key) const
{
    return _busy.value(key).text;
}

void RecordWork::end(const QString &key, quint64 id)
{
    const auto it = _busy.constFind(key);
    if (it == _busy.constEnd() || it->id != id) {
        return; // a later work on the same record holds it now
    }
    // Removed before the signal, so slots find the record free.
    _busy.erase(it);
    Q_EMIT changed(key);
}
