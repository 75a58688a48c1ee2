#pragma once

#include "content-actions/ledger/content_action_effect_ledger.h"

namespace venkal::testing {

// The file ledger behind the flows' ledger interface, every call passed on as it is; a test or a
// probe overrides the one call it wants to change (a failed or a stopping terminal write).
class ForwardingContentActionLedger : public ContentActionEffectLedger {
public:
    explicit ForwardingContentActionLedger(QString path, std::function<QDateTime()> clock = {})
        : m_file(std::move(path), std::move(clock))
    {
    }
    FileContentActionEffectLedger& file() { return m_file; }

    ContentActionEffectBeginResult begin(const ContentActionEffectKey& key, const ContentActionEffectMetadata& metadata) override
    {
        return m_file.begin(key, metadata);
    }
    ContentActionEffectLookup lookup(const ContentActionEffectKey& key) override { return m_file.lookup(key); }
    bool markTerminal(ContentActionEffectTerminal outcome, const std::optional<QString>& code, const ContentActionEffectKey& key) override
    {
        return m_file.markTerminal(outcome, code, key);
    }
    QList<ContentActionEffectSnapshot> reconcileInterrupted(const std::optional<QString>& scope, const QString& code) override
    {
        return m_file.reconcileInterrupted(scope, code);
    }
    QList<ContentActionEffectSnapshot> pendingUnknown(const std::optional<QString>& scope) override { return m_file.pendingUnknown(scope); }
    bool resolveUnknown(const QUuid& run, const std::optional<QString>& scope, bool created) override
    {
        return m_file.resolveUnknown(run, scope, created);
    }
    bool importLegacyUnknown(const ContentActionEffectKey& key, const ContentActionEffectMetadata& metadata, const QString& code) override
    {
        return m_file.importLegacyUnknown(key, metadata, code);
    }

private:
    FileContentActionEffectLedger m_file;
};

} // namespace venkal::testing
