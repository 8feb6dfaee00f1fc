#include "core/state/state_container.h"

#include "core/helper/clock.h"
#include "core/helper/errors.h"
#include "core/services/graphql_service.h"
#include "core/storage/box_store.h"

#include <QNetworkAccessManager>

StateContainer::StateContainer(Options options, QObject *parent)
    : QObject(parent), _constants(std::move(options.constants)), _boxStore(options.boxStore)
{
    if (options.clock) {
        _clock = options.clock;
    } else {
        _ownClock = std::make_unique<SystemClock>();
        _clock = _ownClock.get();
    }
}

StateContainer::~StateContainer() { disposeAll(); }

void StateContainer::disposeAll()
{
    while (!_ordered.empty()) {
        _ordered.pop_back();
    }
    _groups.clear();
}

BoxStore &StateContainer::boxStore()
{
    if (!_boxStore) {
        throw AppException(QStringLiteral("armazenamento local não aberto"));
    }
    return *_boxStore;
}

QNetworkAccessManager &StateContainer::network()
{
    if (!_network) {
        _network = std::make_unique<QNetworkAccessManager>();
        _network->setAutoDeleteReplies(false);
    }
    return *_network;
}

GraphQLService &StateContainer::graphQL()
{
    if (!_graphQL) {
        _graphQL = std::make_unique<GraphQLService>(_constants.graphqlEndpoint(), network());
    }
    return *_graphQL;
}
