#include "learning/correction/correction_candidate_extractor.h"

#include "app/learning/personal_term_key.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <vector>

namespace venkal {

namespace {

// Per-character properties, computed once for each text.
enum CharacterFlag : quint16 {
    wordCharacter = 1 << 0,
    unspacedEdge = 1 << 1,
    whitespace = 1 << 2,
    letterOrMark = 1 << 3,
    decimalDigit = 1 << 4,
    newline = 1 << 5,
    currencySymbol = 1 << 6,
    // The first scalar is a modifier symbol or a non-spacing mark.
    isolatedDiacritic = 1 << 7,
    // The first scalar is a letter or a number (for the insertion-artefact test).
    letterOrNumber = 1 << 8,
    nonAscii = 1 << 9,
};

struct Character {
    QStringView text;
    quint16 flags = 0;

    bool has(CharacterFlag flag) const { return flags & flag; }
    bool joinableWord() const { return has(wordCharacter) && !has(unspacedEdge); }
};

template <class Visit> void forEachScalar(QStringView text, Visit&& visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        visit(scalar);
    }
}

bool isNewlineScalar(char32_t scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

quint16 flagsOf(QStringView text)
{
    quint16 flags = 0;
    bool first = true;
    forEachScalar(text, [&](char32_t scalar) {
        const QChar::Category category = QChar::category(scalar);
        if (scalar >= 0x80)
            flags |= nonAscii;
        if (QChar::isLetter(scalar) || QChar::isMark(scalar))
            flags |= letterOrMark | wordCharacter;
        if (category == QChar::Number_DecimalDigit)
            flags |= decimalDigit | wordCharacter;
        if (CorrectionTextScript::isUnspaced(scalar))
            flags |= unspacedEdge;
        if (QChar::isSpace(scalar))
            flags |= whitespace;
        if (isNewlineScalar(scalar))
            flags |= newline;
        if (category == QChar::Symbol_Currency)
            flags |= currencySymbol;
        if (first) {
            if (category == QChar::Symbol_Modifier || category == QChar::Mark_NonSpacing)
                flags |= isolatedDiacritic;
            if (QChar::isLetter(scalar) || QChar::isNumber(scalar))
                flags |= letterOrNumber;
            first = false;
        }
    });
    return flags;
}

using Characters = std::vector<Character>;

Characters charactersOf(const QString& text)
{
    Characters characters;
    characters.reserve(text.size());
    // Plain ASCII without CR LF pairs: every code unit is a character of its own.
    const bool simple = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })
        && !text.contains(QStringLiteral("\r\n"));
    if (simple) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QStringView view = QStringView(text).mid(i, 1);
            characters.push_back({ view, flagsOf(view) });
        }
        return characters;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QStringView view = QStringView(text).mid(start, end - start);
        characters.push_back({ view, flagsOf(view) });
        start = end;
    }
    return characters;
}

// Character equality is canonical equivalence, as a text view shows it.
bool sameText(QStringView a, QStringView b, bool mayNeedNormalization)
{
    if (a == b)
        return true;
    if (!mayNeedNormalization)
        return false;
    return a.toString().normalized(QString::NormalizationForm_C) == b.toString().normalized(QString::NormalizationForm_C);
}

bool sameCharacter(const Character& a, const Character& b)
{
    return sameText(a.text, b.text, a.has(nonAscii) && b.has(nonAscii));
}

QString joined(const Characters& characters, qsizetype from, qsizetype to)
{
    QString text;
    for (qsizetype i = from; i < to; ++i)
        text.append(characters[size_t(i)].text);
    return text;
}

// ---- Tokens -----------------------------------------------------------------------------

struct Token {
    qsizetype start = 0; // character offsets, half-open
    qsizetype end = 0;
    QStringView text;
    bool nonAscii = false;
    bool joinable = false;
};

