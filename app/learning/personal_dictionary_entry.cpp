#include "app/learning/personal_dictionary_entry.h"

#include "app/learning/personal_term_key.h"

#include <QSet>

namespace venkal {

QString PersonalDictionaryEntry::termKey(const QString& text)
{
    return PersonalTermKey::of(text);
}

QStringList PersonalDictionaryEntry::normalizeAliases(const QStringList& aliases)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString& alias : aliases) {
        const QString trimmed = alias.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString key = termKey(trimmed);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(trimmed);
    }
    return kept;
}

PersonalDictionaryEntry PersonalDictionaryEntry::make(QUuid id, const QString& preferred, const QStringList& aliases,
    const QString& domain, PersonalDictionaryEntrySource source, PersonalDictionaryApplicationMode mode,
    qint64 usageCount, std::optional<QDateTime> lastUsedAt)
{
    PersonalDictionaryEntry entry;
    entry.id = id;
    entry.preferred = preferred.trimmed();
    entry.aliases = normalizeAliases(aliases);
    if (entry.aliases.isEmpty() && !entry.preferred.isEmpty())
        entry.aliases = QStringList { entry.preferred };
    entry.domain = domain.trimmed();
    entry.source = source;
    entry.applicationMode = mode;
    entry.usageCount = usageCount;
    entry.lastUsedAt = std::move(lastUsedAt);
    return entry;
}

PersonalDictionaryEntry PersonalDictionaryEntry::normalizedEntry() const
{
    return make(id, preferred, aliases, domain, source, applicationMode, usageCount, lastUsedAt);
}

bool PersonalDictionaryEntry::isValid() const
{
    return PersonalTermKey::isValidEntry(preferred, aliases);
}

bool PersonalDictionaryEntry::containsEastAsianScript(const QString& text)
{
    return PersonalTermKey::containsEastAsianScript(text);
}

}  // namespace venkal
