#include "dictation/formatting/style_formatter.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <atomic>

namespace venkal {

namespace {

// Every expression here runs with Unicode properties, so that \s and friends are not ASCII only;
// "$" is never used for the end: PCRE's "$" also matches before a final line feed, "\z" does not.
QRegularExpression styleFormatterRegex(const QString& pattern)
{
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    Q_ASSERT_X(expression.isValid(), "StyleFormatter", qPrintable(expression.errorString() + u' ' + pattern));
    expression.optimize();
    return expression;
}

const QString kStyleCJKScripts = QStringLiteral("[\\p{scx=Han}\\p{scx=Hiragana}\\p{scx=Katakana}]");
const QString kStyleCJKPattern = QStringLiteral("(?=\\p{L})") + kStyleCJKScripts;

// One filler or phrase removal of the fixed lists, compiled once.
QRegularExpression leadingFillerPattern(const QString& filler)
{
    return styleFormatterRegex(QStringLiteral("(^|[，。！？；：、])\\s*") + QRegularExpression::escape(filler)
        + QStringLiteral("\\s*"));
}

QRegularExpression standalonePhrasePattern(const QString& phrase)
{
    return styleFormatterRegex(QStringLiteral("(^|[，。！？；：、])\\s*") + QRegularExpression::escape(phrase)
        + QStringLiteral("\\s*(?=([，。！？；：、]|\\z))"));
}

std::pair<QRegularExpression, QRegularExpression> pauseFillerPatterns(const QString& filler)
{
    const QString escaped = QRegularExpression::escape(filler);
    return {
        styleFormatterRegex(QStringLiteral("(?<=[\\p{Han}])(?:") + escaped
            + QStringLiteral(")+(?:[，、]+)?(?=([，、。！？；]|\\z))")),
        styleFormatterRegex(QStringLiteral("(^|[，、。！？；：])(?:") + escaped
            + QStringLiteral(")+(?:[，、]+)?(?=([\\p{Han}]|\\z))")),
    };
}

QRegularExpression standaloneReplacementPattern(const QString& phrase)
{
    return styleFormatterRegex(QStringLiteral("(^|[\\s，。！？；：、】【（）\\n])") + QRegularExpression::escape(phrase)
        + QStringLiteral("(?=([\\s，。！？；：、】【（）\\n]|\\z))"));
}

qsizetype styleGraphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Longest phrase first; equal lengths keep their order.
QList<std::pair<QString, QString>> longestPhraseFirst(QList<std::pair<QString, QString>> replacements)
{
    std::stable_sort(replacements.begin(), replacements.end(),
        [](const auto& a, const auto& b) { return styleGraphemeCount(a.first) > styleGraphemeCount(b.first); });
    return replacements;
}

QString notationPattern()
{
    const QString delimiterBody = QStringLiteral("\\s<>\"'“”‘’„‚«»‹›()\\[\\]{}（）［］｛｝「」『』【】〔〕〈〉《》，。！？；：、");
    const QString balanced = QStringLiteral("\\([^\\s()]*\\)|\\[[^\\s\\[\\]]*\\]");
    const QString tail = QStringLiteral("(?:[^") + delimiterBody + QStringLiteral("]|") + balanced + QStringLiteral(")*(?:[^")
        + delimiterBody + QStringLiteral(".,!?;:，。！？；：、…]|") + balanced + u')';
    const QStringList parts {
        QStringLiteral("\\x60{3}[\\s\\S]*?(?:\\x60{3}|\\z)|\\x60[^\\x60\\r\\n]*(?:\\x60|\\z)"),
        QStringLiteral("(?<![A-Za-z0-9+.-])(?:[A-Za-z][A-Za-z0-9+.-]*://|[Ww][Ww][Ww]\\.)") + tail,
        QStringLiteral("(?<![\\p{L}\\p{M}\\p{N}._%+-])[\\p{L}\\p{M}\\p{N}_%+-]+(?:\\.[\\p{L}\\p{M}\\p{N}_%+-]+)*@"
                       "[\\p{L}\\p{M}\\p{N}-]+(?:\\.[\\p{L}\\p{M}\\p{N}-]+)+"),
        QStringLiteral("(?<![\\p{L}\\p{M}\\p{N}_/\\\\])(?:[A-Za-z]:[/\\\\]|~?[/\\\\]|(?:[\\p{L}\\p{M}\\p{N}_-]+|\\.\\.?)[/\\\\])")
            + tail,
        QStringLiteral("(?<!\\p{Nd})\\p{Nd}+(?:[.,:．，：。/-]\\p{Nd}+)+|(?<![\\p{L}\\p{M}\\p{N}_.])[.．]\\p{Nd}+"),
        QStringLiteral("(?<=[\\p{L}\\p{M}\\p{N}_])(?<!") + kStyleCJKScripts + QStringLiteral(")\\.(?!") + kStyleCJKPattern
            + QStringLiteral(")(?=[\\p{L}\\p{N}_])"),
        QStringLiteral("(?<=[\\p{L}\\p{M}\\p{N}_])::(?=[\\p{L}\\p{M}\\p{N}_])"),
        QStringLiteral("(?<ellipsis>\\.{3,}|．{3,}|…+)|[\\x{E000}\\x{E001}]"),
        QStringLiteral("(?<delimiter>[\"“”‘„‚«»‹›()\\[\\]{}（）［］｛｝「」『』【】〔〕〈〉《》]|(?<![\\p{L}\\p{M}\\p{N}])['’]|['’](?![\\p{L}\\p{M}\\p{N}]))"),
    };
    return parts.join(u'|');
}

struct StyleFormatterPatterns {
    QRegularExpression cjk = styleFormatterRegex(kStyleCJKPattern);
    QRegularExpression kana = styleFormatterRegex(QStringLiteral("(?=\\p{L})[\\p{scx=Hiragana}\\p{scx=Katakana}]"));
    QRegularExpression nonCJKLetter
        = styleFormatterRegex(QStringLiteral("[^\\P{L}\\p{scx=Han}\\p{scx=Hiragana}\\p{scx=Katakana}]"));
    QRegularExpression wordEnd = styleFormatterRegex(QStringLiteral("[\\p{L}\\p{M}\\p{N}]\\z"));
    QRegularExpression notation = styleFormatterRegex(notationPattern());
    QHash<QString, QString> delimiters {
        { QStringLiteral("\""), QStringLiteral("\"") },
        { QStringLiteral("'"), QStringLiteral("'") },
        { QStringLiteral("“"), QStringLiteral("”") },
        { QStringLiteral("‘"), QStringLiteral("’") },
        { QStringLiteral("„"), QStringLiteral("“") },
        { QStringLiteral("‚"), QStringLiteral("‘") },
        { QStringLiteral("«"), QStringLiteral("»") },
        { QStringLiteral("‹"), QStringLiteral("›") },
        { QStringLiteral("("), QStringLiteral(")") },
        { QStringLiteral("["), QStringLiteral("]") },
        { QStringLiteral("{"), QStringLiteral("}") },
        { QStringLiteral("（"), QStringLiteral("）") },
        { QStringLiteral("［"), QStringLiteral("］") },
        { QStringLiteral("｛"), QStringLiteral("｝") },
        { QStringLiteral("「"), QStringLiteral("」") },
        { QStringLiteral("『"), QStringLiteral("』") },
        { QStringLiteral("【"), QStringLiteral("】") },
        { QStringLiteral("〔"), QStringLiteral("〕") },
        { QStringLiteral("〈"), QStringLiteral("〉") },
        { QStringLiteral("《"), QStringLiteral("》") },
    };

