#pragma once

#include "platform/system/tasks/result.h"
#include "voice-commands/recovery/voice_command_preview_recovery_error.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace venkal {

class SecretStore;

// The source of the 32-byte key that seals the preview snapshots and the effect ledgers.
class VoiceCommandPreviewRecoveryKeyProviding {
public:
    using KeyResult = Result<QByteArray, VoiceCommandPreviewRecoveryError>;

    virtual ~VoiceCommandPreviewRecoveryKeyProviding();
    // Callers that may race on one provider serialise their calls.
    virtual QCoro::Task<KeyResult> loadOrCreateKey() = 0;
};

// One key per service and account, held by the user's secret store as 32 raw bytes; never a
// file, never logged. An item that is not there is created from the system's secure random
// source; an item of another length is never replaced, so every call fails until it is removed.
//
// The secret store's answers as statuses of `keychain`:
//   unavailable (no secret service, or it does not answer)  -25291
//   denied (locked, or the unlock prompt dismissed)         -25293
//   failed (any other failure)                              -25312
//   the random source failed                                -25310 (no store call is made)
//   an item of a length other than 32 bytes                 0
class KeychainVoiceCommandPreviewRecoveryKeyProvider final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    static constexpr qint32 unavailableStatus = -25291;
    static constexpr qint32 deniedStatus = -25293;
    static constexpr qint32 failedStatus = -25312;
    static constexpr qint32 randomFailureStatus = -25310;

    // The account every instance of the system uses.
    static const QString& account();
    static const QString& previewRecoveryService();
    static const QString& castRecoveryService();
    static const QString& previewEffectLedgerService();
    static const QString& castEffectLedgerService();

    KeychainVoiceCommandPreviewRecoveryKeyProvider(std::shared_ptr<SecretStore> store, QString service, QString account);

    const QString& service() const { return m_service; }
    QCoro::Task<KeyResult> loadOrCreateKey() override;

private:
    std::shared_ptr<SecretStore> m_store;
    QString m_service;
    QString m_account;
};

} // namespace venkal
