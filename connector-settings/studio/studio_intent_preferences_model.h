#pragma once

#include "connectors/configuration/studio_preference_catalog.h"
#include "connectors/configuration/studio_preference_loading_state.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AppState;

// What the studio's destination preferences read and change: the connectors and the account
// scope, the local catalog, the backend's catalog and one choice recorded, and the stored
// preference of a key removed. `observe` hands in the reaction to a change of the signed-in
// account or of the connector list. The application's form is
// `AppStateStudioIntentPreferencesOperations`. GUI thread.
class StudioIntentPreferencesOperations {
public:
    virtual ~StudioIntentPreferencesOperations() = default;

    virtual QList<VoiceWorkflowConnectorConfig> connectors() const = 0;
    virtual InterfaceLanguage interfaceLanguage() const = 0;
    virtual std::optional<VoiceCommandCapabilityProfileScope> currentScope() const = 0;
    // None without an account scope.
    virtual std::optional<StudioPreferenceCatalog> localCatalog() = 0;
    // None when the load or the choice failed, or the scope changed meanwhile.
    virtual QCoro::Task<std::optional<StudioPreferenceCatalog>> loadCatalog(CancellationToken cancellation) = 0;
    virtual QCoro::Task<std::optional<StudioPreferenceCatalog>> setPreference(StudioPreferenceOption option,
        VoiceCommandOutcomeKind kind, VoiceCommandCapabilityProfileScope scope, CancellationToken cancellation)
        = 0;
    // Removes every remembered preference of the key, explicit or learned from earlier creates.
    virtual void clearStoredPreference(const VoiceCommandAppPreferenceKey& key) = 0;
    virtual void observe(QObject* context, std::function<void()> onChange) = 0;
};

class AppStateStudioIntentPreferencesOperations final : public StudioIntentPreferencesOperations {
public:
    explicit AppStateStudioIntentPreferencesOperations(AppState& state);

    QList<VoiceWorkflowConnectorConfig> connectors() const override;
    InterfaceLanguage interfaceLanguage() const override;
    std::optional<VoiceCommandCapabilityProfileScope> currentScope() const override;
    std::optional<StudioPreferenceCatalog> localCatalog() override;
    QCoro::Task<std::optional<StudioPreferenceCatalog>> loadCatalog(CancellationToken cancellation) override;
    QCoro::Task<std::optional<StudioPreferenceCatalog>> setPreference(StudioPreferenceOption option, VoiceCommandOutcomeKind kind,
        VoiceCommandCapabilityProfileScope scope, CancellationToken cancellation) override;
    void clearStoredPreference(const VoiceCommandAppPreferenceKey& key) override;
    void observe(QObject* context, std::function<void()> onChange) override;

private:
    QPointer<AppState> m_state;
};

// The studio's intent preferences: for each kind of item a voice command creates, the
// destination chosen for it and a picker of the destinations the backend offers. Shown, it
// lists the local catalog (the remembered choices) and loads the backend's options only when a
// picker first opens or Refresh is asked; an account or connector change goes back to the local
// catalog. A choice is saved through the loading state; a clear is local and at once. Whether a
// save runs is told to the host. GUI thread.
class StudioIntentPreferencesModel final : public QObject {
    Q_OBJECT
public:
    using BusyChanged = std::function<void(bool busy)>;

    StudioIntentPreferencesModel(StudioIntentPreferencesOperations& operations, BusyChanged onBusyChanged, QObject* parent = nullptr);
    ~StudioIntentPreferencesModel() override;

    // The kinds listed, in their order.
    static QList<VoiceCommandOutcomeKind> kinds();

    struct Row {
        VoiceCommandOutcomeKind kind = VoiceCommandOutcomeKind::note;
        QString title;
        QString selectionTitle;
        std::optional<VoiceWorkflowConnectorConfig> connector;
        QString accessibilityTitle;
        bool isEnabled = false;
        QList<StudioPreferenceOption> options;
        bool hasSavedPreference = false;
    };
    Row row(VoiceCommandOutcomeKind kind) const;
    // An option's title in the picker, "Choose again" without a label, and its connector.
    QString optionTitle(const StudioPreferenceOption& option) const;
    std::optional<VoiceWorkflowConnectorConfig> optionConnector(const StudioPreferenceOption& option) const;
    // The picker's "No available destinations": only after a load succeeded.
    bool showsNoDestinations(VoiceCommandOutcomeKind kind) const;
    QString text(StudioPreferenceCopy::Key key) const;
    QString loadingText() const;
    InterfaceLanguage language() const;

    const StudioPreferenceLoadingState& loading() const { return *m_loading; }
    bool isBusy() const { return m_loading->isLoading() || m_loading->savingKind().has_value(); }
    const std::optional<VoiceCommandOutcomeKind>& pickerKind() const { return m_pickerKind; }

    // The view appeared or went away.
    void appeared();
    void disappeared();
    // The picker of a kind opens (loading the options the first time) or closes; closing one
    // never closes another kind's.
    void openPicker(VoiceCommandOutcomeKind kind);
    void closePicker(VoiceCommandOutcomeKind kind);
    void showLocal();
    void refresh();
    void set(const StudioPreferenceOption& option, VoiceCommandOutcomeKind kind);
    void clear(VoiceCommandOutcomeKind kind);

signals:
    void changed();

private:
    void reportBusy();

    StudioIntentPreferencesOperations& m_operations;
    BusyChanged m_onBusyChanged;
    StudioPreferenceLoadingState* m_loading = nullptr;
    std::optional<VoiceCommandOutcomeKind> m_pickerKind;
    std::optional<VoiceCommandOutcomeKind> m_reportedSavingKind;
};

} // namespace venkal
