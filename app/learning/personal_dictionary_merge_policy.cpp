#include "app/learning/personal_dictionary_merge_policy.h"

#include "app/learning/saturating_count.h"

#include <QSet>

namespace venkal {
namespace {

using Kind = PersonalDictionaryMergeDispositionKind;

bool isLearnedCandidate(const PersonalDictionaryEntry& entry)
{
    return entry.source == PersonalDictionaryEntrySource::correctionMemory
        && entry.applicationMode == PersonalDictionaryApplicationMode::contextualCandidate;
}

// The keys of the spellings an entry corrects, without its own preferred key.
QSet<QString> dictionaryObservedKeys(const PersonalDictionaryEntry& entry)
{
    const QString own = PersonalDictionaryEntry::termKey(entry.preferred);
    QSet<QString> keys;
    for (const QString& alias : entry.aliases) {
        const QString key = PersonalDictionaryEntry::termKey(alias);
        if (!key.isEmpty() && key != own)
            keys.insert(key);
    }
    return keys;
}

std::optional<PersonalDictionaryMergeConflict> correctionConflict(
    const PersonalDictionaryEntry& incoming, const QList<PersonalDictionaryEntry>& others)
{
    const QString p = PersonalDictionaryEntry::termKey(incoming.preferred);
    const QSet<QString> o = dictionaryObservedKeys(incoming);
    if (p.isEmpty() || o.isEmpty() || others.isEmpty())
        return std::nullopt;
    for (const PersonalDictionaryEntry& other : others) {
        if (!isLearnedCandidate(other))
            continue;
        const QString q = PersonalDictionaryEntry::termKey(other.preferred);
        const QSet<QString> r = dictionaryObservedKeys(other);
        if (q != p && r.intersects(o))
            return PersonalDictionaryMergeConflict::observedPhraseAlreadyMapped;
        if (o.contains(q) && r.contains(p))
            return PersonalDictionaryMergeConflict::directCorrectionCycle;
    }
    return std::nullopt;
}

bool hasDirectReplacementCycle(const PersonalDictionaryEntry& incoming, const QList<PersonalDictionaryEntry>& others)
{
    const QString p = PersonalDictionaryEntry::termKey(incoming.preferred);
    const QSet<QString> o = dictionaryObservedKeys(incoming);
    if (p.isEmpty() || o.isEmpty())
        return false;
    for (const PersonalDictionaryEntry& other : others) {
        if (other.applicationMode != PersonalDictionaryApplicationMode::protectedTerm)
            continue;
        if (o.contains(PersonalDictionaryEntry::termKey(other.preferred)) && dictionaryObservedKeys(other).contains(p))
            return true;
    }
    return false;
}

PersonalDictionaryEntry mergedEntry(const PersonalDictionaryEntry& incoming,
    const std::optional<PersonalDictionaryEntry>& sameID, const QList<PersonalDictionaryEntry>& compatible)
{
    QList<PersonalDictionaryEntry> group;
    if (sameID)
        group.append(*sameID);
    group.append(compatible);

    QUuid id = incoming.id;
    if (sameID)
        id = sameID->id;
    else if (!compatible.isEmpty())
        id = compatible.first().id;

    QStringList aliases = incoming.aliases;
    for (const PersonalDictionaryEntry& member : group)
        aliases.append(member.aliases);
    aliases = PersonalDictionaryEntry::normalizeAliases(aliases);
    const QString preferredKey = PersonalDictionaryEntry::termKey(incoming.preferred);
    aliases.removeIf([&](const QString& alias) { return PersonalDictionaryEntry::termKey(alias) == preferredKey; });

    QString domain = incoming.domain;
    for (const PersonalDictionaryEntry& member : group) {
        if (!domain.isEmpty())
            break;
        domain = member.domain;
    }

    qint64 usage = sameID ? std::max(incoming.usageCount, sameID->usageCount) : incoming.usageCount;
    std::optional<QDateTime> lastUsed = incoming.lastUsedAt;
    for (const PersonalDictionaryEntry& member : group) {
        if (member.lastUsedAt && (!lastUsed || *member.lastUsedAt > *lastUsed))
            lastUsed = member.lastUsedAt;
    }
    for (const PersonalDictionaryEntry& member : compatible)
        usage = saturatingCountSum(usage, member.usageCount);

    return PersonalDictionaryEntry::make(
        id, incoming.preferred, aliases, domain, incoming.source, incoming.applicationMode, usage, lastUsed);
}

} // namespace

PersonalDictionaryMergeResult PersonalDictionaryMergePolicy::upsert(
    const PersonalDictionaryEntry& incoming, const QList<PersonalDictionaryEntry>& entries)
{
    if (!incoming.isValid())
        return { entries, { Kind::rejectedInvalid, std::nullopt }, std::nullopt };

    std::optional<PersonalDictionaryEntry> sameID;
    QList<PersonalDictionaryEntry> others;
    for (const PersonalDictionaryEntry& entry : entries) {
        if (entry.id == incoming.id) {
            if (!sameID)
                sameID = entry;
            continue;
        }
        others.append(entry);
    }

    if (isLearnedCandidate(incoming)) {
        if (const auto conflict = correctionConflict(incoming, others))
            return { entries, { Kind::conflict, conflict }, std::nullopt };
    }
    if (incoming.applicationMode == PersonalDictionaryApplicationMode::protectedTerm
        && hasDirectReplacementCycle(incoming, others))
        return { entries, { Kind::conflict, PersonalDictionaryMergeConflict::directCorrectionCycle }, std::nullopt };

    const QString preferredKey = PersonalDictionaryEntry::termKey(incoming.preferred);
    QList<PersonalDictionaryEntry> compatible;
    QList<PersonalDictionaryEntry> kept;
    for (const PersonalDictionaryEntry& other : others) {
        if (other.source == incoming.source && other.applicationMode == incoming.applicationMode
            && PersonalDictionaryEntry::termKey(other.preferred) == preferredKey)
            compatible.append(other);
        else
            kept.append(other);
    }

    const PersonalDictionaryEntry merged = mergedEntry(incoming, sameID, compatible);
    kept.append(merged);
    const Kind kind = (!sameID && compatible.isEmpty()) ? Kind::inserted : Kind::updated;
    return { kept, { kind, std::nullopt }, merged };
}

QList<PersonalDictionaryEntry> PersonalDictionaryMergePolicy::normalized(const QList<PersonalDictionaryEntry>& entries)
{
    QList<PersonalDictionaryEntry> result;
    for (const PersonalDictionaryEntry& entry : entries) {
        if (!entry.isValid())
            continue;
        PersonalDictionaryMergeResult merged = upsert(entry, result);
        switch (merged.disposition.kind) {
        case Kind::inserted:
        case Kind::updated:
            result = std::move(merged.entries);
            break;
        case Kind::conflict:
            result.append(entry);
            break;
        case Kind::rejectedInvalid:
            break;
        }
    }
    return result;
}

}  // namespace venkal
