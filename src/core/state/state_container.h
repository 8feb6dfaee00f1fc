#pragma once

#include "core/constants/app_constants.h"

#include <QObject>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

class BoxStore;
class Clock;
class GraphQLService;
class QNetworkAccessManager;

// The root state container: created once in main (and once per test), handed to screens by
// reference. It owns the shared services and, through get<T>(), one instance of each subsystem's
// provider group (a class constructible from StateContainer&), created at first use and
// destroyed in reverse order of creation when the container goes.
//
// When it goes, the requests still on their way are aborted first, while the groups still
// exist: whoever awaits one resumes with a failure and unwinds, so no coroutine is left waiting
// for an answer that can no longer come.
class StateContainer : public QObject {
    Q_OBJECT
public:
    struct Options {
        AppConstants constants;
        BoxStore *boxStore = nullptr;   // not owned; opened by main (or the test)
        Clock *clock = nullptr;         // not owned; the system clock when null
    };

    explicit StateContainer(Options options, QObject *parent = nullptr);
    ~StateContainer() override;
    Q_DISABLE_COPY_MOVE(StateContainer)

    [[nodiscard]] const AppConstants &constants() const { return _constants; }
    [[nodiscard]] Clock &clock() { return *_clock; }
    [[nodiscard]] BoxStore &boxStore();
    [[nodiscard]] QNetworkAccessManager &network();
    // The one GraphQL client of the process, created at first use.
    [[nodiscard]] GraphQLService &graphQL();

    template<typename T>
    T &get()
    {
        const std::type_index key(typeid(T));
        auto it = _groups.find(key);
        if (it != _groups.end()) {
            return *static_cast<T *>(it->second);
        }
        auto holder = std::make_unique<Holder<T>>(*this);
        T *raw = &holder->value;
        _groups.emplace(key, raw);
        _ordered.push_back(std::move(holder));
        return *raw;
    }

    // Drops every provider group (in reverse order of creation); used when tearing down.
    void disposeAll();
    // Aborts every request of the container's network manager that has not finished yet (each
    // ends at once as cancelled); answers how many were aborted.
    int abortRequests();

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template<typename T>
    struct Holder final : HolderBase {
        explicit Holder(StateContainer &c) : value(c) {}
        T value;
    };

    AppConstants _constants;
    BoxStore *_boxStore;
    std::unique_ptr<Clock> _ownClock;
    Clock *_clock;
    std::unique_ptr<QNetworkAccessManager> _network;
    std::unique_ptr<GraphQLService> _graphQL;
    std::unordered_map<std::type_index, void *> _groups;
    std::vector<std::unique_ptr<HolderBase>> _ordered;
};
