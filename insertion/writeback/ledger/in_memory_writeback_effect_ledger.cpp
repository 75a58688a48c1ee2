#include "insertion/writeback/ledger/writeback_effect_ledger.h"

namespace venkal {

WritebackEffectLedgerLookup InMemoryWritebackEffectLedger::lookup(const WritebackEffectKey& key, const WritebackEffectFacts&)
{
    const auto found = m_records.constFind(key);
    if (found == m_records.constEnd())
        return { WritebackEffectLedgerLookup::Kind::absent, {} };
    if (found->terminal)
        return { WritebackEffectLedgerLookup::Kind::terminal, found->outcome };
    return { WritebackEffectLedgerLookup::Kind::effectStarted, {} };
}

WritebackEffectStartResult InMemoryWritebackEffectLedger::beginEffect(const WritebackEffectKey& key, const WritebackEffectFacts&)
{
    const auto found = m_records.constFind(key);
    if (found != m_records.constEnd()) {
        if (found->terminal)
            return { WritebackEffectStartResult::Kind::alreadyTerminal, found->outcome };
        return { WritebackEffectStartResult::Kind::alreadyStarted, {} };
    }
    m_records.insert(key, State { false, {} });
    return { WritebackEffectStartResult::Kind::started, {} };
}

bool InMemoryWritebackEffectLedger::markTerminal(const DeliveryOutcome& outcome, const WritebackEffectKey& key)
{
    m_records.insert(key, State { true, outcome });
    return true;
}

} // namespace venkal
