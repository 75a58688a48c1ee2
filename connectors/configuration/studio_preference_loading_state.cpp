#include "connectors/configuration/studio_preference_loading_state.h"

#include <QPointer>

namespace venkal {

StudioPreferenceLoadingState::StudioPreferenceLoadingState(QObject* parent)
    : QObject(parent)
{
}

StudioPreferenceLoadingState::~StudioPreferenceLoadingState()
{
    if (m_operation)
        m_operation->cancel();
}

void StudioPreferenceLoadingState::cancel()
{
    m_generation = QUuid::createUuid();
    if (m_operation)
        m_operation->cancel();
    m_operation.reset();
    m_isLoading = false;
    m_savingKind.reset();
    emit changed();
}

void StudioPreferenceLoadingState::showLocal(const std::optional<StudioPreferenceCatalog>& catalog)
{
    cancel();
    m_catalog = catalog;
    m_hasLoadedOptions = false;
    m_hasError = !catalog;
    emit changed();
}

void StudioPreferenceLoadingState::updateLocal(const StudioPreferenceCatalog& local)
{
    const std::optional<StudioPreferenceCatalog> current = m_catalog;
    cancel();
    if (current && current->scope == local.scope) {
        StudioPreferenceCatalog kept = *current;
        kept.saved = StudioPreferenceCatalog::explicitPreferences(local.saved, current->scope);
        m_catalog = kept;
    } else {
        m_catalog = local;
        m_hasLoadedOptions = false;
    }
    m_hasError = false;
    emit changed();
}

bool StudioPreferenceLoadingState::refresh(Loader loader)
{
    if (m_isLoading || m_savingKind)
        return false;
    return start(std::nullopt, std::move(loader));
}

bool StudioPreferenceLoadingState::save(VoiceCommandOutcomeKind kind, Loader loader)
{
    if (m_savingKind)
        return false;
    return start(kind, std::move(loader));
}

bool StudioPreferenceLoadingState::start(std::optional<VoiceCommandOutcomeKind> kind, Loader loader)
{
    if (!m_catalog || !loader)
        return false;
    const VoiceCommandCapabilityProfileScope startScope = m_catalog->scope;
    cancel();
    const QUuid token = m_generation;
    m_isLoading = !kind;
    m_savingKind = kind;
    m_hasError = false;
    CancellationToken cancellation;
    m_operation = cancellation;
    emit changed();
    QCoro::connect(run(token, startScope, std::move(loader), cancellation), this, [] { });
    return true;
}

// Runs detached: it holds the state only weakly and acts only while its generation is the
// current one.
QCoro::Task<void> StudioPreferenceLoadingState::run(
    QUuid token, VoiceCommandCapabilityProfileScope startScope, Loader loader, CancellationToken cancellation)
{
    QPointer<StudioPreferenceLoadingState> self(this);
    std::optional<StudioPreferenceCatalog> result;
    if (!cancellation.isCancelled()) {
        auto loading = loader(cancellation);
        result = co_await std::move(loading);
    }
    if (!self || cancellation.isCancelled() || self->m_generation != token)
        co_return;
    if (!result) {
        self->settle(true);
        co_return;
    }
    // A result of another account scope than the work began with is nobody's to show.
    if (result->scope != startScope || !self->m_catalog || self->m_catalog->scope != startScope) {
        self->settle(true);
        co_return;
    }
    self->m_catalog = std::move(result);
    self->m_hasLoadedOptions = true;
    self->settle(false);
}

void StudioPreferenceLoadingState::settle(bool failed)
{
    if (failed)
        m_hasError = true;
    m_isLoading = false;
    m_savingKind.reset();
    m_operation.reset();
    emit changed();
}

} // namespace venkal

#include "moc_studio_preference_loading_state.cpp"