    QRegularExpression whitespaceRun = styleFormatterRegex(QStringLiteral("[ \\t\\r\\n\\x{0B}\\x{0C}]+"));
    QRegularExpression latinSpaceBeforeMark = styleFormatterRegex(QStringLiteral("[ \\t]+([,.])"));
    QRegularExpression latinSpaceAfterMark
        = styleFormatterRegex(QStringLiteral("([,.;:!?])(?![\\s\\p{Pe}\\p{Pf}\"'\\x{E001}])(?=\\S)"));
    QRegularExpression cjkMarkSpaces = styleFormatterRegex(QStringLiteral("[ \\t]*([，。！？；：、])[ \\t]*"));
    QRegularExpression hanSpaceHan = styleFormatterRegex(QStringLiteral("([\\p{Han}])\\s+([\\p{Han}])"));
    QRegularExpression repeatedCJKMarks = styleFormatterRegex(QStringLiteral("([，。！？；：、]){2,}"));
    QRegularExpression repeatedASCIIMarks = styleFormatterRegex(QStringLiteral("([,.!?;:]){2,}"));
    QRegularExpression commaBeforeMark = styleFormatterRegex(QStringLiteral("，(?=[。！？；：])"));
    QRegularExpression leadingCommas = styleFormatterRegex(QStringLiteral("^[，、]+"));
    QRegularExpression listMarker = styleFormatterRegex(QStringLiteral("^\\s*([0-9]+)[。．、](?=\\S)"));
    QRegularExpression fullWidthListMarker = styleFormatterRegex(QStringLiteral("^\\s*([０-９]+)[。．、](?=\\S)"));
    QRegularExpression modalParticle
        = styleFormatterRegex(QStringLiteral("(啊|呀|啦|哈|吧|呢|哦|噢)(?=([，。！？；]|\\z))"));
    QRegularExpression enumerationAfterComma = styleFormatterRegex(
        QStringLiteral("([，；])(?=(?:第[一二三四五六七八九十0-9]+(?:点|条|项|部分|方面)|首先|其次|再次|最后|另外|此外|"
                       "一是|二是|三是|四是|五是|[0-9]+[。．、.]))"));
    QRegularExpression enumerationWord = styleFormatterRegex(
        QStringLiteral("(?<!^)(?<!\\n)(?=(?:第[一二三四五六七八九十0-9]+(?:点|条|项|部分|方面)|首先|其次|再次|最后|另外|"
                       "此外|一是|二是|三是|四是|五是))"));
    QRegularExpression lineFeedRun = styleFormatterRegex(QStringLiteral("\\n{2,}"));
    QRegularExpression structuredLineLead = styleFormatterRegex(QStringLiteral("^[，；、]+"));
    QRegularExpression structuredLineTrail = styleFormatterRegex(QStringLiteral("[，；]+\\z"));

