#include "learning/dictionary/personal_dictionary_engine.h"

#include "app/learning/personal_term_key.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <bitset>
#include <memory>
#include <numeric>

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

// Which ASCII characters and pairs of adjacent ASCII characters, folded to lower case, a text
// holds. A term's pattern needs each of its literal parts in the text as written, letter case
// aside, so a term one of whose parts has a pair the text lacks cannot match: most of a large
// dictionary is ruled out without running its pattern.
//
// Only sound while the text holds no character outside ASCII that caseless matching takes for
// an ASCII letter (KELVIN SIGN, LONG S, the dotted and dotless I): with one, every term is tried.
struct DictionaryAsciiPairs {
    std::bitset<128> singles;
    std::bitset<128 * 128> pairs;
    // The text with its ASCII capitals made small, everything else as it is.
    QString foldedText;
    bool usable = true;

    static char16_t folded(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

    explicit DictionaryAsciiPairs(QStringView text)
    {
        foldedText.resize(text.size());
        char16_t previous = 0x80;
        for (qsizetype at = 0; at < text.size(); ++at) {
            const char16_t c = text[at].unicode();
            foldedText[at] = QChar(folded(c));
            if (c == 0x212A || c == 0x017F || c == 0x0130 || c == 0x0131)
                usable = false;
            if (c >= 0x80) {
                previous = 0x80;
                continue;
            }
            const char16_t f = folded(c);
            singles.set(f);
            if (previous < 0x80)
                pairs.set(previous * 128 + f);
            previous = f;
        }
    }
};

// What a term's pattern needs of a text: its literal parts' ASCII characters and adjacent pairs.
// Its runs of ASCII characters longer than a pair must occur whole, ASCII case aside.
struct DictionaryTermNeeds {
    QList<quint16> singles;
    QList<quint16> pairs;
    QStringList runs;

    void addLiteral(QStringView literal)
    {
        char16_t previous = 0x80;
        QString run;
        const auto endRun = [&] {
            if (run.size() > 2)
                runs.append(run);
            run.clear();
        };
        for (const QChar qc : literal) {
            const char16_t c = qc.unicode();
            if (c >= 0x80) {
                previous = 0x80;
                endRun();
                continue;
            }
            const char16_t f = DictionaryAsciiPairs::folded(c);
            run.append(QChar(f));
            if (previous < 0x80)
                pairs.append(quint16(previous * 128 + f));
            else
                singles.append(f);
            previous = f;
        }
        endRun();
    }

    bool metBy(const DictionaryAsciiPairs& text) const
    {
        if (!text.usable)
            return true;
        return std::all_of(singles.cbegin(), singles.cend(), [&](quint16 c) { return text.singles.test(c); })
            && std::all_of(pairs.cbegin(), pairs.cend(), [&](quint16 pair) { return text.pairs.test(pair); })
            && std::all_of(runs.cbegin(), runs.cend(), [&](const QString& run) { return text.foldedText.contains(run); });
    }
};

struct CompiledDictionaryTerm {
    std::optional<QRegularExpression> pattern;
    DictionaryTermNeeds needs;
    qsizetype characters = 0;
};

// Compiled terms by their text. Patterns are compiled once per thread and reused for every later
// text (a dictionary of hundreds of terms is applied to every dictation); the cache starts over
// when it has grown past its bound, so edits of a dictionary never grow it without end.
struct DictionaryPatternCache {
    static constexpr qsizetype bound = 4096;
    QHash<QString, std::shared_ptr<const CompiledDictionaryTerm>> terms;
};

std::shared_ptr<const CompiledDictionaryTerm> compileDictionaryTerm(const QString& term)
{
    auto compiled = std::make_shared<CompiledDictionaryTerm>();
    compiled->characters = dictionaryCharacterCount(term);
    const QStringList components = PersonalDictionaryEngine::asciiComponents(term);
    // The boundaries look only at ASCII letters and digits: a Latin term is found directly next
    // to Chinese or Japanese characters, but not inside a longer ASCII word.
    static const QString before = QStringLiteral("(?i)(?<![A-Za-z0-9])");
    static const QString after = QStringLiteral("(?![A-Za-z0-9])");
    QString source;
    if (components.size() >= 2) {
        QStringList escaped;
        escaped.reserve(components.size());
        for (const QString& component : components) {
            escaped.append(QRegularExpression::escape(component));
            compiled->needs.addLiteral(component);
        }
        source = before + escaped.join(QStringLiteral("[\\s_\\-./]*")) + after;
    } else if (hasAsciiLetterOrDigit(term)) {
        source = before + QRegularExpression::escape(term) + after;
        compiled->needs.addLiteral(term);
    } else {
        // No Latin letter or digit (a term in Chinese script): the literal, anywhere, as written.
        source = QRegularExpression::escape(term);
        compiled->needs.addLiteral(term);
    }
    // Unicode properties, or "\s" between the components would miss U+00A0 and its kin.
    QRegularExpression pattern(source, QRegularExpression::UseUnicodePropertiesOption);
    if (pattern.isValid()) {
        pattern.optimize();
        compiled->pattern = std::move(pattern);
    }
    return compiled;
}

std::shared_ptr<const CompiledDictionaryTerm> compiledDictionaryTerm(const QString& term)
{
    thread_local DictionaryPatternCache cache;
    const auto known = cache.terms.constFind(term);
    if (known != cache.terms.constEnd())
        return *known;
    if (cache.terms.size() >= DictionaryPatternCache::bound)
        cache.terms.clear();
    std::shared_ptr<const CompiledDictionaryTerm> compiled = compileDictionaryTerm(term);
    cache.terms.insert(term, compiled);
    return compiled;
}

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
    QString canonical;
};