std::vector<Token> tokensOf(const Characters& characters)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = qsizetype(characters.size());
    while (i < n) {
        qsizetype end = i + 1;
        if (characters[size_t(i)].joinableWord()) {
            while (end < n && characters[size_t(end)].joinableWord())
                ++end;
        }
        Token token;
        token.start = i;
        token.end = end;
        const QChar* begin = characters[size_t(i)].text.data();
        const QChar* last = characters[size_t(end - 1)].text.data() + characters[size_t(end - 1)].text.size();
        token.text = QStringView(begin, last);
        bool hasNonWhitespace = false;
        bool hasUnspaced = false;
        for (qsizetype c = i; c < end; ++c) {
            const Character& character = characters[size_t(c)];
            token.nonAscii = token.nonAscii || character.has(nonAscii);
            hasNonWhitespace = hasNonWhitespace || !character.has(whitespace);
            hasUnspaced = hasUnspaced || character.has(unspacedEdge);
        }
        token.joinable = hasNonWhitespace && !hasUnspaced;
        tokens.push_back(token);
        i = end;
    }
    return tokens;
}

bool sameToken(const Token& a, const Token& b)
{
    return sameText(a.text, b.text, a.nonAscii && b.nonAscii);
}

// ---- Token difference (greedy forward Myers) --------------------------------------------

struct TokenEdit {
    enum class Kind { equal, remove, insert };
    Kind kind;
    qsizetype source = -1;
    qsizetype target = -1;
};

std::optional<std::vector<TokenEdit>> tokenDiff(
    const std::vector<Token>& source, const std::vector<Token>& target, int maximumEdits)
{
    const qsizetype n = qsizetype(source.size());
    const qsizetype m = qsizetype(target.size());
    const qsizetype d = std::min<qsizetype>(n + m, maximumEdits);
    const qsizetype offset = d + 1;
    std::vector<qsizetype> v(size_t(2 * d + 3), 0);
    std::vector<std::vector<qsizetype>> trace;
    auto at = [&](std::vector<qsizetype>& values, qsizetype k) -> qsizetype& { return values[size_t(k + offset)]; };
    std::optional<qsizetype> finalPass;
    for (qsizetype pass = 0; pass <= d && !finalPass; ++pass) {
        trace.push_back(v);
        for (qsizetype k = -pass; k <= pass; k += 2) {
            qsizetype x;
            if (k == -pass || (k != pass && at(v, k - 1) < at(v, k + 1)))
                x = at(v, k + 1);
            else
                x = at(v, k - 1) + 1;
            qsizetype y = x - k;
            while (x < n && y < m && sameToken(source[size_t(x)], target[size_t(y)])) {
                ++x;
                ++y;
            }
            at(v, k) = x;
            if (x >= n && y >= m) {
                finalPass = pass;
                break;
            }
        }
    }
    if (!finalPass)
        return std::nullopt;

    std::vector<TokenEdit> edits;
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype pass = *finalPass; pass >= 1; --pass) {
        std::vector<qsizetype>& values = trace[size_t(pass)];
        const qsizetype k = x - y;
        const qsizetype previousK
            = (k == -pass || (k != pass && at(values, k - 1) < at(values, k + 1))) ? k + 1 : k - 1;
        const qsizetype previousX = at(values, previousK);
        const qsizetype previousY = previousX - previousK;
        while (x > previousX && y > previousY) {
            edits.push_back({ TokenEdit::Kind::equal, x - 1, y - 1 });
            --x;
            --y;
        }
        if (x == previousX) {
            edits.push_back({ TokenEdit::Kind::insert, -1, y - 1 });
            --y;
        } else {
            edits.push_back({ TokenEdit::Kind::remove, x - 1, -1 });
            --x;
        }
    }
    while (x > 0 && y > 0) {
        edits.push_back({ TokenEdit::Kind::equal, x - 1, y - 1 });
        --x;
        --y;
    }
    std::reverse(edits.begin(), edits.end());
    return edits;
}

// ---- Edit path score ------------------------------------------------------------------------

struct EditPathScore {
    int cost = 0;
    int islandCount = 0;

    bool operator<(const EditPathScore& other) const
    {
        return cost != other.cost ? cost < other.cost : islandCount < other.islandCount;
    }
};

using OptionalScore = std::optional<EditPathScore>;

OptionalScore bestScore(std::initializer_list<OptionalScore> scores)
{
    OptionalScore best;
    for (const OptionalScore& score : scores) {
        if (score && (!best || *score < *best))
            best = score;
    }
    return best;
}