    QList<std::pair<QString, QRegularExpression>> leadFillerRemovals;
    QList<std::pair<QString, QRegularExpression>> discourseFillerRemovals;
    QList<std::pair<QString, std::pair<QRegularExpression, QRegularExpression>>> pauseFillerRemovals;
    QRegularExpression standaloneOkay = standaloneReplacementPattern(QStringLiteral("好的"));
    QList<std::pair<QString, QString>> conciseSorted = longestPhraseFirst(StyleFormatter::conciseReplacements());
    QList<std::pair<QString, QString>> businessSorted = longestPhraseFirst(StyleFormatter::businessReplacements());

    StyleFormatterPatterns()
    {
        for (const auto& filler : StyleFormatter::sentenceLeadFillers())
            leadFillerRemovals.append({ filler, leadingFillerPattern(filler) });
        for (const auto& phrase : StyleFormatter::standaloneDiscourseFillers())
            discourseFillerRemovals.append({ phrase, standalonePhrasePattern(phrase) });
        for (const auto& filler : StyleFormatter::pauseFillers())
            pauseFillerRemovals.append({ filler, pauseFillerPatterns(filler) });
    }
};

const StyleFormatterPatterns& stylePatterns()
{
    static const StyleFormatterPatterns patterns;
    return patterns;
}

// Letter classes of one scalar, looked up once per scalar of the Basic Multilingual Plane
// (the expressions are the authority; the table only remembers their answers).
enum StyleLetterClass : quint8 { kStyleClassKnown = 1, kStyleClassCJK = 2, kStyleClassKana = 4, kStyleClassOther = 8 };

quint8 computeStyleLetterClass(char32_t scalar)
{
    const QString text = QString::fromUcs4(&scalar, 1);
    const auto& patterns = stylePatterns();
    quint8 bits = kStyleClassKnown;
    if (patterns.cjk.match(text).hasMatch())
        bits |= kStyleClassCJK;
    if (patterns.kana.match(text).hasMatch())
        bits |= kStyleClassKana;
    if (patterns.nonCJKLetter.match(text).hasMatch())
        bits |= kStyleClassOther;
    return bits;
}

quint8 styleLetterClass(char32_t scalar)
{
    if (scalar < 0x80) {
        const bool letter = (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z');
        return kStyleClassKnown | (letter ? kStyleClassOther : 0);
    }
    if (scalar > 0xFFFF)
        return computeStyleLetterClass(scalar);
    static std::array<std::atomic<quint8>, 0x10000> table {};
    quint8 bits = table[scalar].load(std::memory_order_relaxed);
    if (bits == 0) {
        bits = computeStyleLetterClass(scalar);
        table[scalar].store(bits, std::memory_order_relaxed);
    }
    return bits;
}

template <class F> void forEachStyleScalar(QStringView text, F&& visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!visit(scalar))
            return;
    }
}

char32_t firstStyleScalar(QStringView character)
{
    char32_t first = 0;
    forEachStyleScalar(character, [&](char32_t scalar) {
        first = scalar;
        return false;
    });
    return first;
}

quint8 styleClassesOf(QStringView text)
{
    quint8 bits = 0;
    forEachStyleScalar(text, [&](char32_t scalar) {
        bits |= styleLetterClass(scalar);
        return (bits & (kStyleClassCJK | kStyleClassOther | kStyleClassKana))
            != (kStyleClassCJK | kStyleClassOther | kStyleClassKana);
    });
    return bits;
}

QList<QStringView> styleGraphemes(const QString& text)
{
    QList<QStringView> characters;
    characters.reserve(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        characters.append(QStringView(text).mid(start, end - start));
        start = end;
    }
    return characters;
}

bool isStyleLineBreak(QStringView character)
{
    switch (firstStyleScalar(character)) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isStyleWhiteSpace(QStringView character)
{
    return !character.isEmpty() && QChar::isSpace(firstStyleScalar(character));
}

bool isStyleCJKLetter(QStringView character)
{
    return !character.isEmpty() && (styleLetterClass(firstStyleScalar(character)) & kStyleClassCJK);
}

constexpr std::array<std::pair<char16_t, char16_t>, 7> kToASCIIMarks { {
    { u'，', u',' }, { u'。', u'.' }, { u'？', u'?' }, { u'！', u'!' }, { u'：', u':' }, { u'；', u';' }, { u'、', u',' },
} };

std::optional<QChar> styleAsciiMarkFor(QChar mark)
{
    for (const auto& [cjk, ascii] : kToASCIIMarks)
        if (mark == QChar(cjk))
            return QChar(ascii);
    return std::nullopt;
}

std::optional<QChar> styleCJKMarkFor(QChar mark)
{
    for (qsizetype i = 0; i < 6; ++i)
        if (mark == QChar(kToASCIIMarks[size_t(i)].second))
            return QChar(kToASCIIMarks[size_t(i)].first);
    return std::nullopt;
}

bool isStyleClauseMark(QStringView character)
{
    if (character.size() != 1)
        return false;
    return QStringView(u"，。！？；：、,.;:!?").contains(character[0]);
}

QString styleReplaced(QString text, const QRegularExpression& expression, const QString& replacement)
{
    return text.replace(expression, replacement);
}

QString applyLiteralReplacementsSorted(QString text, const QList<std::pair<QString, QString>>& sorted)
{
    for (const auto& [phrase, replacement] : sorted)
        text.replace(phrase, replacement);
    return text;
}

// Each removal needs its phrase literally; a text without it skips the expression's scan.
QString removeLeadingFillersWith(QString text, const QList<std::pair<QString, QRegularExpression>>& removals)
{
    for (const auto& [phrase, removal] : removals)
        if (text.contains(phrase))
            text.replace(removal, QStringLiteral("\\1"));
    return text;
}

QString classifiedTidy(QString text)
{
    const auto& patterns = stylePatterns();
    text.replace(patterns.whitespaceRun, QStringLiteral(" "));
    const auto system = StyleFormatter::writingSystem(text);
    text = StyleFormatter::normalizePunctuationSpacing(text, system);
    text = StyleFormatter::collapseRepeatedPunctuation(text);
    text.remove(patterns.commaBeforeMark);
    return text.trimmed();
}

PersonalDictionaryWritingSystemPreference systemFromClasses(quint8 bits)
{
    const bool cjk = bits & kStyleClassCJK;
    const bool other = bits & kStyleClassOther;
    if (cjk && other)
        return PersonalDictionaryWritingSystemPreference::mixed;
    if (cjk)
        return PersonalDictionaryWritingSystemPreference::eastAsian;
    if (other)
        return PersonalDictionaryWritingSystemPreference::latin;
    return PersonalDictionaryWritingSystemPreference::undetermined;
}

} // namespace

namespace StyleFormatter {

const QList<QString>& pauseFillers()
{
    static const QList<QString> list { u"哦"_qs, u"噢"_qs, u"啊"_qs, u"嗯"_qs, u"呃"_qs, u"额"_qs, u"诶"_qs };
    return list;
}

const QList<QString>& sentenceLeadFillers()
{
    static const QList<QString> list { u"嗯"_qs, u"呃"_qs, u"额"_qs, u"啊"_qs, u"哦"_qs, u"噢"_qs, u"诶"_qs,
        u"怎么说呢"_qs, u"然后"_qs, u"就是"_qs, u"其实"_qs };
    return list;
}

const QList<QString>& standaloneDiscourseFillers()
{
    static const QList<QString> list { u"那个"_qs, u"这个"_qs, u"怎么说呢"_qs, u"你知道吧"_qs, u"我想说"_qs,
        u"就是说"_qs };
    return list;
}

const QList<std::pair<QString, QString>>& conciseReplacements()
{
    static const QList<std::pair<QString, QString>> list {
        { u"这个事情"_qs, u"这件事"_qs },
        { u"这件事情"_qs, u"这件事"_qs },
        { u"请问一下"_qs, u"请问"_qs },
        { u"我想了解一下"_qs, u"想了解"_qs },
        { u"我想确认一下"_qs, u"确认"_qs },
        { u"我想问一下"_qs, u"想问"_qs },
        { u"我这边想问一下"_qs, u"想问"_qs },
        { u"麻烦你帮我"_qs, u"请帮我"_qs },
        { u"麻烦您帮我"_qs, u"请帮我"_qs },
        { u"可以帮我"_qs, u"请帮我"_qs },
        { u"能不能帮我"_qs, u"请帮我"_qs },
        { u"稍微有一点"_qs, u"有点"_qs },
        { u"稍微有些"_qs, u"有些"_qs },
    };
    return list;
}

const QList<std::pair<QString, QString>>& businessReplacements()
{
    static const QList<std::pair<QString, QString>> list {
        { u"好的，那我说三点"_qs, u"收到，整理三点"_qs },
        { u"好的，那我们说三点"_qs, u"收到，整理三点"_qs },
        { u"你帮我看一下"_qs, u"请查看"_qs },
        { u"你帮我看下"_qs, u"请查看"_qs },
        { u"你帮我确认一下"_qs, u"请确认"_qs },
        { u"你帮我确认下"_qs, u"请确认"_qs },
        { u"帮我看一下"_qs, u"请查看"_qs },
        { u"帮我看下"_qs, u"请查看"_qs },
        { u"帮我确认一下"_qs, u"请确认"_qs },
        { u"帮我确认下"_qs, u"请确认"_qs },
        { u"帮我处理一下"_qs, u"请处理"_qs },
        { u"如果不行的话"_qs, u"如不可用"_qs },
        { u"有问题的话回复我"_qs, u"如有问题，请回复我"_qs },
        { u"有问题的话回我"_qs, u"如有问题，请回复我"_qs },
        { u"没问题的话"_qs, u"如无问题"_qs },
        { u"我说三点"_qs, u"整理三点"_qs },
        { u"麻烦你"_qs, u"烦请"_qs },
        { u"麻烦您"_qs, u"烦请"_qs },
        { u"帮我"_qs, u"请协助我"_qs },
        { u"帮忙"_qs, u"协助"_qs },
        { u"看一下"_qs, u"查看"_qs },
        { u"看下"_qs, u"查看"_qs },
        { u"回我"_qs, u"回复我"_qs },
        { u"回复下"_qs, u"回复"_qs },
        { u"告诉我"_qs, u"告知我"_qs },
        { u"谢谢"_qs, u"感谢"_qs },
        { u"是不是"_qs, u"是否"_qs },
        { u"有点高"_qs, u"偏高"_qs },
        { u"有点紧"_qs, u"较紧"_qs },
        { u"不够"_qs, u"不足"_qs },
    };
    return list;
}

bool isCloser(QStringView character)
{
    bool closer = false;
    forEachStyleScalar(character, [&](char32_t scalar) {
        const auto category = QChar::category(scalar);
        closer = category == QChar::Punctuation_Close || category == QChar::Punctuation_FinalQuote;
        return !closer;
    });
    return closer;
}

PersonalDictionaryWritingSystemPreference writingSystem(const QString& text)
{
    return systemFromClasses(styleClassesOf(text));
}

PunctuationProtection::PunctuationProtection(const QString& text)
{
    struct ProtectedSpan {
        qsizetype offset;
        qsizetype length;
        QChar marker;
    };
    struct OpenDelimiter {
        qsizetype offset;
        QString closer;
    };
    const auto& patterns = stylePatterns();
    QList<ProtectedSpan> spans;
    QList<OpenDelimiter> open;
    auto matches = patterns.notation.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const qsizetype delimiterStart = match.capturedStart(u"delimiter");
        if (delimiterStart < 0) {
            const bool ellipsis = match.capturedStart(u"ellipsis") >= 0;
            spans.append({ match.capturedStart(), match.capturedLength(), ellipsis ? kEllipsisMarker : kProtectedSpanMarker });
            continue;
        }
        const QString delimiter = match.captured(u"delimiter");
        if (!open.isEmpty() && open.last().closer == delimiter) {
            const qsizetype start = open.takeLast().offset;
            while (!spans.isEmpty() && spans.last().offset >= start)
                spans.removeLast();
            spans.append({ start, match.capturedEnd(u"delimiter") - start, kProtectedSpanMarker });
            continue;
        }
        const auto closer = patterns.delimiters.constFind(delimiter);
        if (closer == patterns.delimiters.cend())
            continue; // a closer that closes nothing
        if (*closer == delimiter) {
            const qsizetype from = std::max<qsizetype>(0, delimiterStart - 2);
            if (patterns.wordEnd.match(text.mid(from, delimiterStart - from)).hasMatch())
                continue; // an apostrophe inside a word, or a quote closing after a word
        }
        open.append({ delimiterStart, *closer });
    }

