#include "connector-settings/studio/studio_intent_preferences_model.h"

#include "app/account/hub_account_state.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/settings/settings_model.h"
#include "connectors/configuration/studio_connection_models.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <utility>

namespace venkal {

AppStateStudioIntentPreferencesOperations::AppStateStudioIntentPreferencesOperations(AppState& state)
    : m_state(&state)
{
}

QList<VoiceWorkflowConnectorConfig> AppStateStudioIntentPreferencesOperations::connectors() const
{
    return m_state ? m_state->panels().voiceWorkflowConnectors() : QList<VoiceWorkflowConnectorConfig> {};
}

InterfaceLanguage AppStateStudioIntentPreferencesOperations::interfaceLanguage() const
{
    return m_state ? m_state->settingsModel().value().interfaceLanguage : InterfaceLanguage::english;
}

std::optional<VoiceCommandCapabilityProfileScope> AppStateStudioIntentPreferencesOperations::currentScope() const
{
    return m_state ? m_state->vozudiRidiCapabilityProfileScope() : std::nullopt;
}

std::optional<StudioPreferenceCatalog> AppStateStudioIntentPreferencesOperations::localCatalog()
{
    if (!m_state)
        return std::nullopt;
    Result<StudioPreferenceCatalog, StudioPreferenceCatalogError> local = m_state->localStudioPreferenceCatalog();
    if (!local)
        return std::nullopt;
    return std::move(local).value();
}

QCoro::Task<std::optional<StudioPreferenceCatalog>> AppStateStudioIntentPreferencesOperations::loadCatalog(CancellationToken cancellation)
{
    const QPointer<AppState> state = m_state;
    if (!state)
        co_return std::nullopt;
    auto loading = state->loadStudioPreferenceCatalog(std::move(cancellation));
    Result<StudioPreferenceCatalog, StudioPreferenceCatalogError> loaded = co_await std::move(loading);
    if (!loaded)
        co_return std::nullopt;
    co_return std::move(loaded).value();
}

QCoro::Task<std::optional<StudioPreferenceCatalog>> AppStateStudioIntentPreferencesOperations::setPreference(
    StudioPreferenceOption option, VoiceCommandOutcomeKind kind, VoiceCommandCapabilityProfileScope scope, CancellationToken cancellation)
{
    const QPointer<AppState> state = m_state;
    if (!state)
        co_return std::nullopt;
    auto saving = state->setStudioPreference(
        std::move(option), kind, VoiceCommandPreferenceContext::default_, std::move(scope), std::move(cancellation));
    Result<StudioPreferenceCatalog, StudioPreferenceCatalogError> saved = co_await std::move(saving);
    if (!saved)
        co_return std::nullopt;
    co_return std::move(saved).value();
}

void AppStateStudioIntentPreferencesOperations::clearStoredPreference(const VoiceCommandAppPreferenceKey& key)
{
    if (m_state)
        UserDefaultsVoiceCommandAppPreferenceStore(m_state->standardDefaults()).clear(key);
}

void AppStateStudioIntentPreferencesOperations::observe(QObject* context, std::function<void()> onChange)
{
    if (!m_state)
        return;
    QObject::connect(&m_state->account(), &HubAccountState::firebaseAuthenticatedUserChanged, context, onChange);
    QObject::connect(&m_state->panels(), &HubPanelState::voiceWorkflowConnectorsChanged, context, onChange);
}

StudioIntentPreferencesModel::StudioIntentPreferencesModel(
    StudioIntentPreferencesOperations& operations, BusyChanged onBusyChanged, QObject* parent)
    : QObject(parent)
    , m_operations(operations)
    , m_onBusyChanged(std::move(onBusyChanged))
{
    m_loading = new StudioPreferenceLoadingState(this);
    connect(m_loading, &StudioPreferenceLoadingState::changed, this, [this] {
        reportBusy();
        emit changed();
    });
    // Another account or another connector list: what was loaded no longer holds.
    m_operations.observe(this, [this] { showLocal(); });
}

StudioIntentPreferencesModel::~StudioIntentPreferencesModel() = default;

QList<VoiceCommandOutcomeKind> StudioIntentPreferencesModel::kinds()
{
    return { VoiceCommandOutcomeKind::calendarEvent, VoiceCommandOutcomeKind::note, VoiceCommandOutcomeKind::reminder,
        VoiceCommandOutcomeKind::task, VoiceCommandOutcomeKind::draft };
}

InterfaceLanguage StudioIntentPreferencesModel::language() const { return m_operations.interfaceLanguage(); }

QString StudioIntentPreferencesModel::text(StudioPreferenceCopy::Key key) const { return StudioPreferenceCopy::text(key, language()); }

QString StudioIntentPreferencesModel::loadingText() const
{
    return StudioConnectionCopy::text(StudioConnectionCopy::Key::loading, language());
}

StudioIntentPreferencesModel::Row StudioIntentPreferencesModel::row(VoiceCommandOutcomeKind kind) const
{
    Row row;
    row.kind = kind;
    row.title = VoiceCommandPreviewCopy::outcomeType(kind, language());
    row.accessibilityTitle = StudioConnectionCopy::text(StudioConnectionCopy::Key::chooseDestination, language());
    const std::optional<StudioPreferenceCatalog>& catalog = m_loading->catalog();
    if (!catalog) {
        row.selectionTitle = QStringLiteral("—");
        return row;
    }
    const QList<VoiceWorkflowConnectorConfig> connectors = m_operations.connectors();
    row.hasSavedPreference = catalog->savedPreference(kind).has_value();
    for (const StudioPreferenceOption& option : catalog->options) {
        if (option.outcomeKind == kind)
            row.options.append(option);
    }
    row.selectionTitle = catalog->selectionTitle(kind, connectors, language());
    row.connector = catalog->savedConnector(kind, connectors);
    row.isEnabled = m_loading->savingKind() != kind;
    return row;
}

QString StudioIntentPreferencesModel::optionTitle(const StudioPreferenceOption& option) const
{
    const std::optional<StudioPreferenceCatalog>& catalog = m_loading->catalog();
    const QString label = catalog ? catalog->labels.value(option) : QString();
    return label.isEmpty() ? text(StudioPreferenceCopy::Key::chooseAgain) : label;
}

std::optional<VoiceWorkflowConnectorConfig> StudioIntentPreferencesModel::optionConnector(const StudioPreferenceOption& option) const
{
    return studioPreferenceConnector(option.connectorInstanceID, m_operations.connectors());
}

bool StudioIntentPreferencesModel::showsNoDestinations(VoiceCommandOutcomeKind kind) const
{
    return row(kind).options.isEmpty() && m_loading->hasLoadedOptions() && !m_loading->isLoading() && !m_loading->hasError();
}

void StudioIntentPreferencesModel::appeared() { showLocal(); }

void StudioIntentPreferencesModel::disappeared()
{
    m_loading->cancel();
    m_pickerKind.reset();
    m_reportedSavingKind.reset();
    if (m_onBusyChanged)
        m_onBusyChanged(false);
    emit changed();
}

void StudioIntentPreferencesModel::openPicker(VoiceCommandOutcomeKind kind)
{
    m_pickerKind = kind;
    emit changed();
    // The first opening loads the backend's options; later ones use what was loaded.
    if (!m_loading->hasLoadedOptions())
        refresh();
}

void StudioIntentPreferencesModel::closePicker(VoiceCommandOutcomeKind kind)
{
    if (m_pickerKind != kind)
        return;
    m_pickerKind.reset();
    emit changed();
}

void StudioIntentPreferencesModel::showLocal()
{
    m_pickerKind.reset();
    m_loading->showLocal(m_operations.localCatalog());
    if (m_onBusyChanged)
        m_onBusyChanged(false);
    emit changed();
}

void StudioIntentPreferencesModel::refresh()
{
    StudioIntentPreferencesOperations* operations = &m_operations;
    const QPointer<StudioIntentPreferencesModel> self(this);
    m_loading->refresh([operations, self](CancellationToken cancellation) -> QCoro::Task<std::optional<StudioPreferenceCatalog>> {
        if (!self)
            co_return std::nullopt;
        auto loading = operations->loadCatalog(std::move(cancellation));
        co_return co_await std::move(loading);
    });
}

void StudioIntentPreferencesModel::set(const StudioPreferenceOption& option, VoiceCommandOutcomeKind kind)
{
    const std::optional<StudioPreferenceCatalog>& catalog = m_loading->catalog();
    if (!catalog)
        return;
    m_pickerKind.reset();
    emit changed();
    StudioIntentPreferencesOperations* operations = &m_operations;
    const QPointer<StudioIntentPreferencesModel> self(this);
    const VoiceCommandCapabilityProfileScope scope = catalog->scope;
    m_loading->save(kind,
        [operations, self, option, kind, scope](CancellationToken cancellation) -> QCoro::Task<std::optional<StudioPreferenceCatalog>> {
            if (!self)
                co_return std::nullopt;
            auto saving = operations->setPreference(option, kind, scope, std::move(cancellation));
            co_return co_await std::move(saving);
        });
}

void StudioIntentPreferencesModel::clear(VoiceCommandOutcomeKind kind)
{
    const std::optional<StudioPreferenceCatalog> catalog = m_loading->catalog();
    if (!catalog)
        return;
    m_pickerKind.reset();
    const std::optional<VoiceCommandCapabilityProfileScope> scope = m_operations.currentScope();
    // Another account than the catalog's: nothing of the shown one is removed.
    if (!scope || scope->accountScope != catalog->scope.accountScope || scope->environment != catalog->scope.environment) {
        showLocal();
        return;
    }
    m_operations.clearStoredPreference({ scope->accountScope, scope->environment, kind, VoiceCommandPreferenceContext::default_ });
    const std::optional<StudioPreferenceCatalog> local = m_operations.localCatalog();
    if (!local) {
        showLocal();
        return;
    }
    m_loading->updateLocal(*local);
    emit changed();
}

void StudioIntentPreferencesModel::reportBusy()
{
    const std::optional<VoiceCommandOutcomeKind> saving = m_loading->savingKind();
    if (saving.has_value() == m_reportedSavingKind.has_value() && saving == m_reportedSavingKind)
        return;
    const bool wasBusy = m_reportedSavingKind.has_value();
    m_reportedSavingKind = saving;
    if (m_onBusyChanged && (wasBusy != saving.has_value() || saving))
        m_onBusyChanged(saving.has_value());
}

} // namespace venkal

#include "moc_studio_intent_preferences_model.cpp"