OptionalScore plus(const OptionalScore& score, int islands)
{
    if (!score)
        return std::nullopt;
    return EditPathScore { score->cost + 1, score->islandCount + islands };
}

template <class T, class Equal>
EditPathScore editPathScore(const std::vector<T>& a, const std::vector<T>& b, Equal&& equal)
{
    const size_t p = a.size();
    const size_t q = b.size();
    const size_t width = q + 1;
    std::vector<OptionalScore> matchTable((p + 1) * width);
    std::vector<OptionalScore> editTable((p + 1) * width);
    auto cell = [width](std::vector<OptionalScore>& table, size_t i, size_t j) -> OptionalScore& {
        return table[i * width + j];
    };
    cell(matchTable, 0, 0) = EditPathScore {};
    for (size_t i = 0; i <= p; ++i) {
        for (size_t j = 0; j <= q; ++j) {
            const bool diagonal = i > 0 && j > 0;
            const bool same = diagonal && equal(a[i - 1], b[j - 1]);
            if (same)
                cell(matchTable, i, j) = bestScore({ cell(matchTable, i - 1, j - 1), cell(editTable, i - 1, j - 1) });
            OptionalScore best;
            if (i > 0)
                best = bestScore({ best, plus(cell(matchTable, i - 1, j), 1), plus(cell(editTable, i - 1, j), 0) });
            if (j > 0)
                best = bestScore({ best, plus(cell(matchTable, i, j - 1), 1), plus(cell(editTable, i, j - 1), 0) });
            if (diagonal && !same)
                best = bestScore(
                    { best, plus(cell(matchTable, i - 1, j - 1), 1), plus(cell(editTable, i - 1, j - 1), 0) });
            if (best)
                cell(editTable, i, j) = best;
        }
    }
    return bestScore({ cell(matchTable, p, q), cell(editTable, p, q) }).value_or(EditPathScore {});
}

EditPathScore characterScore(const Characters& a, const Characters& b)
{
    return editPathScore(a, b, sameCharacter);
}

Characters slice(const Characters& characters, qsizetype from, qsizetype to)
{
    return Characters(characters.begin() + from, characters.begin() + to);
}

int wordCount(const QString& text)
{
    int count = 0;
    bool inWord = false;
    forEachScalar(text, [&](char32_t scalar) {
        if (QChar::isSpace(scalar)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    });
    return count;
}

// ---- Replacement window -------------------------------------------------------------------

qsizetype commonPrefixCount(const Characters& s, const Characters& t)
{
    qsizetype count = 0;
    const qsizetype limit = qsizetype(std::min(s.size(), t.size()));
    while (count < limit && sameCharacter(s[size_t(count)], t[size_t(count)]))
        ++count;
    return count;
}

qsizetype commonSuffixCount(const Characters& s, const Characters& t, qsizetype excludingPrefix)
{
    const qsizetype n = qsizetype(s.size());
    const qsizetype m = qsizetype(t.size());
    const qsizetype limit = std::min(n, m) - excludingPrefix;
    qsizetype count = 0;
    while (count < limit && sameCharacter(s[size_t(n - count - 1)], t[size_t(m - count - 1)]))
        ++count;
    return count;
}

qsizetype replacementStart(qsizetype from, const Characters& s, const Characters& t)
{
    // Inside the common prefix both sides hold the same character.
    const qsizetype n = qsizetype(s.size());
    qsizetype start = from;
    while (start > 0 && (start - 1 < n ? s[size_t(start - 1)] : t[size_t(start - 1)]).joinableWord())
        --start;
    return start;
}

qsizetype replacementEnd(qsizetype from, qsizetype start, const Characters& s, const Characters& t)
{
    const qsizetype n = qsizetype(s.size());
    const qsizetype m = qsizetype(t.size());
    qsizetype end = from;
    auto lastInsideIsJoinable = [&] {
        return (n - end > 0 && s[size_t(n - end - 1)].joinableWord())
            || (m - end > 0 && t[size_t(m - end - 1)].joinableWord());
    };
    // A: to the end of the word.
    while (end > 0 && lastInsideIsJoinable())
        --end;
    // B: across inner punctuation.
    while (end > 0) {
        const qsizetype ri = n - end;
        const qsizetype rj = m - end;
        if (ri <= 0 || rj <= 0 || start >= ri || start >= rj)
            break;
        if (!s[size_t(ri)].joinableWord() || !t[size_t(rj)].joinableWord())
            break;
        auto wordOrSpace = [](const Character& c) { return c.has(wordCharacter) || c.has(whitespace); };
        if (wordOrSpace(s[size_t(ri - 1)]) && wordOrSpace(t[size_t(rj - 1)]))
            break;
        auto hasWord = [](const Characters& text, qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i) {
                if (text[size_t(i)].has(wordCharacter))
                    return true;
            }
            return false;
        };
        if (!hasWord(s, start, ri) && !hasWord(t, start, rj))
            break;
        if (end == 1) {
            end = 0;
            break;
        }
        const qsizetype e = end;
        qsizetype counted = 0;
        bool repeat = false;
        for (qsizetype i = ri; i < n; ++i) {
            if (!s[size_t(i)].joinableWord()) {
                end = e - counted - 1;
                repeat = true;
                break;
            }
            ++counted;
            if (counted >= e - 1) {
                end = 0;
                break;
            }
        }
        if (!repeat) {
            end = 0;
            break;
        }
    }
    // C: give back what both sides share.
    while (end < std::min(n, m) && sameCharacter(s[size_t(n - end - 1)], t[size_t(m - end - 1)])
        && !s[size_t(n - end - 1)].has(wordCharacter))
        ++end;
    return end;
}