    m_protectedText.reserve(text.size());
    qsizetype position = 0;
    for (const auto& span : spans) {
        m_protectedText.append(QStringView(text).mid(position, span.offset - position));
        m_protectedText.append(span.marker);
        m_spans.append(text.mid(span.offset, span.length));
        position = span.offset + span.length;
    }
    m_protectedText.append(QStringView(text).mid(position));
}

QString PunctuationProtection::restore(const QString& text) const
{
    if (m_spans.isEmpty())
        return text;
    QString restored;
    restored.reserve(text.size() + 64);
    qsizetype next = 0;
    for (const QChar character : text) {
        if ((character == kProtectedSpanMarker || character == kEllipsisMarker) && next < m_spans.size())
            restored.append(m_spans[next++]);
        else
            restored.append(character);
    }
    // No pass adds or removes a marker; should one ever go missing, its text is still kept.
    for (; next < m_spans.size(); ++next)
        restored.append(m_spans[next]);
    return restored;
}

QString convertClausePunctuation(const QString& text)
{
    const auto characters = styleGraphemes(text);
    QString output;
    output.reserve(text.size() + 16);
    quint8 clause = 0;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QStringView character = characters[i];
        if (isStyleLineBreak(character) || character == QStringView(&kEllipsisMarker, 1)) {
            output.append(character);
            clause = 0;
            continue;
        }
        if (!isStyleClauseMark(character)) {
            output.append(character);
            clause |= styleClassesOf(character);
            continue;
        }
        const QChar mark = character[0];
        const QStringView previous = i > 0 ? characters[i - 1] : QStringView();
        const QStringView next = i + 1 < characters.size() ? characters[i + 1] : QStringView();
        const bool clauseCJK = clause & kStyleClassCJK;
        const bool clauseOther = clause & kStyleClassOther;
        const auto ascii = styleAsciiMarkFor(mark);
        const auto cjk = styleCJKMarkFor(mark);
        if (ascii && clauseOther && !clauseCJK) {
            while (output.endsWith(u' ') || output.endsWith(u'\t'))
                output.chop(1);
            output.append(*ascii);
            const bool keepTight = next.isEmpty() || isStyleWhiteSpace(next) || next == QStringView(&kEllipsisMarker, 1)
                || next == u"\"" || next == u"'" || isCloser(next) || isStyleClauseMark(next);
            if (!keepTight)
                output.append(u' ');
        } else if (cjk && clauseCJK && !clauseOther && isStyleCJKLetter(previous)
            && (next.isEmpty() || isStyleWhiteSpace(next) || isStyleCJKLetter(next))) {
            output.append(mark == u',' && (clause & kStyleClassKana) ? QChar(u'、') : *cjk);
            while (i + 1 < characters.size() && (characters[i + 1] == u" " || characters[i + 1] == u"\t"))
                ++i;
        } else {
            output.append(mark);
        }
        clause = 0;
    }
    return output;
}

