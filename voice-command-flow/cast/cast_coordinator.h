#pragma once

#include "app/analytics/analytics_service.h"
#include "app/localization/interface_language.h"
#include "connector-errors/connector_failure.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"
#include "voice-command-adapter/voice_command_connector_adapter.h"
#include "voice-command-flow/copy/cast_copy.h"
#include "voice-commands/backend/voice_command_preview_endpoint_payload.h"
#include "voice-commands/effects/voice_command_execution_coordinator.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/models/voice_command_preview_source_context.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class VoiceCommandAppPreferenceStore;
class VoiceCommandPreviewEffectLedger;
class VoiceCommandPreviewHUDController;
class VoiceCommandPreviewServicing;
class VoiceCommandPreviewTargetPreferenceRecording;

// Whose and which data a cast belongs to. The language is what the preview is formatted in;
// currency never compares it.
struct CastScope {
    QString account;
    QString environment;
    InterfaceLanguage language = InterfaceLanguage::english;
    bool operator==(const CastScope&) const = default;
};

// What planning and requalification know of the user's connected applications.
struct CastCapabilities {
    VoiceCommandCapabilitySnapshot snapshot;
    QMap<QString, QString> targetLabels;
    QList<VoiceCommandAppPreference> preferences;
};

// The source a cast is started from: a selection read that ends after the user moved on (another
// draft, action, account or submission) belongs to nobody and is thrown away.
struct CastSourceCaptureIdentity {
    QUuid agentID;
    QUuid sourceSnapshotID;
    QString actionID;
    std::optional<QString> account;
    QString environment;
    QUuid generation;
    bool operator==(const CastSourceCaptureIdentity&) const = default;

    // The read's text, while the task is not cancelled and `current` is still this identity
    // both before and after the read; a cancellation otherwise.
    QCoro::Task<Result<std::optional<QString>, VoiceCommandPreviewBackendFailure>> capture(
        std::function<QCoro::Task<std::optional<QString>>()> read,
        std::function<std::optional<CastSourceCaptureIdentity>()> current, CancellationToken task = {}) const;
};

// The one owner of casts: selected, typed or pasted text and an optional instruction planned by
// the backend into a preview of items, shown in its own preview panel, confirmed, written item by
// item under the cast effect ledger, parked when another panel takes the screen or a new cast
// starts, and resumed from the tray or after a restart.
//
// It never refers to the hub: what it needs of it comes through `Parts`. Every step that waits
// re-checks afterwards that it is still current (its task not cancelled, the coordinator's
// lifecycle, the signed-in account and the environment; never the language) and otherwise
// touches nothing, logs nothing and records no failure. Its tasks hold it weakly. GUI thread.
class CastCoordinator final : public QObject {
    Q_OBJECT
public:
    static inline const QString policyScope = QStringLiteral("content_cast_preview_v1");
    // The input limits, in Unicode scalars.
    static constexpr qsizetype sourceLimit = 20000;
    static constexpr qsizetype instructionLimit = 1500;
    // A successful result stays this long on the panel.
    static constexpr qint64 resultSuccessLifetimeNanoseconds = 2000000000;

    using Failure = VoiceCommandPreviewBackendFailure;
    using DispatchAnswer = VoiceCommandConnectorAdapter::DispatchAnswer;
    using FormattingContext = std::optional<VoiceCommandPreviewFormattingContext>;
    using AuthorizeWrite = std::function<std::optional<ConnectorFailure>()>;

