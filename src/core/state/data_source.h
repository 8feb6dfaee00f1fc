#pragma once

#include "core/helper/errors.h"
#include "core/state/async_value.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

class DataSourceBase;

// A watch on a data source, owned by whoever shows its value. While at least one watch exists
// the source keeps itself loaded (reloads run at once); destroying the last watch of an
// auto-dispose source drops its value.
class Watch {
public:
    Watch() = default;
    Watch(DataSourceBase *source, QMetaObject::Connection connection);
    Watch(Watch &&other) noexcept;
    Watch &operator=(Watch &&other) noexcept;
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;
    ~Watch();
    void release();
    [[nodiscard]] bool isActive() const { return !_source.isNull(); }

private:
    QPointer<DataSourceBase> _source;
    QMetaObject::Connection _connection;
};

// The untyped part of a data source: signals, watcher count and lifetime.
class DataSourceBase : public QObject {
    Q_OBJECT
public:
    enum class Lifetime { KeepAlive, AutoDispose };

    explicit DataSourceBase(Lifetime lifetime, QObject *parent = nullptr)
        : QObject(parent), _lifetime(lifetime)
    {
    }
    // Whoever still awaits a load resumes now and learns that the source is gone.
    ~DataSourceBase() override;

    [[nodiscard]] Lifetime lifetime() const { return _lifetime; }
    [[nodiscard]] int watcherCount() const { return _watchers; }
    [[nodiscard]] bool isLoadRunning() const { return _loading; }

    // Reload keeping the last value visible (an operation changed the data on the server).
    virtual void invalidate() = 0;
    // Drop the value and show loading, then reload (something it depends on has changed).
    virtual void reset() = 0;

Q_SIGNALS:
    void changed();
    // A load finished, with data or an error.
    void settled();
    // An auto-dispose source has no watcher and no load any more: its owner may drop it.
    void unused();
    // The first watch began, or the last one ended (derived sources follow their inputs only
    // while they are watched themselves).
    void watched();
    void unwatched();

protected:
    friend class Watch;
    void addWatcher();
    void removeWatcher();
    virtual void onFirstWatcher() = 0;
    virtual void onLastWatcherGone() = 0;
    void checkUnused();
    // Resumes (from the event loop) the coroutines waiting in future() for a load to settle.
    void resumeWaiters();

    // The coroutines waiting for a load to settle. Shared with them and with the posted
    // resumption, which may run after the source is gone.
    struct Waiters {
        bool closed = false; // the source is gone
        std::vector<std::coroutine_handle<>> handles;
        void resumeAll()
        {
            auto pending = std::move(handles);
            handles.clear();
            for (auto h : pending) {
                h.resume();
            }
        }
    };
    struct SettledAwaiter {
        std::shared_ptr<Waiters> waiters;
        [[nodiscard]] bool await_ready() const noexcept { return waiters->closed; }
        void await_suspend(std::coroutine_handle<> h) { waiters->handles.push_back(h); }
        void await_resume() const noexcept {}
    };

    Lifetime _lifetime;
    int _watchers = 0;
    int _pins = 0;
    bool _loading = false;
    std::shared_ptr<Waiters> _waiters = std::make_shared<Waiters>();
};

// A cached asynchronous value loaded by a coroutine.
//
// Loads once, on first watch, read or future(); concurrent requests share one load; the value
// stays cached until invalidate() (reload, last value kept and marked refreshing) or reset()
// (reload showing loading). A reload runs at once when the source is watched, else at the next
// watch, read or future().
//
// The loader must not be a capturing coroutine lambda (its captures would die with the lambda
// object while the coroutine waits); use a plain lambda that returns the Task of a coroutine
// function or member, e.g. [repo] { return repo->listarDepartamentos(); }.
template<typename T>
class DataSource : public DataSourceBase {
public:
    using Loader = std::function<QCoro::Task<T>()>;

