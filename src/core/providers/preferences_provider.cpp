/*
 * Opens the settings store inside a coroutine, so that a failure leaves as an exception through
 * the task and not as an unusable store.
 */
#include "core/providers/preferences_provider.h"

#include "core/helper/errors.h"

PreferencesProviders::PreferencesProviders(StateContainer & /*container*/)
    : _preferences([] { return abrirPreferencias(); })
{
}

QCoro::Task<std::shared_ptr<QSettings>> PreferencesProviders::abrirPreferencias()
{
    auto settings = std::make_shared<QSettings>(QSettings::UserScope, QStringLiteral("Orvanto"),
                                                QStringLiteral("orvanto"));
    // QSettings does not throw on an access or format error; it only records it in status().
    if (settings->status() != QSettings::NoError) {
        throw AppException(QStringLiteral("não foi possível abrir as preferências"));
    }
    co_return settings;
}