    struct Parts {
        // The cast's own snapshot store ("preview-v1.enc" and its "pending/" folder).
        std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery;
        std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger;
        // A new preview panel each time the cast replaces its panel; the coordinator owns it.
        std::function<std::unique_ptr<VoiceCommandPreviewHUDController>()> makeHUD;
        // The preview store's client of the preview operations (confirm, requalify).
        std::shared_ptr<VoiceCommandPreviewServicing> service;
        // The "create_preview" request of a cast, sent with the surface's rules and read back.
        std::function<QCoro::Task<Result<VoiceCommandPreviewPlan, Failure>>(
            PreviewEndpointPayload payload, QString idToken, CancellationToken task)>
            plan;
        std::function<std::optional<CastScope>()> scope;
        std::function<QCoro::Task<Result<CastCapabilities, Failure>>(std::optional<QUuid> agentID)> capabilities;
        // One confirmed item through the connector executor; `authorize` is asked right before
        // the provider request and a refusal there must leave the write unsent.
        std::function<QCoro::Task<DispatchAnswer>(VoiceCommandConfirmedOutcome outcome, QString confirmedAt,
            FormattingContext formatting, AuthorizeWrite authorize, CancellationToken cancellation)>
            dispatch;
        // The executor's read-back of an interrupted write; never writes.
        std::function<QCoro::Task<DispatchAnswer>(VoiceCommandConfirmedOutcome outcome, QString providerObjectReference,
            QString confirmedAt, FormattingContext formatting, CancellationToken cancellation)>
            reconcile;
        std::shared_ptr<VoiceCommandAppPreferenceStore> preferences;
        std::shared_ptr<VoiceCommandPreviewTargetPreferenceRecording> targets;
        VoiceCommandExecutionCoordinator::ReadBackOffered readBackOffered;
        VoiceCommandPreviewStore::IDTokenProvider token;
        // The user's own names of saved connections, for the cast panel's cards.
        VoiceCommandPreviewStore::LocalAppDisplayName localAppDisplayName;
        std::function<void(const VoiceCommandPreviewOutcome& outcome)> onRecovery;
        std::function<void()> changed;
        std::function<void(const QString& event, const AnalyticsParameters& parameters)> analytics;
        // true: the planning progress is shown with the cancel action; false: hidden while it is
        // still the one shown.
        std::function<void(bool shown, std::function<void()> cancel)> planning;
        // A result of the confirmed plan once none of its items is still to be written (every
        // item written, refused or failed); a run's items written one by one tell it once at the end.
        std::function<void(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result,
            const std::optional<QUuid>& agentID)>
            resultObserved;
        std::function<void(const Failure& failure, const QString& operation)> failureObserved;
        // Saved casts found damaged were kept aside (the copies' paths, each told once).
        std::function<void(const QStringList& keptAside)> keptAside;
        // The wall clock; the system's when none.
        std::function<QDateTime()> now;
    };

    explicit CastCoordinator(Parts parts, QObject* parent = nullptr);
    ~CastCoordinator() override;

    // The cast effect ledger: "effects-v1.enc" in "Venkal/ContentCast" under the application data
    // folder, sealed with the key of "com.venkal.vurevov-uzed-effects". Touches no file or key.
    static QString ledgerFilePath();
    static QString recoveryFilePath();

    // The one preview store of every cast, made on first use.
    const std::shared_ptr<VoiceCommandPreviewStore>& store();
    // The store when it has been made; none before.
    const std::shared_ptr<VoiceCommandPreviewStore>& madeStore() const { return m_store; }
    // The panel now in use; none until one is made. Owned.
    VoiceCommandPreviewHUDController* hud() const { return m_hud.get(); }
    const std::shared_ptr<FileVoiceCommandPreviewRecoveryStore>& recovery() const { return m_parts.recovery; }

    bool isCurrent(const QUuid& lifecycle, const CastScope& scope, const CancellationToken& task = {}) const;
    // No planning, no resume running, no plan in the store and no confirmed plan.
    bool canResume() const;
    bool isPlanning() const { return m_planningGeneration.has_value(); }
    bool isRestoring() const { return m_restoring; }
    bool isYielded() const { return m_yielded; }
    bool isStopped() const { return m_stopped; }
    // A confirmed plan's items are being written (or held back) and its run has not ended.
    bool isExecuting() const;
    const QUuid& lifecycle() const { return m_lifecycle; }
    const std::optional<CastScope>& activeScope() const { return m_activeScope; }
    const std::optional<QUuid>& agentID() const { return m_agentID; }
    const std::optional<VoiceCommandConfirmedPlan>& confirmed() const { return m_confirmed; }
    const QList<FileVoiceCommandPreviewRecoveryStore::PendingEntry>& pending() const { return m_pending; }
    bool recoveryReadFailed() const { return m_recoveryReadFailed; }
    void setRecoveryReadFailed(bool failed) { m_recoveryReadFailed = failed; }
    void notifyChanged() const;