    explicit DataSource(Loader loader, Lifetime lifetime = Lifetime::KeepAlive,
                        QObject *parent = nullptr)
        : DataSourceBase(lifetime, parent), _loader(std::move(loader))
    {
    }

    // Watches the source: `onChange` runs on every change of the value. Starts a load when none
    // has been made or the value is stale.
    [[nodiscard]] Watch watch(QObject *receiver, std::function<void()> onChange)
    {
        auto connection = QObject::connect(this, &DataSourceBase::changed, receiver,
                                           [fn = std::move(onChange)] { fn(); });
        Watch w(this, connection);
        ensureLoaded();
        return w;
    }

    // The current value, starting a load when none has been made or the value is stale.
    [[nodiscard]] const AsyncValue<T> &read()
    {
        ensureLoaded();
        return _value;
    }
    // The current value without side effects.
    [[nodiscard]] const AsyncValue<T> &peek() const { return _value; }

    // Waits for the current (or a new) load and answers its value or rethrows its failure.
    // Raises AppException when the source goes away meanwhile (the container is torn down).
    QCoro::Task<T> future()
    {
        const std::shared_ptr<Waiters> waiters = _waiters;
        ++_pins;
        ensureLoaded();
        while (!waiters->closed && _loading) {
            SettledAwaiter settledAwaiter{waiters}; // a named awaiter (see OverlayDialog::result)
            co_await settledAwaiter;
        }
        if (waiters->closed) {
            throw AppException(QStringLiteral("fonte de dados encerrada"));
        }
        --_pins;
        const AsyncValue<T> v = _value;
        checkUnused();
        if (v.hasError()) {
            if (v.exception()) {
                std::rethrow_exception(v.exception());
            }
            throw AppException(v.errorText());
        }
        co_return v.value();
    }

    void invalidate() override
    {
        _stale = true;
        if (_watchers > 0) {
            startLoad(false);
        }
    }

    void reset() override
    {
        _stale = true;
        ++_generation; // an answer to the load before the reset is not taken
        _loading = false;
        _value = AsyncValue<T>::loading();
        Q_EMIT changed(); // watchers show loading now, not only when the new load ends
        if (_watchers > 0 || _pins > 0) {
            startLoad(true); // someone waits in future(): it gets the new load's answer
        } else {
            Q_EMIT settled();
            resumeWaiters();
        }
    }

    // Replaces the value locally (state holders that change their value without a request).
    void setValue(T value)
    {
        _value = AsyncValue<T>::data(std::move(value));
        Q_EMIT changed();
    }

private:
    void ensureLoaded()
    {
        if (_stale && !_loading) {
            startLoad(!_value.hasData() && !_value.hasError());
        }
    }

    void startLoad(bool showLoading)
    {
        _stale = false;
        _loading = true;
        const quint64 generation = ++_generation;
        if (showLoading) {
            _value = AsyncValue<T>::loading();
        } else if (!_value.isLoading()) {
            _value = _value.refreshing(true);
            Q_EMIT changed();
        }
        run(generation);
    }

    QCoro::Task<> run(quint64 generation)
    {
        QPointer<DataSourceBase> self(this);
        AsyncValue<T> result;
        try {
            T v = co_await _loader();
            result = AsyncValue<T>::data(std::move(v));
        } catch (...) {
            const auto e = std::current_exception();
            result = AsyncValue<T>::error(errorText(e), e);
        }
        if (!self || generation != _generation) {
            co_return;
        }
        _value = std::move(result);
        _loading = false;
        Q_EMIT changed();
        Q_EMIT settled();
        resumeWaiters();
        checkUnused();
    }

    void onFirstWatcher() override {}
    void onLastWatcherGone() override
    {
        if (_lifetime == Lifetime::AutoDispose && _pins == 0) {
            ++_generation;
            _loading = false;
            _stale = true;
            _value = AsyncValue<T>::loading();
            Q_EMIT settled();
            resumeWaiters();
        }
    }

    Loader _loader;
    AsyncValue<T> _value;
    bool _stale = true;
    quint64 _generation = 0;
};
