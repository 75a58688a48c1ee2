#include "app/learning/personal_dictionary_merge_policy.h"

#include "app/learning/saturating_count.h"

#include <QHash>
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
    // The same as folding every entry in with upsert, but each fold looks only at the entries
    // that share a key with the incoming one: a dictionary of thousands folded pairwise took
    // seconds on every change of one entry. Places are never reused and removals only mark
    // them, so each index lists its entries in the order upsert would meet them.
    struct Slot {
        PersonalDictionaryEntry entry;
        QString key;
        QSet<QString> observed;
        bool alive = true;
    };
    QList<Slot> listed;
    QHash<QUuid, QList<qsizetype>> byID;
    QHash<QString, QList<qsizetype>> learnedByObserved;
    QHash<QString, QList<qsizetype>> learnedByPreferred;
    QHash<QString, QList<qsizetype>> protectedByPreferred;
    QHash<QString, QList<qsizetype>> byFoldKey;
    const auto foldKey = [](const PersonalDictionaryEntry& entry, const QString& key) {
        return QString::number(static_cast<int>(entry.source)) + QChar(0x1f)
            + QString::number(static_cast<int>(entry.applicationMode)) + QChar(0x1f) + key;
    };
    const auto add = [&](const PersonalDictionaryEntry& entry, const QString& key, QSet<QString> observed) {
        const qsizetype at = listed.size();
        byID[entry.id].append(at);
        byFoldKey[foldKey(entry, key)].append(at);
        if (isLearnedCandidate(entry)) {
            learnedByPreferred[key].append(at);
            for (const QString& seen : observed)
                learnedByObserved[seen].append(at);
        }
        if (entry.applicationMode == PersonalDictionaryApplicationMode::protectedTerm)
            protectedByPreferred[key].append(at);
        listed.append({ entry, key, std::move(observed), true });
    };
    // An entry upsert would compare with: still listed and not of the incoming one's identity.
    const auto other = [&](qsizetype at, const QUuid& incoming) { return listed[at].alive && listed[at].entry.id != incoming; };
    const auto anyOther = [&](const QHash<QString, QList<qsizetype>>& index, const QSet<QString>& keys, const QUuid& incoming,
                              const auto& matches) {
        for (const QString& key : keys) {
            for (const qsizetype at : index.value(key)) {
                if (other(at, incoming) && matches(listed[at]))
                    return true;
            }
        }
        return false;
    };

    for (const PersonalDictionaryEntry& entry : entries) {
        if (!entry.isValid())
            continue;
        const QString p = PersonalDictionaryEntry::termKey(entry.preferred);
        // The keys of its aliases, read once: most entries are stored as folding them in alone
        // makes them, and then stand as they are.
        QSet<QString> o;
        QSet<QString> seen;
        bool asMade = !entry.aliases.isEmpty() && entry.preferred == entry.preferred.trimmed()
            && entry.domain == entry.domain.trimmed();
        const bool onlyPreferred = entry.aliases == QStringList { entry.preferred };
        for (const QString& alias : entry.aliases) {
            const QString key = PersonalDictionaryEntry::termKey(alias);
            if (alias.isEmpty() || alias.trimmed() != alias || seen.contains(key) || (key == p && !onlyPreferred))
                asMade = false;
            seen.insert(key);
            if (!key.isEmpty() && key != p)
                o.insert(key);
        }
        bool conflict = false;
        if (!p.isEmpty() && !o.isEmpty()) {
            if (isLearnedCandidate(entry)) {
                conflict = anyOther(learnedByObserved, o, entry.id, [&](const Slot& slot) { return slot.key != p; })
                    || anyOther(learnedByPreferred, o, entry.id, [&](const Slot& slot) { return slot.observed.contains(p); });
            }
            if (!conflict && entry.applicationMode == PersonalDictionaryApplicationMode::protectedTerm)
                conflict = anyOther(protectedByPreferred, o, entry.id, [&](const Slot& slot) { return slot.observed.contains(p); });
        }
        if (conflict) {
            add(entry, p, std::move(o));
            continue;
        }
        std::optional<PersonalDictionaryEntry> sameID;
        for (const qsizetype at : byID.value(entry.id)) {
            if (!listed[at].alive)
                continue;
            if (!sameID)
                sameID = listed[at].entry;
            listed[at].alive = false;
        }
        QList<PersonalDictionaryEntry> compatible;
        for (const qsizetype at : byFoldKey.value(foldKey(entry, p))) {
            if (!other(at, entry.id))
                continue;
            compatible.append(listed[at].entry);
            listed[at].alive = false;
        }
        if (asMade && !sameID && compatible.isEmpty()) {
            add(entry, p, std::move(o));
            continue;
        }
        const PersonalDictionaryEntry merged = mergedEntry(entry, sameID, compatible);
        add(merged, PersonalDictionaryEntry::termKey(merged.preferred), dictionaryObservedKeys(merged));
    }

    QList<PersonalDictionaryEntry> result;
    result.reserve(listed.size());
    for (const Slot& slot : listed) {
        if (slot.alive)
            result.append(slot.entry);
    }
    return result;
}

}  // namespace venkal