// ---- Single changed island ---------------------------------------------------------------

bool isSingleChangedIsland(const Characters& o, const Characters& p)
{
    if (o.size() > 80 || p.size() > 80)
        return false;
    if (characterScore(o, p).islandCount < 2)
        return true;
    auto folded = [](const Characters& characters) {
        std::vector<QString> result;
        result.reserve(characters.size());
        for (const Character& c : characters)
            result.push_back(c.text.toString().toCaseFolded());
        return result;
    };
    const std::vector<QString> fo = folded(o);
    const std::vector<QString> fp = folded(p);
    if (fo == fp) {
        return wordCount(joined(o, 0, qsizetype(o.size()))) == 1 && wordCount(joined(p, 0, qsizetype(p.size()))) == 1;
    }
    if (editPathScore(fo, fp, std::equal_to<QString>()).islandCount > 1)
        return false;
    const qsizetype shorter = qsizetype(std::min(fo.size(), fp.size()));
    qsizetype prefix = 0;
    while (prefix < shorter && fo[size_t(prefix)] == fp[size_t(prefix)])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && fo[fo.size() - size_t(suffix) - 1] == fp[fp.size() - size_t(suffix) - 1])
        ++suffix;
    const qsizetype h = replacementStart(prefix, o, p);
    const qsizetype r = replacementEnd(suffix, h, o, p);
    for (qsizetype i = 0; i < h; ++i) {
        if (!sameCharacter(o[size_t(i)], p[size_t(i)]))
            return false;
    }
    const qsizetype tail = std::min<qsizetype>(r, shorter);
    for (qsizetype i = 1; i <= tail; ++i) {
        if (!sameCharacter(o[o.size() - size_t(i)], p[p.size() - size_t(i)]))
            return false;
    }
    return true;
}

// ---- Admissibility ------------------------------------------------------------------------

bool containsFlag(const Characters& characters, CharacterFlag flag)
{
    return std::any_of(characters.begin(), characters.end(), [flag](const Character& c) { return c.has(flag); });
}

bool isCodeLike(const QString& text)
{
    static const QString codeCharacters = QStringLiteral("{}[]<>`\\|;=~_");
    for (const QChar c : text) {
        if (codeCharacters.contains(c))
            return true;
    }
    return text.contains(QStringLiteral("::"));
}

bool isSentenceScale(const QString& text)
{
    static const QRegularExpression fullStopThenSpace(QStringLiteral("\\.\\s"));
    static const QString sentenceMarks = QStringLiteral("!?\u3002\uFF01\uFF1F");
    for (const QChar c : text) {
        if (sentenceMarks.contains(c))
            return true;
    }
    return fullStopThenSpace.match(text).hasMatch();
}

