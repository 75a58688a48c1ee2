#pragma once

#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"

#include <QMap>
#include <QStringList>

namespace venkal::testing {

// An effect ledger that answers `receipt` from a map and counts the reads, in the order they
// came; every other operation refuses.
class StoredEffectReceipts final : public VoiceCommandPreviewEffectLedger {
public:
    QMap<QString, VoiceCommandEffectReceipt> stored;
    QStringList reads;

    QCoro::Task<std::optional<VoiceCommandEffectReceipt>> prepare(
        QString, QString, VoiceCommandPreviewLedgerWait, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<VoiceCommandPreviewEffectBeginResult> begin(QString, bool, VoiceCommandPreviewLedgerWait) override
    {
        co_return VoiceCommandPreviewEffectBeginResult::unavailable();
    }
    QCoro::Task<bool> complete(VoiceCommandEffectReceipt, VoiceCommandPreviewLedgerWait) override { co_return false; }
    QCoro::Task<bool> reconcile(VoiceCommandEffectReceipt, VoiceCommandPreviewLedgerWait) override { co_return false; }
    QCoro::Task<std::optional<VoiceCommandEffectReceipt>> receipt(
        QString effectKey, VoiceCommandPreviewLedgerWait) override
    {
        reads.append(effectKey);
        const auto found = stored.constFind(effectKey);
        co_return found == stored.cend() ? std::nullopt : std::optional(*found);
    }
    QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> receipts(QStringList, VoiceCommandPreviewLedgerWait) override
    {
        co_return {};
    }
    QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> cancelPrepared(
        QList<Pending>, QString, VoiceCommandPreviewLedgerWait, bool) override
    {
        co_return {};
    }
};

inline VoiceCommandEffectReceipt storedReceipt(const QString& key, VoiceCommandEffectState state, bool retryAllowed = false)
{
    VoiceCommandEffectReceipt receipt;
    receipt.effectKey = key;
    receipt.outcomeID = QStringLiteral("o-") + key;
    receipt.state = state;
    receipt.retryAllowed = retryAllowed;
    return receipt;
}

} // namespace venkal::testing
