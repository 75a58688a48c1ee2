// The hub's side of the settings store: the credentials that the secret store answers after
// start-up, and the report of a save that the secret store refused.

#include "app/hub/app_state.h"

#include "app/errors/error_center_log.h"
#include "app/shell/runtime_status_model.h"
#include "app/settings/settings_model.h"
#include "app/settings/settings_store.h"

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
    // A plain-text key the secret store refused stays in the document and works; the user
    // learns that it is not where it belongs.
    if (stored.failure)
        self->reportSettingsSaveFailureWhenStarted(stored.failure->message);
}

void AppState::saveSettings(const AppSettings& settings)
{
    auto saving = m_settingsStore->save(settings);
    reportSettingsSave(std::move(saving));
}

QCoro::Task<> AppState::reportSettingsSave(QCoro::Task<Result<Done, SettingsStoreError>> save)
{
    QPointer<AppState> self(this);
    const Result<Done, SettingsStoreError> saved = co_await std::move(save);
    if (saved || !self)
        co_return;
    self->reportSettingsSaveFailureWhenStarted(saved.error().message);
}

void AppState::reportSettingsSaveFailureWhenStarted(const QString& description)
{
    // The start-up sequence ends with the ready text, which would hide the failure: it is
    // told once the sequence is over.
    if (m_runningStartupSequence) {
        m_startupSettingsSaveFailure = description;
        return;
    }
    reportSettingsSaveFailure(description);
}

void AppState::reportSettingsSaveFailure(const QString& description)
{
    const QString title = QStringLiteral("Failed to save settings");
    m_runtimeStatus->setStatusMessage(title + QStringLiteral(": ") + description);
    m_errorCenter->recordAppError(title, description, QStringLiteral("general"), std::nullopt, {});
}

} // namespace venkal
