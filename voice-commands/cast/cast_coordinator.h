#pragma once

#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QDateTime>
#include <QObject>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class FileVoiceCommandPreviewRecoveryStore;
class VoiceCommandPreviewHUDController;
class VoiceCommandPreviewServicing;

// The cast's side of a voice-command preview, in the least form the connection recovery needs:
// the cast's own preview store, made here and held as the cast store, and the panel that shows
// it. A recovery request belongs to the cast while its session is the cast store's session
// generation. This build has no cast feature: nothing makes a cast store in the program, so
// `store()` stays none and every request belongs to the voice-command preview. GUI thread.
class CastCoordinator final : public QObject {
    Q_OBJECT
public:
    // What the cast's store is made with: the planning client, the cast's own snapshot store
    // (none keeps nothing, and a store without one cannot save the drafts that edits and
    // requalification need) and the account's token.
    struct StoreParts {
        std::shared_ptr<VoiceCommandPreviewServicing> service;
        std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recoveryStore;
        VoiceCommandPreviewStore::IDTokenProvider idTokenProvider;
    };

    explicit CastCoordinator(StoreParts parts, QObject* parent = nullptr);
    ~CastCoordinator() override;

    // A new cast store, without an activity observer, replacing the one held; its confirming,
    // requalifying, request-correcting and draft-retrying flags are observed together.
    std::shared_ptr<VoiceCommandPreviewStore> makeStore();
    // The cast preview's store; none until one is made.
    const std::shared_ptr<VoiceCommandPreviewStore>& store() const { return m_store; }
    // The cast preview's panel; none in this build. Not owned.
    VoiceCommandPreviewHUDController* hud() const { return m_hud; }
    void setHUD(VoiceCommandPreviewHUDController* hud) { m_hud = hud; }
    // The cast store's session restored from its snapshot; none without a store or a snapshot.
    QCoro::Task<std::optional<VoiceCommandPreviewStore::RecoveredState>> resume(
        QString accountScope, QString environment, QDateTime now, CancellationToken task = {});
    // Any of the observed flags of the cast store.
    bool isBusy() const { return m_isBusy; }

    // What the shown cast preview is checked against again after the connectors changed: the
    // connections for the cast's assistant, the remembered app choices and the target labels.
    struct Capabilities {
        VoiceCommandCapabilitySnapshot snapshot;
        QList<VoiceCommandAppPreference> preferences;
        QMap<QString, QString> targetLabels;
    };
    using CapabilityProvider
        = std::function<QCoro::Task<Capabilities>(std::optional<QUuid> agentID, QString accountScope, QString environment)>;
    // The shown cast preview requalified against the connections as they are now: done at once
    // without a store, a plan, an account and environment or while it cannot be edited; a
    // cancellation when the session moved on or stopped being editable while the connections
    // were read; else the store's own result.
    QCoro::Task<VoiceCommandPreviewStore::RequalificationResult> requalifyIfNeeded(CapabilityProvider capabilities);

signals:
    void busyChanged();

private:
    void observeBusy();

    StoreParts m_parts;
    std::shared_ptr<VoiceCommandPreviewStore> m_store;
    VoiceCommandPreviewHUDController* m_hud = nullptr;
    QMetaObject::Connection m_observing;
    bool m_isBusy = false;
};

} // namespace venkal
