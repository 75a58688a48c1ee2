#include "learning/correction/correction_learning_policy_gate.h"

#include "app/learning/personal_term_key.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace venkal {

namespace CorrectionLearningPolicyGate {

CorrectionLearningDecision decision(CorrectionLearningPolicy& policy, const CorrectionPair& pair,
    const CorrectionLearningConfirmationKey& requestKey, const CorrectionLearningSnapshot& snapshot)
{
    using Kind = CorrectionLearningDecision::Kind;
    if (policy.processedRequestKeys.contains({ requestKey, pair }))
        return { Kind::alreadyHandled };
    const CorrectionLearningRecord* found = nullptr;
    qsizetype matches = 0;
    for (const CorrectionLearningRecord& record : snapshot.records) {
        if (record.pair == pair) {
            found = &record;
            ++matches;
        }
    }
    if (matches != 1) {
        if (snapshot.records.size() >= maxRecords)
            return { Kind::evidenceFull };
        return { Kind::prompt, 1 };
    }
    if (found->confirmedDictationIDs && found->confirmedDictationIDs->contains(requestKey.requestKey.sessionID))
        return { Kind::alreadyHandled };
    if (found->confirmationCount < 2)
        return { Kind::prompt, std::max<qint64>(found->confirmationCount + 1, 1) };
    policy.processedRequestKeys.insert({ requestKey, pair });
    policy.reservedAutoUpdateRequests.insert(requestKey, { pair, snapshot.revision });
    return { Kind::autoUpdate };
}

CorrectionLearningSnapshot confirm(CorrectionLearningPolicy& policy, const CorrectionPair& pair, const QUuid& entryID,
    const CorrectionLearningConfirmationKey& requestKey, const std::optional<QString>& appIdentifier,
    const QDateTime& now, const CorrectionLearningSnapshot& snapshot)
{
    const auto reservation = policy.reservedAutoUpdateRequests.constFind(requestKey);
    if (reservation != policy.reservedAutoUpdateRequests.constEnd()) {
        if (!(reservation->pair == pair))
            return snapshot;
        const quint64 grantedOn = reservation->evidenceRevision;
        policy.reservedAutoUpdateRequests.erase(reservation);
        if (snapshot.revision != grantedOn)
            return snapshot;
    } else {
        const CorrectionLearningPolicy::ProcessedConfirmation processed { requestKey, pair };
        if (policy.processedRequestKeys.contains(processed))
            return snapshot;
        policy.processedRequestKeys.insert(processed);
    }
    // A revision that cannot grow any more could no longer tell a change apart.
    if (snapshot.revision == std::numeric_limits<quint64>::max())
        return snapshot;

    const QUuid dictationID = requestKey.requestKey.sessionID;
    for (qsizetype index = 0; index < snapshot.records.size(); ++index) {
        const CorrectionLearningRecord& record = snapshot.records.at(index);
        if (!(record.pair == pair) || record.entryID != entryID)
            continue;
        QList<QUuid> dictations = record.confirmedDictationIDs.value_or(QList<QUuid> {});
        if (dictations.contains(dictationID))
            return snapshot;
        dictations.append(dictationID);
        if (dictations.size() > maxDictationIDs)
            dictations.remove(0, dictations.size() - maxDictationIDs);
        CorrectionLearningSnapshot changed = snapshot;
        CorrectionLearningRecord& updated = changed.records[index];
        if (updated.confirmationCount < std::numeric_limits<qint64>::max())
            ++updated.confirmationCount;
        updated.lastConfirmedAt = now;
        updated.lastConfirmedAppIdentifier = appIdentifier;
        updated.confirmedDictationIDs = dictations;
        ++changed.revision;
        return changed;
    }
    const bool heldElsewhere = std::any_of(snapshot.records.cbegin(), snapshot.records.cend(),
        [&](const CorrectionLearningRecord& record) { return record.pair == pair; });
    if (heldElsewhere || snapshot.records.size() >= maxRecords)
        return snapshot;
    CorrectionLearningSnapshot changed = snapshot;
    changed.records.append({ entryID, pair, 1, now, appIdentifier, QList<QUuid> { dictationID } });
    ++changed.revision;
    return changed;
}

void forgetConfirmations(CorrectionLearningPolicy& policy, const QList<CorrectionLearningRecord>& records)
{
    policy.processedRequestKeys.removeIf([&](const CorrectionLearningPolicy::ProcessedConfirmation& processed) {
        return std::any_of(records.cbegin(), records.cend(), [&](const CorrectionLearningRecord& record) {
            return record.pair == processed.pair && record.confirmedDictationIDs
                && record.confirmedDictationIDs->contains(processed.key.requestKey.sessionID);
        });
    });
}

void forgetAllConfirmations(CorrectionLearningPolicy& policy, const QSet<CorrectionPair>& pairs)
{
    policy.processedRequestKeys.removeIf(
        [&](const CorrectionLearningPolicy::ProcessedConfirmation& processed) { return pairs.contains(processed.pair); });
}

} // namespace CorrectionLearningPolicyGate

namespace CorrectionLearningEvidence {

bool containsConfirmation(const CorrectionLearningSnapshot& snapshot, const QString& observed,
    const QString& preferred, const QUuid& dictationID)
{
    const QString preferredText = canonicalCorrectionText(preferred);
    const QString observedKey = PersonalTermKey::of(observed);
    return std::any_of(snapshot.records.cbegin(), snapshot.records.cend(), [&](const CorrectionLearningRecord& record) {
        return record.pair.preferred == preferredText && PersonalTermKey::of(record.pair.observed) == observedKey
            && record.confirmedDictationIDs && record.confirmedDictationIDs->contains(dictationID);
    });
}

} // namespace CorrectionLearningEvidence

namespace CorrectionLearningEvidenceCompatibility {

namespace {

qsizetype evidenceTokenCount(const QString& text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.split(whitespace, Qt::SkipEmptyParts).size();
}

} // namespace

bool isCompatible(const CorrectionLearningRecord& record, const PersonalDictionaryEntry& entry)
{
    if (entry.source != PersonalDictionaryEntrySource::correctionMemory || entry.id != record.entryID)
        return false;
    if (canonicalCorrectionText(entry.preferred) != record.pair.preferred)
        return false;
    if (PersonalTermKey::of(record.pair.observed) == PersonalTermKey::of(record.pair.preferred)
        && evidenceTokenCount(record.pair.observed) == evidenceTokenCount(record.pair.preferred))
        return entry.applicationMode == PersonalDictionaryApplicationMode::protectedTerm;
    return std::any_of(entry.aliases.cbegin(), entry.aliases.cend(),
        [&](const QString& alias) { return canonicalCorrectionText(alias) == record.pair.observed; });
}

} // namespace CorrectionLearningEvidenceCompatibility

} // namespace venkal