bool isAddressLike(const QString& text)
{
    static const QRegularExpression address(
        QStringLiteral("(?:[a-z][a-z0-9+.-]*://|www\\.|[a-z0-9._%+-]+@[a-z0-9.-]+\\.[a-z]{2,})"),
        QRegularExpression::CaseInsensitiveOption);
    return address.match(text).hasMatch();
}

QString withoutDecimalDigits(const QString& text)
{
    QString result;
    forEachScalar(text, [&](char32_t scalar) {
        if (QChar::category(scalar) != QChar::Number_DecimalDigit)
            result.append(QString::fromUcs4(&scalar, 1));
    });
    return result;
}

bool isAdmissibleSide(const Characters& characters, const QString& text)
{
    return !characters.empty() && characters.size() <= 50 && wordCount(text) <= 5 && !containsFlag(characters, newline)
        && containsFlag(characters, letterOrMark) && !containsFlag(characters, currencySymbol) && !isAddressLike(text)
        && !isCodeLike(text) && !isSentenceScale(text) && !containsFlag(characters, isolatedDiacritic);
}

bool isAdmissible(const Characters& observedCharacters, const QString& observed, const Characters& preferredCharacters,
    const QString& preferred)
{
    if (!isAdmissibleSide(observedCharacters, observed) || !isAdmissibleSide(preferredCharacters, preferred))
        return false;
    const bool digits = containsFlag(observedCharacters, decimalDigit) || containsFlag(preferredCharacters, decimalDigit);
    if (digits && withoutDecimalDigits(observed) == withoutDecimalDigits(preferred))
        return false;
    return !preferred.endsWith(QLatin1Char('.')) || observed.endsWith(QLatin1Char('.'));
}

CorrectionCandidateKind kindOf(const QString& observed, const QString& preferred)
{
    if (PersonalTermKey::of(observed) != PersonalTermKey::of(preferred))
        return CorrectionCandidateKind::contextualCorrection;
    return wordCount(observed) == wordCount(preferred) ? CorrectionCandidateKind::orthographicPreference
                                                       : CorrectionCandidateKind::contextualCorrection;
}

struct HunkCandidate {
    CorrectionCandidate candidate;
    qsizetype startInHunk = 0;
};

std::optional<HunkCandidate> singleCandidate(const Characters& s, const Characters& t, bool requiresSingleIsland)
{
    const qsizetype n = qsizetype(s.size());
    const qsizetype m = qsizetype(t.size());
    if (n == m && std::equal(s.begin(), s.end(), t.begin(), sameCharacter))
        return std::nullopt;
    const qsizetype prefix = commonPrefixCount(s, t);
    const qsizetype suffix = commonSuffixCount(s, t, prefix);
    if (requiresSingleIsland
        && !isSingleChangedIsland(slice(s, prefix, n - suffix), slice(t, prefix, m - suffix)))
        return std::nullopt;
    const qsizetype start = replacementStart(prefix, s, t);
    const qsizetype end = replacementEnd(commonSuffixCount(s, t, start), start, s, t);
    if (start > n - end || start > m - end)
        return std::nullopt;
    const Characters observedCharacters = slice(s, start, n - end);
    const Characters preferredCharacters = slice(t, start, m - end);
    const QString observed = joined(s, start, n - end);
    const QString preferred = joined(t, start, m - end);
    if (!isAdmissible(observedCharacters, observed, preferredCharacters, preferred))
        return std::nullopt;
    return HunkCandidate { { observed, preferred, kindOf(observed, preferred) }, start };
}

// ---- Hunks --------------------------------------------------------------------------------

struct TokenHunk {
    qsizetype sourceStart = 0;
    qsizetype sourceEnd = 0;
    qsizetype targetStart = 0;
    qsizetype targetEnd = 0;

    bool isReplacement() const { return sourceEnd > sourceStart && targetEnd > targetStart; }
    bool isOneSided() const { return !isReplacement(); }
};

struct Side {
    const Characters& characters;
    const std::vector<Token>& tokens;

