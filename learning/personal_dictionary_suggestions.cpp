#include "learning/personal_dictionary_suggestions.h"

#include "learning/correction_learning_operations.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace venkal {

namespace {

bool isSegmentSeparator(QChar c)
{
    static const QString separators = QStringLiteral(",\uFF0C\u3001\uFF1B;|\n");
    return separators.contains(c);
}

QStringList segmentsOf(const QString& text)
{
    QStringList segments;
    QString segment;
    for (const QChar c : text) {
        if (isSegmentSeparator(c)) {
            segments.append(segment.trimmed());
            segment.clear();
        } else {
            segment.append(c);
        }
    }
    segments.append(segment.trimmed());
    return segments;
}

int ideographCount(const QString& text)
{
    int count = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF))
            ++count;
    }
    return count;
}

bool hasUppercase(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isUpper(); });
}

bool hasNumber(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isNumber(); });
}

QSet<QString> keySet(const QString& preferred, const QStringList& aliases)
{
    QSet<QString> keys;
    for (const QString& text : QStringList { preferred } + aliases) {
        const QString key = PersonalDictionaryEntry::termKey(text);
        if (!key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

QStringList withoutKey(const QStringList& texts, const QString& key)
{
    QStringList kept;
    for (const QString& text : texts) {
        if (PersonalDictionaryEntry::termKey(text) != key)
            kept.append(text);
    }
    return kept;
}

SuggestedDictionaryEntry suggestion(
    const QString& preferred, const QStringList& aliases, const QString& domain, const QString& reason)
{
    SuggestedDictionaryEntry entry;
    entry.id = QUuid::createUuid();
    entry.preferred = preferred;
    entry.aliases = PersonalDictionaryEntry::normalizeAliases(withoutKey(aliases, PersonalDictionaryEntry::termKey(preferred)));
    entry.domain = domain;
    entry.reason = reason.trimmed();
    entry.applicationMode = PersonalDictionaryApplicationMode::protectedTerm;
    entry.isSelected = true;
    return entry;
}

} // namespace

QList<std::pair<QString, QString>> PersonalDictionarySuggestions::slashSeparatedPairs(const QStringList& texts)
{
    QList<std::pair<QString, QString>> pairs;
    for (const QString& text : texts) {
        for (const QString& segment : segmentsOf(text)) {
            if (!segment.contains(QLatin1Char('/')))
                continue;
            // The first part ends at the first "/" after a non-empty part; the rest is the second.
            qsizetype start = 0;
            while (start < segment.size() && segment[start] == u'/')
                ++start;
            const qsizetype slash = segment.indexOf(QLatin1Char('/'), start);
            if (slash < 0)
                continue;
            const QString first = segment.mid(start, slash - start).trimmed();
            const QString second = segment.mid(slash + 1).trimmed();
            if (!first.isEmpty() && !second.isEmpty())
                pairs.append({ first, second });
        }
    }
    return pairs;
}

bool PersonalDictionarySuggestions::isExplicitCandidateTerm(const QString& text)
{
    const QString term = text.trimmed();
    if (term.isEmpty())
        return false;
    static const QString sentenceMarks = QStringLiteral("\u3002\uFF01\uFF1F!?");
    if (std::any_of(term.cbegin(), term.cend(), [](QChar c) { return sentenceMarks.contains(c); }))
        return false;
    const int ideographs = ideographCount(term);
    if (ideographs >= 6)
        return false;
    const QStringList words = CorrectionLearningOperations::explicitTermWords(term);
    if (words.size() == 1 && words.first() == term) {
        if (ideographs >= 2 && ideographs <= 5)
            return true;
        if (hasUppercase(term) || hasNumber(term))
            return true;
        if (term == term.toUpper())
            return std::any_of(term.cbegin(), term.cend(), [](QChar c) { return c.isLetter(); });
        return false;
    }
    if (words.size() < 2 || words.size() > 3)
        return false;
    return std::all_of(words.cbegin(), words.cend(), [](const QString& word) { return hasUppercase(word) || hasNumber(word); });
}

QStringList PersonalDictionarySuggestions::explicitCandidateTerms(const QStringList& texts)
{
    static const QRegularExpression label(QStringLiteral("^(身份背景|常见场景|常用平台|目标风格)\\s*[:：]\\s*"));
    QStringList terms;
    for (const QString& text : texts) {
        for (QString segment : segmentsOf(text)) {
            segment.remove(label);
            if (!segment.isEmpty() && !segment.contains(QLatin1Char('/')) && isExplicitCandidateTerm(segment))
                terms.append(segment);
        }
    }
    return terms;
}

QStringList PersonalDictionarySuggestions::aliasCandidates(const QString& term)
{
    QStringList candidates;
    const QStringList words = CorrectionLearningOperations::aliasCandidateWords(term);
    if (words.size() >= 2) {
        QString initials;
        for (const QString& word : words)
            initials.append(word.front());
        initials = initials.toUpper();
        if (initials.size() >= 2)
            candidates.append(initials);
    }
    QString capitals;
    for (const QChar c : term) {
        if (c.isUpper())
            capitals.append(c);
    }
    if (capitals.size() >= 2)
        candidates.append(capitals);
    static const QRegularExpression abbreviation(
        QStringLiteral("\\(([A-Za-z0-9&+.\\-]{2,})\\)|（([A-Za-z0-9&+.\\-]{2,})）"));
    QRegularExpressionMatchIterator matches = abbreviation.globalMatch(term);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        for (int group = 1; group <= 2; ++group) {
            if (match.capturedStart(group) >= 0)
                candidates.append(match.captured(group));
        }
    }
    return PersonalDictionaryEntry::normalizeAliases(withoutKey(candidates, PersonalDictionaryEntry::termKey(term)));
}

QList<SuggestedDictionaryEntry> PersonalDictionarySuggestions::normalized(const QList<SuggestedDictionaryEntry>& suggestions)
{
    QList<SuggestedDictionaryEntry> result;
    for (const SuggestedDictionaryEntry& incoming : suggestions) {
        if (!incoming.isValid())
            continue;
        const QSet<QString> keys = keySet(incoming.preferred, incoming.aliases);
        const auto earlier = std::find_if(result.begin(), result.end(), [&](const SuggestedDictionaryEntry& existing) {
            return keySet(existing.preferred, existing.aliases).intersects(keys);
        });
        if (earlier == result.end()) {
            result.append(incoming);
            continue;
        }
        const SuggestedDictionaryEntry previous = *earlier;
        result.erase(earlier);
        SuggestedDictionaryEntry merged;
        merged.id = previous.id;
        merged.preferred = incoming.preferred.trimmed();
        const QString preferredKey = PersonalDictionaryEntry::termKey(merged.preferred);
        merged.aliases = withoutKey(PersonalDictionaryEntry::normalizeAliases(withoutKey(
                                        QStringList { previous.preferred } + previous.aliases
                                            + QStringList { incoming.preferred } + incoming.aliases,
                                        preferredKey)),
            preferredKey);
        merged.domain = (incoming.domain.isEmpty() ? previous.domain : incoming.domain).trimmed();
        merged.reason = !previous.reason.trimmed().isEmpty() ? previous.reason.trimmed() : incoming.reason.trimmed();
        merged.applicationMode = previous.applicationMode == PersonalDictionaryApplicationMode::contextualCandidate
                && incoming.applicationMode == PersonalDictionaryApplicationMode::contextualCandidate
            ? PersonalDictionaryApplicationMode::contextualCandidate
            : PersonalDictionaryApplicationMode::protectedTerm;
        merged.isSelected = true;
        result.append(merged);
    }
    return result;
}

bool PersonalDictionarySuggestions::addsValue(
    const SuggestedDictionaryEntry& suggestion, const QList<PersonalDictionaryEntry>& entries)
{
    const QSet<QString> keys = keySet(suggestion.preferred, suggestion.aliases);
    QList<const PersonalDictionaryEntry*> overlapping;
    QSet<QString> covered;
    for (const PersonalDictionaryEntry& entry : entries) {
        const QSet<QString> entryKeys = keySet(entry.preferred, entry.aliases);
        if (entryKeys.intersects(keys)) {
            overlapping.append(&entry);
            covered.unite(entryKeys);
        }
    }
    if (overlapping.isEmpty())
        return true;
    if (!covered.contains(keys))
        return true;
    if (std::any_of(overlapping.cbegin(), overlapping.cend(),
            [&](const PersonalDictionaryEntry* entry) { return entry->applicationMode != suggestion.applicationMode; }))
        return true;
    return !suggestion.domain.trimmed().isEmpty()
        && std::all_of(overlapping.cbegin(), overlapping.cend(),
            [](const PersonalDictionaryEntry* entry) { return entry->domain.trimmed().isEmpty(); });
}

QList<SuggestedDictionaryEntry> PersonalDictionarySuggestions::filtered(
    const QList<SuggestedDictionaryEntry>& suggestions, const QList<PersonalDictionaryEntry>& entries)
{
    QList<SuggestedDictionaryEntry> kept;
    for (const SuggestedDictionaryEntry& suggestion : normalized(suggestions)) {
        if (addsValue(suggestion, entries))
            kept.append(suggestion);
    }
    return kept;
}

QList<SuggestedDictionaryEntry> PersonalDictionarySuggestions::generateLocal(const Texts& texts,
    const QList<PersonalDictionaryEntry>& entries, const QString& reasonForPairs, const QString& reasonForTerms)
{
    const QString domain = !texts.contextDescription.isEmpty() ? texts.contextDescription : texts.namedTerms;
    const QStringList sources { texts.namedTerms, texts.sampleText };
    QList<SuggestedDictionaryEntry> suggestions;
    for (const auto& [preferred, alias] : slashSeparatedPairs(sources)) {
        const QString p = preferred.trimmed();
        const QString a = alias.trimmed();
        if (p.isEmpty() || a.isEmpty() || PersonalDictionaryEntry::termKey(p) == PersonalDictionaryEntry::termKey(a))
            continue;
        suggestions.append(suggestion(p, { a }, domain, reasonForPairs));
    }
    for (const QString& term : explicitCandidateTerms(sources)) {
        const QString trimmed = term.trimmed();
        if (trimmed.size() < 3)
            continue;
        const QStringList candidates = aliasCandidates(trimmed);
        if (candidates.isEmpty())
            continue;
        suggestions.append(suggestion(trimmed, candidates, domain, reasonForTerms));
    }
    return filtered(suggestions, entries);
}

} // namespace venkal