// Unicode scalar order. UTF-16 units sort the same way except where a surrogate meets a unit
// from U+E000 up.
bool scalarOrderLess(const QString& a, const QString& b)
{
    const auto hasSurrogate = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
    };
    if (!hasSurrogate(a) && !hasSurrogate(b))
        return a < b;
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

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
        else if (PersonalTermKey::isEastAsianScalar(scalar))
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

struct PersonalDictionaryTermOccurrences::Impl {
    QString text;
    DictionaryAsciiPairs present;
};

PersonalDictionaryTermOccurrences::PersonalDictionaryTermOccurrences(const QString& text)
    : m_impl(std::make_unique<Impl>(Impl { text, DictionaryAsciiPairs(text) }))
{
}

PersonalDictionaryTermOccurrences::~PersonalDictionaryTermOccurrences() = default;

bool PersonalDictionaryTermOccurrences::contains(const QString& term) const
{
    const std::shared_ptr<const CompiledDictionaryTerm> compiled = compiledDictionaryTerm(term);
    return compiled->pattern && compiled->needs.metBy(m_impl->present) && compiled->pattern->match(m_impl->text).hasMatch();
}

std::optional<QRegularExpression> PersonalDictionaryEngine::regularExpression(const QString& term)
{
    return compiledDictionaryTerm(term)->pattern;
}

bool PersonalDictionaryEngine::passesScriptFilter(const PersonalDictionaryEntry& entry,
    PersonalDictionaryWritingSystemPreference preference, const std::optional<TranslationTargetLanguage>& targetLanguage)
{
    if ((targetLanguage && !isEastAsianTarget(*targetLanguage))
        || preference == PersonalDictionaryWritingSystemPreference::latin)
        return !PersonalTermKey::containsEastAsianScript(entry.preferred);
    return true;
}

bool PersonalDictionaryEngine::isEligible(const PersonalDictionaryEntry& entry,
    PersonalDictionaryWritingSystemPreference preference, const std::optional<TranslationTargetLanguage>& targetLanguage)
{
    return entry.isValid() && entry.applicationMode == PersonalDictionaryApplicationMode::protectedTerm
        && passesScriptFilter(entry, preference, targetLanguage);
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
        ranked.append({ &entry, dictionaryCharacterCount(entry.preferred),
            isAsciiText(entry.preferred) ? entry.preferred : entry.preferred.normalized(QString::NormalizationForm_C) });
    }
    // Longest preferred spelling first, so a longer term wins over a shorter one inside it; then
    // by the canonical form's scalars, letter case mattering.
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedDictionaryEntry& a, const RankedDictionaryEntry& b) {
        if (a.characters != b.characters)
            return a.characters > b.characters;
        return scalarOrderLess(a.canonical, b.canonical);
    });

    // Rebuilt only when a replacement changed the text.
    std::optional<DictionaryAsciiPairs> present;
    QList<std::shared_ptr<const CompiledDictionaryTerm>> compiled;
    for (const RankedDictionaryEntry& candidate : ranked) {
        const PersonalDictionaryEntry& entry = *candidate.entry;
        const QStringList terms = correctionTerms(entry);
        compiled.clear();
        for (const QString& term : terms)
            compiled.append(compiledDictionaryTerm(term));
        QList<qsizetype> order(terms.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
            [&](qsizetype a, qsizetype b) { return compiled[a]->characters > compiled[b]->characters; });
        for (const qsizetype index : order) {
            const CompiledDictionaryTerm& term = *compiled[index];
            if (!present)
                present.emplace(result.text);
            if (!term.pattern || !term.needs.metBy(*present))
                continue;
            const std::optional<QRegularExpression>& pattern = term.pattern;
            const QList<DictionaryMatchSpan> spans = dictionaryMatches(*pattern, result.text);
            if (spans.isEmpty())
                continue;
            const qint64 replaced = replaceDictionaryMatches(result.text, spans, entry.preferred);
            if (replaced == 0)
                continue;
            present.reset();
            result.corrections.append({ entry.id, terms[index], entry.preferred, replaced });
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
