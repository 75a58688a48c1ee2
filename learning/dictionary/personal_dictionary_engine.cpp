#include "learning/dictionary/personal_dictionary_engine.h"

#include "app/learning/personal_term_key.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace venkal {

namespace {

bool isAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool hasAsciiLetterOrDigit(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isAsciiLetterOrDigit(c.unicode()); });
}

bool isAsciiText(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// User-perceived characters: grapheme clusters. ASCII without a CR LF pair has one per unit.
qsizetype dictionaryCharacterCount(const QString& text)
{
    if (isAsciiText(text) && !text.contains(QLatin1String("\r\n")))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// Canonically equivalent forms are the same spelling.
bool sameSpelling(QStringView matched, const QString& preferred)
{
    if (matched == preferred)
        return true;
    if (isAsciiText(matched) && isAsciiText(preferred))
        return false;
    return matched.toString().normalized(QString::NormalizationForm_C) == preferred.normalized(QString::NormalizationForm_C);
}

// Compiled patterns by term. Patterns are compiled once per thread and reused for every later
// text (a dictionary of hundreds of terms is applied to every dictation); the cache starts over
// when it has grown past its bound, so edits of a dictionary never grow it without end.
struct DictionaryPatternCache {
    static constexpr qsizetype bound = 4096;
    QHash<QString, std::optional<QRegularExpression>> patterns;
};

QString dictionaryPatternSource(const QString& term)
{
    const QStringList components = PersonalDictionaryEngine::asciiComponents(term);
    // The boundaries look only at ASCII letters and digits: a Latin term is found directly next
    // to Chinese or Japanese characters, but not inside a longer ASCII word.
    static const QString before = QStringLiteral("(?i)(?<![A-Za-z0-9])");
    static const QString after = QStringLiteral("(?![A-Za-z0-9])");
    if (components.size() >= 2) {
        QStringList escaped;
        escaped.reserve(components.size());
        for (const QString& component : components)
            escaped.append(QRegularExpression::escape(component));
        return before + escaped.join(QStringLiteral("[\\s_\\-./]*")) + after;
    }
    if (hasAsciiLetterOrDigit(term))
        return before + QRegularExpression::escape(term) + after;
    // No Latin letter or digit (a term in Chinese script): the literal, anywhere, as written.
    return QRegularExpression::escape(term);
}

// A cheap test that rules a term out before its pattern runs: the term's leading ASCII, folded
// to lower case, must occur in the text folded the same way. Only sound while the text holds
// no character that folds to an ASCII letter from outside ASCII (KELVIN SIGN, LONG S), and only
// for patterns whose first piece is that literal ASCII.
struct DictionaryTextProbe {
    QString asciiLower;
    bool usable = true;

    explicit DictionaryTextProbe(const QString& text)
    {
        asciiLower = text;
        for (QChar& c : asciiLower) {
            const char16_t u = c.unicode();
            if (u >= u'A' && u <= u'Z')
                c = QChar(char16_t(u + (u'a' - u'A')));
            else if (u == 0x212A || u == 0x017F)
                usable = false;
        }
    }

    bool mayMatch(const QString& term) const
    {
        if (!usable)
            return true;
        // The pattern starts with the first component (or the whole term) as a literal.
        qsizetype length = 0;
        while (length < term.size() && term.at(length).unicode() < 0x80
            && !(term.at(length).isSpace() || term.at(length) == u'_' || term.at(length) == u'-'
                || term.at(length) == u'.' || term.at(length) == u'/'))
            ++length;
        // Camel case and letter-digit splits only put separators between the pieces: the
        // leading run up to the first lower-to-upper or letter-digit change is still literal.
        qsizetype literal = 0;
        while (literal < length) {
            if (literal > 0) {
                const char16_t previous = term.at(literal - 1).unicode();
                const char16_t current = term.at(literal).unicode();
                const bool previousDigit = previous >= u'0' && previous <= u'9';
                const bool currentDigit = current >= u'0' && current <= u'9';
                const bool previousLetter = isAsciiLetterOrDigit(previous) && !previousDigit;
                const bool currentLetter = isAsciiLetterOrDigit(current) && !currentDigit;
                if ((previous >= u'a' && previous <= u'z' && current >= u'A' && current <= u'Z')
                    || (previousLetter && currentDigit) || (previousDigit && currentLetter))
                    break;
            }
            ++literal;
        }
        if (literal == 0 || !hasAsciiLetterOrDigit(QStringView(term).left(literal)))
            return true;
        return asciiLower.contains(QStringView(term).left(literal).toString().toLower());
    }
};

struct DictionaryMatchSpan {
    qsizetype start;
    qsizetype length;
};

QList<DictionaryMatchSpan> dictionaryMatches(const QRegularExpression& pattern, const QString& text)
{
    QList<DictionaryMatchSpan> spans;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() > 0)
            spans.append({ match.capturedStart(), match.capturedLength() });
    }
    return spans;
}