QString normalizePunctuationSpacing(const QString& text, PersonalDictionaryWritingSystemPreference system)
{
    const auto& patterns = stylePatterns();
    QString result = text;
    if (system == PersonalDictionaryWritingSystemPreference::latin) {
        result.replace(patterns.latinSpaceBeforeMark, QStringLiteral("\\1"));
        result.replace(patterns.latinSpaceAfterMark, QStringLiteral("\\1 "));
    } else {
        result.replace(patterns.cjkMarkSpaces, QStringLiteral("\\1"));
        result.replace(patterns.hanSpaceHan, QStringLiteral("\\1\\2"));
    }
    return result;
}

QString collapseRepeatedPunctuation(const QString& text)
{
    const auto& patterns = stylePatterns();
    QString result = text;
    result.replace(patterns.repeatedCJKMarks, QStringLiteral("\\1"));
    result.replace(patterns.repeatedASCIIMarks, QStringLiteral("\\1"));
    return result;
}

QString normalize(const QString& text)
{
    static const QList<std::pair<QString, QString>> spoken {
        { u"逗号"_qs, u"，"_qs }, { u"顿号"_qs, u"、"_qs }, { u"句号"_qs, u"。"_qs }, { u"问号"_qs, u"？"_qs },
        { u"感叹号"_qs, u"！"_qs }, { u"冒号"_qs, u"："_qs }, { u"分号"_qs, u"；"_qs },
    };
    QString result = text;
    result.replace(QChar(0x3000), u' ');
    result = result.trimmed();
    result = applyLiteralReplacementsSorted(result, spoken);
    const auto system = writingSystem(result);
    result = convertClausePunctuation(result);
    result.replace(stylePatterns().whitespaceRun, QStringLiteral(" "));
    result = normalizePunctuationSpacing(result, system);
    result = collapseRepeatedPunctuation(result);
    return result.trimmed();
}