    bool startsUnspaced(qsizetype token) const
    {
        return characters[size_t(tokens[size_t(token)].start)].has(unspacedEdge);
    }
    bool endsUnspaced(qsizetype token) const
    {
        return characters[size_t(tokens[size_t(token)].end - 1)].has(unspacedEdge);
    }
    qsizetype characterStart(qsizetype token) const
    {
        return token < qsizetype(tokens.size()) ? tokens[size_t(token)].start : qsizetype(characters.size());
    }
    Characters span(qsizetype fromToken, qsizetype toToken) const
    {
        if (fromToken >= toToken)
            return {};
        return slice(characters, tokens[size_t(fromToken)].start, tokens[size_t(toToken - 1)].end);
    }
};

void widen(TokenHunk& hunk, const Side& source, const Side& target)
{
    if (hunk.sourceStart > 0 && hunk.targetStart > 0) {
        while (true) {
            if (source.startsUnspaced(hunk.sourceStart) || target.startsUnspaced(hunk.targetStart))
                break;
            const Token& before = source.tokens[size_t(hunk.sourceStart - 1)];
            if (!sameToken(before, target.tokens[size_t(hunk.targetStart - 1)]) || !before.joinable)
                break;
            --hunk.sourceStart;
            --hunk.targetStart;
            if (hunk.sourceStart == 0 || hunk.targetStart == 0)
                break;
        }
    }
    const qsizetype n = qsizetype(source.tokens.size());
    const qsizetype m = qsizetype(target.tokens.size());
    while (hunk.sourceEnd < n && hunk.targetEnd < m) {
        if (source.endsUnspaced(hunk.sourceEnd - 1) || target.endsUnspaced(hunk.targetEnd - 1))
            break;
        const Token& after = source.tokens[size_t(hunk.sourceEnd)];
        if (!sameToken(after, target.tokens[size_t(hunk.targetEnd)]) || !after.joinable)
            break;
        ++hunk.sourceEnd;
        ++hunk.targetEnd;
    }
}

std::vector<TokenHunk> mergedHunks(const std::vector<TokenEdit>& script, const Side& source, const Side& target)
{
    std::vector<TokenHunk> raw;
    qsizetype sourcePosition = 0;
    qsizetype targetPosition = 0;
    std::optional<TokenHunk> open;
    for (const TokenEdit& edit : script) {
        if (edit.kind == TokenEdit::Kind::equal) {
            if (open) {
                raw.push_back(*open);
                open.reset();
            }
            sourcePosition = edit.source + 1;
            targetPosition = edit.target + 1;
            continue;
        }
        if (!open)
            open = TokenHunk { sourcePosition, sourcePosition, targetPosition, targetPosition };
        if (edit.kind == TokenEdit::Kind::remove) {
            open->sourceEnd = edit.source + 1;
            sourcePosition = edit.source + 1;
        } else {
            open->targetEnd = edit.target + 1;
            targetPosition = edit.target + 1;
        }
    }
    if (open)
        raw.push_back(*open);

    std::vector<TokenHunk> result;
    for (TokenHunk hunk : raw) {
        if (hunk.isReplacement())
            widen(hunk, source, target);
        if (result.empty()) {
            result.push_back(hunk);
            continue;
        }
        TokenHunk& last = result.back();
        auto unite = [&] {
            last.sourceEnd = std::max(last.sourceEnd, hunk.sourceEnd);
            last.targetEnd = std::max(last.targetEnd, hunk.targetEnd);
        };
        if (last.sourceEnd >= hunk.sourceStart && last.targetEnd >= hunk.targetStart) {
            unite();
            continue;
        }
        if (last.isOneSided() != hunk.isOneSided() && hunk.sourceStart >= last.sourceEnd
            && hunk.targetStart >= last.targetEnd) {
            const Characters combinedSource = source.span(last.sourceStart, hunk.sourceEnd);
            const Characters combinedTarget = target.span(last.targetStart, hunk.targetEnd);
            if (combinedSource.size() <= 80 && combinedTarget.size() <= 80) {
                const TokenHunk& replacement = last.isReplacement() ? last : hunk;
                const TokenHunk& oneSided = last.isReplacement() ? hunk : last;
                const Characters oneSidedText = oneSided.sourceEnd > oneSided.sourceStart
                    ? source.span(oneSided.sourceStart, oneSided.sourceEnd)
                    : target.span(oneSided.targetStart, oneSided.targetEnd);
                const int separate = characterScore(source.span(replacement.sourceStart, replacement.sourceEnd),
                                         target.span(replacement.targetStart, replacement.targetEnd))
                                         .cost
                    + int(oneSidedText.size());
                if (characterScore(combinedSource, combinedTarget).cost < separate) {
                    unite();
                    continue;
                }
            }
        }
        result.push_back(hunk);
    }
    return result;
}