    // Planning: the shown cast parked (unless replacing it), the backend asked, the plan loaded
    // and shown. Refused (mutationFailed) for an invalid context, without a scope, while planning
    // runs, or when replacing a preview that cannot be edited.
    QCoro::Task<Result<Done, Failure>> start(QString source, QString instruction, QString sourceRevision,
        std::optional<QUuid> agentID, bool replacingPreview, CancellationToken task = {});
    void cancelPlanning();
    void stopExecution();
    // The account changed: everything forgotten, the parked casts deleted, the panel dismissed.
    void reset();

    // The parked casts of the scope read again; the failure flag follows the read.
    QCoro::Task<void> updatePending(CastScope scope);
    // A cast an earlier run left as the current snapshot parked among the scope's casts and
    // those listed, while nothing is planned, resumed, shown or executed: what the program does
    // at start-up and after an account change. A parking that fails marks the list unreadable.
    QCoro::Task<void> parkLeftOver(CastScope scope);
    // One parked cast brought back: a preview shown again after its requalification, a
    // confirmed plan executed on. Never fails: what goes wrong parks it again.
    QCoro::Task<void> resume(QUuid id);
    // The shown preview checked again against the connections as they are now.
    QCoro::Task<Result<Done, Failure>> requalifyIfNeeded();

    // The panel stepped aside for another panel: planning cancelled, and the cast parked once the
    // store is idle.
    void yieldPreview();

signals:
    // A pending yield was carried out or abandoned (the yield task's last step).
    void yieldSettled();

private:
    struct PendingYield {
        QUuid id;
        QUuid lifecycle;
        QUuid session;
        CastScope scope;
    };
    class Execution;

    void makeStore();
    void replaceHUD();
    bool previewBusy() const;
    void logPreview(const QString& phase, std::optional<qsizetype> count = std::nullopt);
    void showPreview(const QMap<QString, QString>& targetLabels);
    void beginExecution(const VoiceCommandConfirmedPlan& plan, const std::optional<VoiceCommandPreviewRecoveryContext>& restored);
    void schedulePendingYield();
    bool yieldIsCurrent(const PendingYield& yield, const CancellationToken& task) const;
    QCoro::Task<void> runPendingYield(PendingYield yield, qint64 signal, CancellationToken task);
    QCoro::Task<Result<Done, Failure>> planningBody(QUuid lifecycle, CastScope scope, QUuid generation, QUuid session,
        std::optional<QUuid> agentID, bool replacing, CastContext context, VoiceCommandPreviewSourceContext source,
        CancellationToken task);
    QCoro::Task<void> endPlanningRun(QUuid generation, CastScope scope);
    QCoro::Task<void> parkAfterStop(CastScope scope);
    QCoro::Task<void> requeuePendingAfterFailure(QUuid lifecycle, CastScope scope);
    void tellKeptAside();
    QDateTime now() const;
    static QCoro::Task<Result<VoiceCommandPreviewStore::CorrectionContext, Failure>> correctionContext(
        QPointer<CastCoordinator> self);
    static QCoro::Task<std::optional<CastCopy::Key>> replan(
        QPointer<CastCoordinator> self, QUuid lifecycle, CastScope scope, QString source, QString instruction);

    Parts m_parts;
    std::unique_ptr<VoiceCommandPreviewHUDController> m_hud;
    // The panel replaced last, kept while a callback of it may still be running.
    std::unique_ptr<VoiceCommandPreviewHUDController> m_retiredHUD;
    QUuid m_lifecycle = QUuid::createUuid();
    std::optional<CancellationToken> m_planningTask;
    std::optional<QUuid> m_planningGeneration;
    bool m_planningPresentationOwned = false;
    std::optional<CancellationToken> m_executionTask;
    std::shared_ptr<Execution> m_execution;
    std::optional<VoiceCommandConfirmedPlan> m_confirmed;
    std::optional<CastScope> m_activeScope;
    std::optional<QUuid> m_agentID;
    bool m_stopped = false;
    bool m_yielded = false;
    std::optional<PendingYield> m_pendingYield;
    std::optional<CancellationToken> m_yieldTask;
    qint64 m_yieldSignal = 0;
    QMetaObject::Connection m_idleObservation;
    QList<FileVoiceCommandPreviewRecoveryStore::PendingEntry> m_pending;
    bool m_recoveryReadFailed = false;
    bool m_restoring = false;
    std::shared_ptr<VoiceCommandPreviewStore> m_store;
};

} // namespace venkal
