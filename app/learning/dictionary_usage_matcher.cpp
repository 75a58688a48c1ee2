#include "app/learning/dictionary_usage_matcher.h"

#include "app/learning/saturating_count.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace venkal {

namespace {

// Case and accents folded the same way for every locale; nothing trimmed, no separator
// removed, so that offsets stay comparable between the text and the term.
QString usageMatchingForm(const QString& text)
{
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        folded.append(c);
    }
    return folded.normalized(QString::NormalizationForm_C);
}

bool isUnspacedScalar(char32_t scalar)
{
    return (scalar >= 0x1100 && scalar <= 0x11FF) || (scalar >= 0x3040 && scalar <= 0x30FF)
        || (scalar >= 0x31F0 && scalar <= 0x31FF) || (scalar >= 0x3400 && scalar <= 0x4DBF)
        || (scalar >= 0x4E00 && scalar <= 0x9FFF) || (scalar >= 0xAC00 && scalar <= 0xD7AF)
        || (scalar >= 0xF900 && scalar <= 0xFAFF);
}

bool isUsageWordScalar(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

// A grapheme counts as a word character (or as unspaced) when one of its scalars does.
template <class Test> bool anyScalar(QStringView grapheme, Test test)
{
    for (const char32_t scalar : grapheme.toUcs4()) {
        if (test(scalar))
            return true;
    }
    return false;
}

// The grapheme boundaries of a text, found once: every occurrence that fails its boundary test
// looks at its neighbours again, and a finder built per look would read the whole text each time.
class UsageGraphemes {
public:
    explicit UsageGraphemes(const QString& text)
        : m_text(text)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
            m_boundaries.append(at);
    }

    // The grapheme that ends at `end` (exclusive).
    QStringView before(qsizetype end) const
    {
        const auto it = std::lower_bound(m_boundaries.cbegin(), m_boundaries.cend(), end);
        const qsizetype start = it == m_boundaries.cbegin() ? 0 : *std::prev(it);
        return QStringView(m_text).mid(start, end - start);
    }
    // The grapheme that starts at `start`.
    QStringView at(qsizetype start) const
    {
        const auto it = std::upper_bound(m_boundaries.cbegin(), m_boundaries.cend(), start);
        const qsizetype end = it == m_boundaries.cend() ? m_text.size() : *it;
        return QStringView(m_text).mid(start, end - start);
    }

private:
    const QString& m_text;
    QList<qsizetype> m_boundaries;
};

bool occursAsWord(const UsageGraphemes& haystackGraphemes, const QString& haystack, const QString& needle)
{
    const UsageGraphemes needleGraphemes(needle);
    const bool startsUnspaced = anyScalar(needleGraphemes.at(0), isUnspacedScalar);
    const bool endsUnspaced = anyScalar(needleGraphemes.before(needle.size()), isUnspacedScalar);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = haystack.indexOf(needle, from);
        if (at < 0)
            return false;
        const qsizetype end = at + needle.size();
        const bool leadingFree
            = at == 0 || startsUnspaced || !anyScalar(haystackGraphemes.before(at), isUsageWordScalar);
        const bool trailingFree
            = end == haystack.size() || endsUnspaced || !anyScalar(haystackGraphemes.at(end), isUsageWordScalar);
        if (leadingFree && trailingFree)
            return true;
        from = at + 1;
    }
}

} // namespace

QSet<QUuid> DictionaryUsageMatcher::matchedEntryIDs(const QString& text, const QList<PersonalDictionaryEntry>& entries)
{
    const QString haystack = usageMatchingForm(text);
    QSet<QUuid> matched;
    if (haystack.isEmpty())
        return matched;
    const UsageGraphemes graphemes(haystack);
    for (const PersonalDictionaryEntry& entry : entries) {
        if (!entry.isValid())
            continue;
        const QString needle = usageMatchingForm(entry.preferred.trimmed());
        if (!needle.isEmpty() && occursAsWord(graphemes, haystack, needle))
            matched.insert(entry.id);
    }
    return matched;
}

QSet<QString> DictionaryUsageMatcher::usedTermKeys(const QString& text, const QList<PersonalDictionaryEntry>& entries)
{
    const QSet<QUuid> matched = matchedEntryIDs(text, entries);
    QSet<QString> keys;
    for (const PersonalDictionaryEntry& entry : entries) {
        if (matched.contains(entry.id))
            keys.insert(PersonalDictionaryEntry::termKey(entry.preferred));
    }
    return keys;
}

QList<PersonalDictionaryEntry> DictionaryUsageMatcher::applying(
    const QHash<QString, DictionaryTermUsage>& usageByTermKey, QList<PersonalDictionaryEntry> entries)
{
    if (usageByTermKey.isEmpty())
        return entries;
    for (PersonalDictionaryEntry& entry : entries) {
        const auto usage = usageByTermKey.constFind(PersonalDictionaryEntry::termKey(entry.preferred));
        if (usage == usageByTermKey.constEnd())
            continue;
        entry.usageCount = saturatingCountSum(entry.usageCount, usage->count);
        if (!entry.lastUsedAt || usage->lastUsedAt > *entry.lastUsedAt)
            entry.lastUsedAt = usage->lastUsedAt;
    }
    return entries;
}

} // namespace venkal