bool isJoinableWordToken(const Characters& characters, const Token& token)
{
    for (qsizetype i = token.start; i < token.end; ++i) {
        if (!characters[size_t(i)].joinableWord())
            return false;
    }
    return token.end > token.start;
}

} // namespace

bool CorrectionCaseShape::isLeadingCaseOnly(const QString& observed, const QString& preferred)
{
    const Characters o = charactersOf(observed);
    const Characters p = charactersOf(preferred);
    if (o.empty() || o.size() != p.size())
        return false;
    if (o[0].text == p[0].text)
        return false;
    if (o[0].text.toString().toCaseFolded() != p[0].text.toString().toCaseFolded())
        return false;
    for (size_t i = 1; i < o.size(); ++i) {
        if (o[i].text != p[i].text)
            return false;
    }
    return true;
}

CorrectionExtractionResult CorrectionCandidateExtractor::analyze(
    const CorrectionExtractionInput& input, bool dropsInsertionCaseArtifacts)
{
    const Characters source = charactersOf(input.insertedText);
    const Characters target = charactersOf(input.currentText);
    if (source.size() == target.size() && std::equal(source.begin(), source.end(), target.begin(), sameCharacter))
        return CorrectionExtractionResult::unchanged();
    if (source.size() > size_t(maximumCharacters) || target.size() > size_t(maximumCharacters))
        return CorrectionExtractionResult::noCandidate(CorrectionExtractionReason::rewrite);

    const std::vector<Token> sourceTokens = tokensOf(source);
    const std::vector<Token> targetTokens = tokensOf(target);
    const std::optional<std::vector<TokenEdit>> script = tokenDiff(sourceTokens, targetTokens, maximumTokenEdits);
    if (!script)
        return CorrectionExtractionResult::noCandidate(CorrectionExtractionReason::rewrite);

    const Side sourceSide { source, sourceTokens };
    const Side targetSide { target, targetTokens };
    std::vector<TokenHunk> replacements;
    for (const TokenHunk& hunk : mergedHunks(*script, sourceSide, targetSide)) {
        if (hunk.isReplacement())
            replacements.push_back(hunk);
    }
    if (replacements.empty())
        return CorrectionExtractionResult::noCandidate(CorrectionExtractionReason::incompleteReplacement);
    if (replacements.size() > size_t(maximumReplacements))
        return CorrectionExtractionResult::noCandidate(CorrectionExtractionReason::rewrite);

    QList<CorrectionCandidate> candidates;
    QSet<CorrectionCandidate> met;
    for (const TokenHunk& hunk : replacements) {
        const bool oneWordEach = hunk.sourceEnd - hunk.sourceStart == 1 && hunk.targetEnd - hunk.targetStart == 1
            && isJoinableWordToken(source, sourceTokens[size_t(hunk.sourceStart)])
            && isJoinableWordToken(target, targetTokens[size_t(hunk.targetStart)]);
        const std::optional<HunkCandidate> found = singleCandidate(sourceSide.span(hunk.sourceStart, hunk.sourceEnd),
            targetSide.span(hunk.targetStart, hunk.targetEnd), !oneWordEach);
        if (!found)
            continue;
        if (met.contains(found->candidate))
            continue;
        met.insert(found->candidate);
        if (dropsInsertionCaseArtifacts
            && CorrectionCaseShape::isLeadingCaseOnly(found->candidate.observed, found->candidate.preferred)) {
            const qsizetype offset = sourceSide.characterStart(hunk.sourceStart) + found->startInHunk;
            const bool textBefore = std::any_of(source.begin(), source.begin() + offset,
                [](const Character& c) { return c.has(letterOrNumber); });
            if (!textBefore)
                continue;
        }
        candidates.append(found->candidate);
    }
    if (candidates.isEmpty())
        return CorrectionExtractionResult::noCandidate(CorrectionExtractionReason::inadmissibleShape);
    return CorrectionExtractionResult::withCandidates(candidates);
}

} // namespace venkal
