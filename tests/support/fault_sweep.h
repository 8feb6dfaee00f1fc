#pragma once

#include "app/my_app.h"
#include "core/providers/write_journal_notifier.h"
#include "core/state/state_container.h"
#include "support/devserver.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

// What the fault sweeps share: the effects a fault of the demo backend can have, how one is
// registered, and the window a sweep runs in. A sweep runs each operation of a screen under each
// effect in turn; the screen must survive, tell the failure, keep what was entered and work
// again once the fault is cleared.
namespace faults {

struct Effect {
    const char *name;
    QByteArray json;       // the effect's members of a fault description
    bool malformed = false; // the answer is no JSON at all
};

// The effects, in the order the sweeps run them. GraphQL operations can also answer with a
// GraphQL error.
inline QList<Effect> effects(bool graphql = false)
{
    QList<Effect> list{{"500", R"("status":500)"},
                       {"corpo malformado", R"("malformed":true)", true}};
    if (graphql) {
        list.append(Effect{"erro GraphQL", R"("graphqlError":"Banco indisponível")"});
    }
    list.append(Effect{"conexão perdida", R"("drop":true)"});
    return list;
}

// The effects as the rows of a data-driven test (one column, "effect").
inline void addEffectRows(bool graphql)
{
    QTest::addColumn<QByteArray>("effect");
    for (const Effect &e : effects(graphql)) {
        QTest::newRow(e.name) << e.json;
    }
}

// True in the rows whose answer is no usable answer for an operator's write (a 500, a body that
// is not a GraphQL answer, a dropped connection): the write may have been carried out, so the
// journal keeps it; only a GraphQL error is a refusal.
inline bool writeKeptRow(const char *name)
{
    return QByteArray(name) != "erro GraphQL";
}

// Registers a fault: `where` selects the request ("path": ... or "field": ...), `effect` is one of
// effects()' json.
inline bool inject(const QByteArray &where, const QByteArray &effect)
{
    return devserver::fault("{" + where + "," + effect + "}");
}

// The "path" member for inject().
inline QByteArray path(const QByteArray &p)
{
    return "\"path\":\"" + p + "\"";
}

// The application's window against the demo backend, shown at the tests' window size. With
// `daytimeClock` its clock reads the real time as if it were 10:00 (working hours, at any hour).
struct App {
    TestEnv env;
    MyApp app;
    explicit App(const QString &route, bool daytimeClock = false)
        : env(options(daytimeClock)), app(env.container(), MyApp::Options{route, route})
    {
        // The demo backend answers at once: an unknown write is settled after a few seconds
        // instead of the minute a real server may need.
        env.container().get<WriteJournalNotifier>().setPrazoServidorMs(3000);
        app.resize(th::windowSize());
        app.show();
    }

private:
    static TestEnv::Options options(bool daytimeClock)
    {
        TestEnv::Options o;
        o.baseUrl = devserver::baseUrl();
        o.daytimeClock = daytimeClock;
        return o;
    }
};

} // namespace faults
