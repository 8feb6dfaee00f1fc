/*
 * Counts the watches and pins on a data source and signals when the first watch begins, the last
 * one ends, or an auto-dispose source falls idle. A Watch adds itself on construction and removes
 * itself on release, and settled loads wake waiting coroutines through the event loop.
 */
#include "core/state/data_source.h"

Watch::Watch(DataSourceBase *source, QMetaObject::Connection connection)
    : _source(source), _connection(std::move(connection))
{
    if (source) {
        source->addWatcher();
    }
}

Watch::Watch(Watch &&other) noexcept
    : _source(std::move(other._source)), _connection(std::move(other._connection))
{
    // The moved-from watch is destroyed too, and must not lower the count a second time.
    other._source = nullptr;
}

Watch &Watch::operator=(Watch &&other) noexcept
{
    if (this != &other) {
        release();
        _source = std::move(other._source);
        _connection = std::move(other._connection);
        other._source = nullptr;
    }
    return *this;
}

Watch::~Watch() { release(); }

void Watch::release()
{
    QObject::disconnect(_connection);
    if (auto *s = _source.data()) {
        _source = nullptr;
        s->removeWatcher();
    }
}

void DataSourceBase::addWatcher()
{
    if (_watchers++ == 0) {
        onFirstWatcher();
        Q_EMIT watched();
    }
}

void DataSourceBase::removeWatcher()
{
    if (_watchers > 0 && --_watchers == 0) {
        onLastWatcherGone();
        Q_EMIT unwatched();
        checkUnused();
    }
}

void DataSourceBase::checkUnused()
{
    if (_lifetime == Lifetime::AutoDispose && _watchers == 0 && _pins == 0 && !_loading) {
        Q_EMIT unused();
    }
}

DataSourceBase::~DataSourceBase()
{
    // Set before resuming, so that future() leaves its loop and throws without touching the source
    // again.
    _waiters->closed = true;
    _waiters->resumeAll();
}

void DataSourceBase::resumeWaiters()
{
    if (_waiters->handles.empty()) {
        return;
    }
    // From the event loop, as a queued signal would: the waiter does not run inside the code
    // that settled the load.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [w = _waiters] { w->resumeAll(); }, Qt::QueuedConnection);
}