// The text with every match that is not already the preferred spelling replaced by it; the
// number replaced. Nothing is copied when nothing is replaced.
qint64 replaceDictionaryMatches(
    QString& text, const QList<DictionaryMatchSpan>& spans, const QString& preferred)
{
    qint64 replaced = 0;
    QString result;
    qsizetype copiedUpTo = 0;
    for (const DictionaryMatchSpan& span : spans) {
        if (sameSpelling(QStringView(text).mid(span.start, span.length), preferred))
            continue;
        if (replaced == 0)
            result.reserve(text.size() + preferred.size());
        result.append(QStringView(text).mid(copiedUpTo, span.start - copiedUpTo));
        result.append(preferred);
        copiedUpTo = span.start + span.length;
        ++replaced;
    }
    if (replaced > 0) {
        result.append(QStringView(text).mid(copiedUpTo));
        text = std::move(result);
    }
    return replaced;
}

bool isEastAsianTarget(TranslationTargetLanguage language)
{
    return language == TranslationTargetLanguage::chinese || language == TranslationTargetLanguage::japanese
        || language == TranslationTargetLanguage::korean;
}

struct RankedDictionaryEntry {
    const PersonalDictionaryEntry* entry;
    qsizetype characters;
    std::u32string order; // the canonical form's scalars: letter case matters
};

} // namespace

PersonalDictionaryWritingSystemPreference inferWritingSystemPreference(const QString& text)
{
    if (text.isEmpty())
        return PersonalDictionaryWritingSystemPreference::undetermined;
    qint64 eastAsian = 0;
    qint64 latin = 0;
    for (const char32_t scalar : text.toUcs4()) {
        if ((scalar >= u'A' && scalar <= u'Z') || (scalar >= u'a' && scalar <= u'z')
            || (scalar >= 0x00C0 && scalar <= 0x024F))
            ++latin;
        else if ((scalar >= 0x1100 && scalar <= 0x11FF) || (scalar >= 0x3040 && scalar <= 0x30FF)
            || (scalar >= 0x3130 && scalar <= 0x318F) || (scalar >= 0x31F0 && scalar <= 0x31FF)
            || (scalar >= 0x3400 && scalar <= 0x4DBF) || (scalar >= 0x4E00 && scalar <= 0x9FFF)
            || (scalar >= 0xAC00 && scalar <= 0xD7AF) || (scalar >= 0xF900 && scalar <= 0xFAFF))
            ++eastAsian;
    }
    using Preference = PersonalDictionaryWritingSystemPreference;
    if (latin == 0)
        return eastAsian > 0 ? Preference::eastAsian : Preference::undetermined;
    if (eastAsian == 0 && latin >= 3)
        return Preference::latin;
    if (latin >= std::max<qint64>(6, 2 * eastAsian))
        return Preference::latin;
    if (eastAsian >= std::max<qint64>(4, 2 * latin))
        return Preference::eastAsian;
    return Preference::mixed;
}

QStringList PersonalDictionaryEngine::correctionTerms(const PersonalDictionaryEntry& entry)
{
    QStringList terms;
    terms.reserve(entry.aliases.size() + 1);
    QSet<QString> keys;
    const auto add = [&](const QString& spelling) {
        const QString term = spelling.trimmed();
        if (term.isEmpty())
            return;
        const QString key = PersonalTermKey::of(term);
        if (keys.contains(key))
            return;
        keys.insert(key);
        terms.append(term);
    };
    add(entry.preferred);
    for (const QString& alias : entry.aliases)
        add(alias);
    return terms;
}

QStringList PersonalDictionaryEngine::asciiComponents(const QString& term)
{
    if (!hasAsciiLetterOrDigit(term))
        return {};
    static const QRegularExpression lowerUpper(QStringLiteral("([a-z])([A-Z])"));
    static const QRegularExpression letterDigit(QStringLiteral("([A-Za-z])([0-9])"));
    static const QRegularExpression digitLetter(QStringLiteral("([0-9])([A-Za-z])"));
    static const QRegularExpression separators(QStringLiteral("[_\\-./]+"));
    // Unicode white space, U+00A0 included, splits too.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString spaced = term;
    spaced.replace(lowerUpper, QStringLiteral("\\1 \\2"));
    spaced.replace(letterDigit, QStringLiteral("\\1 \\2"));
    spaced.replace(digitLetter, QStringLiteral("\\1 \\2"));
    spaced.replace(separators, QStringLiteral(" "));
    return spaced.split(whitespace, Qt::SkipEmptyParts);
}