QString removeSentenceLeadingFillers(const QString& text, const QList<QString>& fillers)
{
    if (&fillers == &sentenceLeadFillers())
        return removeLeadingFillersWith(text, stylePatterns().leadFillerRemovals);
    QList<std::pair<QString, QRegularExpression>> removals;
    for (const auto& filler : fillers)
        removals.append({ filler, leadingFillerPattern(filler) });
    return removeLeadingFillersWith(text, removals);
}

QString removeStandalonePhrases(const QString& text, const QList<QString>& phrases)
{
    if (&phrases == &standaloneDiscourseFillers())
        return removeLeadingFillersWith(text, stylePatterns().discourseFillerRemovals);
    QList<std::pair<QString, QRegularExpression>> removals;
    for (const auto& phrase : phrases)
        removals.append({ phrase, standalonePhrasePattern(phrase) });
    return removeLeadingFillersWith(text, removals);
}

QString stripPauseFillers(const QString& text)
{
    const auto& patterns = stylePatterns();
    QString result = text;
    for (const auto& [filler, removals] : patterns.pauseFillerRemovals) {
        if (!result.contains(filler))
            continue;
        result.remove(removals.first);
        result.replace(removals.second, QStringLiteral("\\1"));
    }
    result.remove(patterns.commaBeforeMark);
    result.remove(patterns.leadingCommas);
    result = collapseRepeatedPunctuation(result);
    return normalizePunctuationSpacing(result, writingSystem(result));
}

