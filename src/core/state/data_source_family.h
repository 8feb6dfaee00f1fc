#pragma once

#include "core/state/data_source.h"

#include <QObject>
#include <functional>
#include <memory>
#include <unordered_map>

// One data source per key, found by the key's value (numbers, texts, std::optional keys and
// small structs with operator== and a std::hash specialisation). Keep-alive members live as long
// as the family; auto-dispose members are dropped once nothing watches or awaits them.
template<typename K, typename T, typename Hash = std::hash<K>>
class DataSourceFamily {
public:
    using Loader = std::function<QCoro::Task<T>(const K &)>;

    explicit DataSourceFamily(Loader loader,
                              DataSourceBase::Lifetime lifetime = DataSourceBase::Lifetime::KeepAlive)
        : _loader(std::move(loader)), _lifetime(lifetime), _guard(std::make_unique<QObject>())
    {
    }
    DataSourceFamily(const DataSourceFamily &) = delete;
    DataSourceFamily &operator=(const DataSourceFamily &) = delete;

    // The member for `key`, created on first use.
    DataSource<T> &operator()(const K &key)
    {
        auto it = _members.find(key);
        if (it != _members.end()) {
            return *it->second;
        }
        auto loader = _loader;
        auto *source = new DataSource<T>([loader, key] { return loader(key); }, _lifetime,
                                         _guard.get());
        _members.emplace(key, source);
        if (_lifetime == DataSourceBase::Lifetime::AutoDispose) {
            QObject::connect(source, &DataSourceBase::unused, _guard.get(), [this, key, source] {
                auto found = _members.find(key);
                if (found != _members.end() && found->second == source) {
                    _members.erase(found);
                    source->deleteLater();
                }
            });
        }
        return *source;
    }

    [[nodiscard]] bool contains(const K &key) const { return _members.count(key) > 0; }
    [[nodiscard]] std::size_t size() const { return _members.size(); }

    void invalidateAll()
    {
        for (auto &[k, s] : _members) {
            s->invalidate();
        }
    }
    void resetAll()
    {
        for (auto &[k, s] : _members) {
            s->reset();
        }
    }
    template<typename Fn>
    void forEach(Fn fn)
    {
        for (auto &[k, s] : _members) {
            fn(k, *s);
        }
    }

private:
    Loader _loader;
    DataSourceBase::Lifetime _lifetime;
    std::unique_ptr<QObject> _guard; // parent of the members; destroys them with the family
    std::unordered_map<K, DataSource<T> *, Hash> _members;
};

// std::optional keys hash through their value (an absent key is a key of its own).
template<typename V>
struct OptionalKeyHash {
    std::size_t operator()(const std::optional<V> &v) const
    {
        return v ? std::hash<V>{}(*v) ^ 0x9e3779b9u : 0x51ed27u;
    }
};