std::optional<QRegularExpression> PersonalDictionaryEngine::regularExpression(const QString& term)
{
    thread_local DictionaryPatternCache cache;
    const auto known = cache.patterns.constFind(term);
    if (known != cache.patterns.constEnd())
        return *known;
    if (cache.patterns.size() >= DictionaryPatternCache::bound)
        cache.patterns.clear();
    // Unicode properties, or "\s" between the components would miss U+00A0 and its kin.
    QRegularExpression pattern(dictionaryPatternSource(term), QRegularExpression::UseUnicodePropertiesOption);
    std::optional<QRegularExpression> compiled;
    if (pattern.isValid()) {
        pattern.optimize();
        compiled = std::move(pattern);
    }
    cache.patterns.insert(term, compiled);
    return compiled;
}

bool PersonalDictionaryEngine::isEligible(const PersonalDictionaryEntry& entry,
    PersonalDictionaryWritingSystemPreference preference, const std::optional<TranslationTargetLanguage>& targetLanguage)
{
    if (!entry.isValid() || entry.applicationMode != PersonalDictionaryApplicationMode::protectedTerm)
        return false;
    if ((targetLanguage && !isEastAsianTarget(*targetLanguage))
        || preference == PersonalDictionaryWritingSystemPreference::latin)
        return !PersonalTermKey::containsEastAsianScript(entry.preferred);
    return true;
}

PersonalDictionaryCorrectionResult PersonalDictionaryEngine::applyCorrections(const QString& text,
    const QList<PersonalDictionaryEntry>& entries, const std::optional<TranslationTargetLanguage>& targetLanguage) const
{
    PersonalDictionaryCorrectionResult result { text, {} };
    if (entries.isEmpty() || text.trimmed().isEmpty())
        return result;
    const PersonalDictionaryWritingSystemPreference preference = inferWritingSystemPreference(text);

    QList<RankedDictionaryEntry> ranked;
    ranked.reserve(entries.size());
    for (const PersonalDictionaryEntry& entry : entries) {
        if (!isEligible(entry, preference, targetLanguage))
            continue;
        const QString canonical = entry.preferred.normalized(QString::NormalizationForm_C);
        const QList<uint> scalars = canonical.toUcs4();
        ranked.append({ &entry, dictionaryCharacterCount(entry.preferred), std::u32string(scalars.begin(), scalars.end()) });
    }
    // Longest preferred spelling first, so a longer term wins over a shorter one inside it.
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedDictionaryEntry& a, const RankedDictionaryEntry& b) {
        if (a.characters != b.characters)
            return a.characters > b.characters;
        return a.order < b.order;
    });

    // Rebuilt only when a replacement changed the text.
    std::optional<DictionaryTextProbe> probe;
    for (const RankedDictionaryEntry& candidate : ranked) {
        const PersonalDictionaryEntry& entry = *candidate.entry;
        QStringList terms = correctionTerms(entry);
        QList<std::pair<qsizetype, QString>> byLength;
        byLength.reserve(terms.size());
        for (QString& term : terms)
            byLength.append({ dictionaryCharacterCount(term), std::move(term) });
        std::stable_sort(byLength.begin(), byLength.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [characters, term] : byLength) {
            if (!probe)
                probe.emplace(result.text);
            if (!probe->mayMatch(term))
                continue;
            const std::optional<QRegularExpression> pattern = regularExpression(term);
            if (!pattern)
                continue;
            const QList<DictionaryMatchSpan> spans = dictionaryMatches(*pattern, result.text);
            if (spans.isEmpty())
                continue;
            const qint64 replaced = replaceDictionaryMatches(result.text, spans, entry.preferred);
            if (replaced == 0)
                continue;
            probe.reset();
            result.corrections.append({ entry.id, term, entry.preferred, replaced });
        }
    }
    return result;
}

bool PersonalDictionaryEngine::validatesCorrectionResult(
    const QString& originalText, const PersonalDictionaryCorrectionResult& result) const
{
    QString replayed = originalText;
    for (const AppliedDictionaryCorrection& correction : result.corrections) {
        if (correction.replacements <= 0 || correction.alias.isEmpty() || correction.preferred.isEmpty())
            return false;
        const std::optional<QRegularExpression> pattern = regularExpression(correction.alias);
        if (!pattern)
            return false;
        const QList<DictionaryMatchSpan> spans = dictionaryMatches(*pattern, replayed);
        if (spans.isEmpty())
            return false;
        if (replaceDictionaryMatches(replayed, spans, correction.preferred) != correction.replacements)
            return false;
    }
    return replayed == result.text;
}

} // namespace venkal