QString tidyInlineText(const QString& text)
{
    return classifiedTidy(text);
}

QString normalizeOrderedListMarkers(const QString& line)
{
    const auto& patterns = stylePatterns();
    QString result = line;
    result.replace(patterns.listMarker, QStringLiteral("\\1."));
    result.replace(patterns.fullWidthListMarker, QStringLiteral("\\1."));
    return result;
}

QString applyLiteralReplacements(const QString& text, const QList<std::pair<QString, QString>>& replacements)
{
    if (&replacements == &conciseReplacements())
        return applyLiteralReplacementsSorted(text, stylePatterns().conciseSorted);
    if (&replacements == &businessReplacements())
        return applyLiteralReplacementsSorted(text, stylePatterns().businessSorted);
    return applyLiteralReplacementsSorted(text, longestPhraseFirst(replacements));
}

QString replaceStandalonePhrase(const QString& text, const QString& phrase, const QString& replacement)
{
    QString escapedReplacement = replacement;
    escapedReplacement.replace(u'\\', QStringLiteral("\\\\"));
    const QString templateText = QStringLiteral("\\1") + escapedReplacement;
    if (!text.contains(phrase))
        return text;
    if (phrase == u"好的")
        return styleReplaced(text, stylePatterns().standaloneOkay, templateText);
    return styleReplaced(text, standaloneReplacementPattern(phrase), templateText);
}

