#include "core/state/state_container.h"

#include "core/helper/clock.h"
#include "core/helper/errors.h"
#include "core/services/graphql_service.h"
#include "core/storage/box_store.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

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

StateContainer::~StateContainer()
{
    abortRequests();
    disposeAll();
    // Whatever the groups started while going away ends too, before the manager goes.
    abortRequests();
}

int StateContainer::abortRequests()
{
    if (!_network) {
        return 0;
    }
    int total = 0;
    // An aborted request resumes its awaiting coroutine at once, which may send another one:
    // repeat until none is left (a bounded number of rounds).
    for (int round = 0; round < 16; ++round) {
        int aborted = 0;
        // Guarded before any abort: resumed code may delete replies on the way.
        QList<QPointer<QNetworkReply>> replies;
        for (QNetworkReply *r :
             _network->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly)) {
            replies << r;
        }
        for (const auto &reply : replies) {
            if (reply && !reply->isFinished()) {
                reply->abort();
                ++aborted;
            }
        }
        total += aborted;
        if (aborted == 0) {
            break;
        }
    }
    return total;
}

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
