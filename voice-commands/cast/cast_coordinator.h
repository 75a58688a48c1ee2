#pragma once

#include "voice-commands/preview/voice_command_preview_store.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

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