QString tightenBusinessFlow(const QString& text)
{
    static const std::array<std::pair<QStringView, QStringView>, 5> fixes { {
        { u"你请查看", u"请查看" },
        { u"你请确认", u"请确认" },
        { u"你请处理", u"请处理" },
        { u"你请协助我", u"请协助我" },
        { u"收到，收到", u"收到" },
    } };
    QString result = text;
    for (const auto& [from, to] : fixes)
        result.replace(from.toString(), to.toString());
    return result;
}

QString structureBusinessEnumerations(const QString& text)
{
    const auto& patterns = stylePatterns();
    QString result = text;
    result.replace(patterns.enumerationAfterComma, QStringLiteral("\n"));
    result.replace(patterns.enumerationWord, QStringLiteral("\n"));
    result.replace(patterns.lineFeedRun, QStringLiteral("\n"));
    return result;
}

QString tidyStructuredLines(const QString& text)
{
    const auto& patterns = stylePatterns();
    QStringList lines;
    for (const auto& piece : text.split(u'\n')) {
        QString line = piece.trimmed();
        line.remove(patterns.structuredLineLead);
        line.remove(patterns.structuredLineTrail);
        line = normalizeOrderedListMarkers(tidyInlineText(line));
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines.join(u'\n');
}

QString apply(WritingStyle style, const QString& text)
{
    const PunctuationProtection protection(text);
    QString result = normalize(protection.protectedText());
    result = removeSentenceLeadingFillers(result, sentenceLeadFillers());
    result = removeStandalonePhrases(result, standaloneDiscourseFillers());
    result = stripPauseFillers(result);
    result = applyLiteralReplacements(result, conciseReplacements());
    result = tidyInlineText(result);
    if (style == WritingStyle::business) {
        result = applyLiteralReplacements(result, businessReplacements());
        result = replaceStandalonePhrase(result, u"好的"_qs, u"收到"_qs);
        result = tightenBusinessFlow(result);
        result.remove(stylePatterns().modalParticle);
        result = structureBusinessEnumerations(result);
        result = tidyStructuredLines(tidyStructuredLines(result));
    } else {
        result = tidyInlineText(result);
    }
    return protection.restore(result);
}

QString cleanModelOutput(
    const QString& text, bool preserveLineBreaks, std::optional<TranslationTargetLanguage> outputLanguage)
{
    const PunctuationProtection protection(text);
    QString result = protection.protectedText();
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QChar(0x3000), u' ');
    result = result.trimmed();

    auto system = writingSystem(result);
    if (system == PersonalDictionaryWritingSystemPreference::undetermined && outputLanguage) {
        system = (*outputLanguage == TranslationTargetLanguage::chinese
                     || *outputLanguage == TranslationTargetLanguage::japanese)
            ? PersonalDictionaryWritingSystemPreference::eastAsian
            : PersonalDictionaryWritingSystemPreference::latin;
    }

    const auto& patterns = stylePatterns();
    const auto tidy = [&](const QString& piece) {
        QString tidied = convertClausePunctuation(piece);
        tidied.replace(patterns.whitespaceRun, QStringLiteral(" "));
        tidied = normalizePunctuationSpacing(tidied, system);
        return collapseRepeatedPunctuation(tidied);
    };
    if (preserveLineBreaks) {
        QStringList lines;
        for (const auto& piece : result.split(u'\n')) {
            const QString line = normalizeOrderedListMarkers(tidy(piece)).trimmed();
            if (!line.isEmpty())
                lines.append(line);
        }
        result = lines.join(u'\n');
    } else {
        result = tidy(result).trimmed();
    }
    return protection.restore(result.trimmed());
}

} // namespace StyleFormatter

std::optional<QString> TechnicalTermNormalizer::validatedGeneratedOutput(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace venkal
