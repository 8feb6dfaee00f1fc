#pragma once

#include "core/state/data_source.h"

#include <QSettings>
#include <memory>

class StateContainer;

// The platform preferences store (QSettings), opened once for the logging flow. The flow can
// only be created once the store is open, and the logging page shows a loading view until then;
// nothing is read from or written to the store.
//
// Obtain with container.get<PreferencesProviders>(); the logging page watches
// preferencesProvider() and asks for the flow in its data branch.
class PreferencesProviders {
public:
    explicit PreferencesProviders(StateContainer &container);
    PreferencesProviders(const PreferencesProviders &) = delete;
    PreferencesProviders &operator=(const PreferencesProviders &) = delete;

    // Opens the store on first use; an error value when the platform refuses it.
    [[nodiscard]] DataSource<std::shared_ptr<QSettings>> &preferencesProvider()
    {
        return _preferences;
    }

private:
    static QCoro::Task<std::shared_ptr<QSettings>> abrirPreferencias();

    DataSource<std::shared_ptr<QSettings>> _preferences;
};
