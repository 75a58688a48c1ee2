// The hub's side of the settings store: the credentials that the secret store answers after
// start-up.

#include "app/app_state.h"

#include "app/settings_model.h"
#include "app/settings_store.h"

#include <QPointer>

namespace venkal {

QCoro::Task<> AppState::applyStoredCredentials()
{
    QPointer<AppState> self(this);
    auto loading = m_settingsStore->loadCredentials();
    const SettingsStore::StoredCredentials stored = co_await std::move(loading);
    if (!self)
        co_return;
    // A key typed while the secret store was still answering stays; the stored one only
    // fills a key that is still empty. The store already holds it, so nothing is saved.
    AppSettings current = self->m_settingsModel->value();
    if (stored.fill(current))
        self->m_settingsModel->setValue(current);
}

void AppState::saveSettings(const AppSettings& settings)
{
    m_settingsStore->save(settings);
}

} // namespace venkal
