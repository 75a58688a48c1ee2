#include "tests/support/localization/interface_source_texts.h"

#include "app/localization/interface_language.h"
#include "platform/system/named_text_table.h"
#include "tests/app/design/design_test_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace venkal::testing {
namespace {

struct CodeToken {
    enum class Kind { text, character, word, number, punctuation };
    Kind kind;
    QString value; // decoded for texts and characters
    int line;
};

bool isHan(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF);
}

bool isKanaOrHangul(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3040 && u <= 0x30FF) || (u >= 0x31F0 && u <= 0x31FF) || (u >= 0xAC00 && u <= 0xD7AF)
        || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F);
}

bool isWordCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

QString decodedLiteralBody(QStringView body)
{
    QString decoded;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\' || i + 1 >= body.size()) {
            decoded += body[i];
            continue;
        }
        const QChar escape = body[++i];
        switch (escape.unicode()) {
        case 'n':
            decoded += u'\n';
            break;
        case 't':
            decoded += u'\t';
            break;
        case 'r':
            decoded += u'\r';
            break;
        case 'u':
        case 'U': {
            const int digits = escape == u'u' ? 4 : 8;
            const char32_t code = body.mid(i + 1, digits).toUInt(nullptr, 16);
            decoded += QString::fromUcs4(&code, 1);
            i += digits;
            break;
        }
        case 'x': {
            qsizetype end = i + 1;
            while (end < body.size() && QStringLiteral("0123456789abcdefABCDEF").contains(body[end]))
                ++end;
            decoded += QChar(body.mid(i + 1, end - i - 1).toUShort(nullptr, 16));
            i = end - 1;
            break;
        }
        default:
            decoded += escape;
        }
    }
    return decoded;
}

// The tokens of a C++ source: comments and preprocessor lines left out, string and character
// literals decoded (adjacent literals stay separate tokens; prefixes and suffixes dropped).
std::vector<CodeToken> codeTokens(const QString& source)
{
    std::vector<CodeToken> tokens;
    int line = 1;
    bool lineStart = true;
    const qsizetype n = source.size();
    qsizetype i = 0;
    auto advanceTo = [&](qsizetype end) {
        for (; i < end && i < n; ++i) {
            if (source[i] == u'\n')
                ++line;
        }
    };
    while (i < n) {
        const QChar c = source[i];
        if (c == u'\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (lineStart && c == u'#') {
            qsizetype end = i;
            while (end < n && (source[end] != u'\n' || (end > 0 && source[end - 1] == u'\\')))
                ++end;
            advanceTo(end);
            continue;
        }
        lineStart = false;
        const QChar next = i + 1 < n ? source[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            while (i < n && source[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && next == u'*') {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            advanceTo(end < 0 ? n : end + 2);
            continue;
        }
        // A literal, with its optional encoding prefix and raw marker.
        qsizetype wordEnd = i;
        while (wordEnd < n && isWordCharacter(source[wordEnd]))
            ++wordEnd;
        const QStringView word = QStringView(source).mid(i, wordEnd - i);
        static const QSet<QString> prefixes { QString(), QStringLiteral("u8"), QStringLiteral("u"), QStringLiteral("U"),
            QStringLiteral("L"), QStringLiteral("R"), QStringLiteral("u8R"), QStringLiteral("uR"), QStringLiteral("UR"),
            QStringLiteral("LR") };
        if (wordEnd < n && (source[wordEnd] == u'"' || source[wordEnd] == u'\'') && wordEnd - i <= 3
            && prefixes.contains(word.toString())) {
            const int startLine = line;
            const QChar quote = source[wordEnd];
            QString value;
            qsizetype end;
            if (word.endsWith(u'R') && quote == u'"') {
                const qsizetype open = source.indexOf(u'(', wordEnd);
                const QString closing = u')' + source.mid(wordEnd + 1, open - wordEnd - 1) + u'"';
                const qsizetype close = source.indexOf(closing, open);
                value = source.mid(open + 1, close - open - 1);
                end = close + closing.size();
            } else {
                end = wordEnd + 1;
                while (end < n && source[end] != quote) {
                    if (source[end] == u'\\')
                        ++end;
                    ++end;
                }
                value = decodedLiteralBody(QStringView(source).mid(wordEnd + 1, end - wordEnd - 1));
                ++end;
            }
            while (end < n && isWordCharacter(source[end])) // a user-defined suffix ("_s")
                ++end;
            advanceTo(end);
            tokens.push_back({ quote == u'"' ? CodeToken::Kind::text : CodeToken::Kind::character, value, startLine });
            continue;
        }
        if (wordEnd > i) {
            const bool number = c.isDigit();
            if (number) {
                while (wordEnd < n
                    && (isWordCharacter(source[wordEnd]) || source[wordEnd] == u'.' || source[wordEnd] == u'\''))
                    ++wordEnd;
            }
            tokens.push_back(
                { number ? CodeToken::Kind::number : CodeToken::Kind::word, source.mid(i, wordEnd - i), line });
            i = wordEnd;
            continue;
        }
        const bool pair = (c == u':' && next == u':') || (c == u'-' && next == u'>');
        tokens.push_back({ CodeToken::Kind::punctuation, pair ? QString(c) + next : QString(c), line });
        i += pair ? 2 : 1;
    }
    return tokens;
}

// A text as its use site writes it: literal pieces and values (nothing), in order.
struct WrittenText {
    QList<std::optional<QString>> pieces;

    QString literals() const
    {
        QString all;
        for (const std::optional<QString>& piece : pieces)
            all += piece.value_or(QString());
        return all;
    }
    bool isChinese() const { return containsHan(literals()) && !containsKanaOrHangul(literals()); }
    bool isEnglish() const
    {
        const QString all = literals();
        return !containsHan(all) && !containsKanaOrHangul(all)
            && std::any_of(all.begin(), all.end(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
    }
    // The catalog's form: each value a placeholder "{i}", numbered in order of appearance.
    QString catalogForm() const
    {
        QString form;
        int next = 0;
        for (const std::optional<QString>& piece : pieces)
            form += piece ? *piece : QLatin1Char('{') + QString::number(next++) + QLatin1Char('}');
        return form;
    }
};

class InterfaceTextScan {
public:
    explicit InterfaceTextScan(const QString& source) : m_tokens(codeTokens(source))
    {
        matchBrackets();
        for (size_t open = 0; open < m_tokens.size(); ++open) {
            if (m_close[open] >= 0)
                readList(open);
        }
        readLookupCalls();
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            if (m_tokens[i].kind != CodeToken::Kind::text || m_consumed.contains(qsizetype(i)))
                continue;
            if (isLanguageCase(qsizetype(i)))
                m_fixedTexts.append(m_tokens[i].value);
            else if (WrittenText { { m_tokens[i].value } }.isChinese() && !readConstantPair(qsizetype(i)))
                m_unread.append({ m_tokens[i].line, m_tokens[i].value, QString() });
        }
    }

    const QList<TextPair>& pairs() const { return m_pairs; }
    // The literals of rows of the eight languages and of switches on the language.
    const QStringList& fixedTexts() const { return m_fixedTexts; }
    // Chinese literals in none of the forms the walk reads.
    const QList<TextPair>& unread() const { return m_unread; }

private:
    using Range = std::pair<qsizetype, qsizetype>; // [first, last)

    bool isPunctuation(qsizetype i, const char* text) const
    {
        return i >= 0 && i < qsizetype(m_tokens.size()) && m_tokens[size_t(i)].kind == CodeToken::Kind::punctuation
            && m_tokens[size_t(i)].value == QLatin1String(text);
    }
    bool isOpener(qsizetype i) const { return isPunctuation(i, "(") || isPunctuation(i, "{") || isPunctuation(i, "["); }
    bool isCloser(qsizetype i) const { return isPunctuation(i, ")") || isPunctuation(i, "}") || isPunctuation(i, "]"); }

    void matchBrackets()
    {
        // How many texts with Chinese characters come before each token.
        m_hanTexts.assign(m_tokens.size() + 1, 0);
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            m_hanTexts[i + 1] = m_hanTexts[i]
                + (m_tokens[i].kind == CodeToken::Kind::text && containsHan(m_tokens[i].value) ? 1 : 0);
        }
        m_close.assign(m_tokens.size(), -1);
        std::vector<qsizetype> open;
        for (qsizetype i = 0; i < qsizetype(m_tokens.size()); ++i) {
            if (isOpener(i)) {
                open.push_back(i);
            } else if (isCloser(i) && !open.empty()) {
                m_close[size_t(open.back())] = i;
                open.pop_back();
            }
        }
    }

    // The items of the list opened at `open`, split at its own commas.
    QList<Range> items(qsizetype open) const
    {
        QList<Range> found;
        qsizetype start = open + 1;
        for (qsizetype i = open + 1; i < m_close[size_t(open)]; ++i) {
            if (isOpener(i) && m_close[size_t(i)] >= 0) {
                i = m_close[size_t(i)];
            } else if (isPunctuation(i, ",")) {
                found.append({ start, i });
                start = i + 1;
            }
        }
        if (start < m_close[size_t(open)]) // a trailing comma ends no item
            found.append({ start, m_close[size_t(open)] });
        return found;
    }

    // An expression made of literals and values joined by "+"; nothing for any other form.
    std::optional<WrittenText> writtenText(Range range) const
    {
        QList<Range> operands;
        qsizetype start = range.first;
        for (qsizetype i = range.first; i < range.second; ++i) {
            if (isOpener(i) && m_close[size_t(i)] >= 0 && m_close[size_t(i)] < range.second) {
                i = m_close[size_t(i)];
                continue;
            }
            const CodeToken& token = m_tokens[size_t(i)];
            if (token.kind != CodeToken::Kind::punctuation)
                continue;
            if (token.value == QLatin1String("+")) {
                operands.append({ start, i });
                start = i + 1;
            } else if (token.value != QLatin1String("::") && token.value != QLatin1String(".")
                && token.value != QLatin1String("->") && token.value != QLatin1String("*")
                && token.value != QLatin1String("&")) {
                return std::nullopt; // a condition, a comparison, an assignment...
            }
        }
        operands.append({ start, range.second });
        WrittenText text;
        bool anyLiteral = false;
        for (const Range& operand : operands) {
            const std::optional<QList<std::optional<QString>>> literal = literalOperand(operand);
            if (literal) {
                text.pieces += *literal;
                anyLiteral = true;
            } else if (operand.first < operand.second) {
                text.pieces.append(std::nullopt);
            }
        }
        if (!anyLiteral)
            return std::nullopt;
        return text;
    }

    // A literal, maybe wrapped (QStringLiteral, QString::fromUtf8, QLatin1Char...) and maybe
    // filled by .arg(): its pieces, "%n" turned into values; nothing for any other operand.
    std::optional<QList<std::optional<QString>>> literalOperand(Range range) const
    {
        static const QSet<QString> wrappers { QStringLiteral("QStringLiteral"), QStringLiteral("QString"),
            QStringLiteral("QLatin1String"), QStringLiteral("QLatin1StringView"), QStringLiteral("QStringView"),
            QStringLiteral("QLatin1Char"), QStringLiteral("QChar"), QStringLiteral("fromUtf8"),
            QStringLiteral("fromUtf16"), QStringLiteral("fromLatin1") };
        QString literal;
        bool seenLiteral = false;
        qsizetype i = range.first;
        for (; i < range.second; ++i) {
            const CodeToken& token = m_tokens[size_t(i)];
            if (token.kind == CodeToken::Kind::text || token.kind == CodeToken::Kind::character) {
                literal += token.value;
                seenLiteral = true;
            } else if ((token.kind == CodeToken::Kind::word && wrappers.contains(token.value)) || isPunctuation(i, "::")
                || isPunctuation(i, "(") || isPunctuation(i, ")")) {
                continue;
            } else {
                break;
            }
        }
        if (!seenLiteral)
            return std::nullopt;
        int argValues = 0;
        while (i < range.second) {
            // .arg(a) or .arg(a, b, ...)
            if (!isPunctuation(i, ".") || i + 2 >= range.second || m_tokens[size_t(i + 1)].value != QLatin1String("arg")
                || !isPunctuation(i + 2, "(") || m_close[size_t(i + 2)] < 0)
                return std::nullopt;
            argValues += int(items(i + 2).size());
            i = m_close[size_t(i + 2)] + 1;
            while (i < range.second && isPunctuation(i, ")"))
                ++i;
        }
        if (argValues == 0)
            return QList<std::optional<QString>> { literal };
        QList<std::optional<QString>> pieces;
        qsizetype from = 0;
        for (qsizetype at = literal.indexOf(u'%'); at >= 0; at = literal.indexOf(u'%', at + 1)) {
            if (at + 1 < literal.size() && literal[at + 1].isDigit() && literal[at + 1] != u'0') {
                pieces.append(literal.mid(from, at - from));
                pieces.append(std::nullopt);
                from = at + 2;
                ++at;
            }
        }
        pieces.append(literal.mid(from));
        return pieces;
    }

    void consume(Range range)
    {
        for (qsizetype i = range.first; i < range.second; ++i) {
            if (m_tokens[size_t(i)].kind == CodeToken::Kind::text)
                m_consumed.insert(i);
        }
    }
    bool rangeHas(Range range, bool (*test)(const QString&)) const
    {
        for (qsizetype i = range.first; i < range.second; ++i) {
            if (m_tokens[size_t(i)].kind == CodeToken::Kind::text && test(m_tokens[size_t(i)].value))
                return true;
        }
        return false;
    }
    bool allConsumed(Range range) const
    {
        for (qsizetype i = range.first; i < range.second; ++i) {
            if (m_tokens[size_t(i)].kind == CodeToken::Kind::text && !m_consumed.contains(i))
                return false;
        }
        return true;
    }

    void addPair(Range chinese, Range english, const WrittenText& chineseText, const WrittenText& englishText)
    {
        m_pairs.append({ m_tokens[size_t(chinese.first)].line, chineseText.catalogForm(), englishText.catalogForm() });
        consume(chinese);
        consume(english);
    }

    void readList(qsizetype open)
    {
        // Most lists hold no Chinese at all.
        if (m_hanTexts[size_t(m_close[size_t(open)])] == m_hanTexts[size_t(open)])
            return;
        const QList<Range> list = items(open);
        // A row of the eight languages (in any order) is a fixed text, not a lookup.
        auto anyItemHas = [&](bool (*test)(const QString&)) {
            return std::any_of(list.begin(), list.end(), [&](const Range& item) { return rangeHas(item, test); });
        };
        if (list.size() == 8 && anyItemHas(containsHan) && anyItemHas(containsHangul)) {
            for (qsizetype i = open; i < m_close[size_t(open)]; ++i) {
                if (m_tokens[size_t(i)].kind == CodeToken::Kind::text)
                    m_fixedTexts.append(m_tokens[size_t(i)].value);
            }
            consume({ open, m_close[size_t(open)] });
            return;
        }
        QList<std::optional<WrittenText>> texts;
        QList<int> chinese;
        for (int i = 0; i < list.size(); ++i) {
            texts.append(writtenText(list[i]));
            if (texts.last() && texts.last()->isChinese() && !allConsumed(list[i]))
                chinese.append(i);
        }
        if (chinese.isEmpty())
            return;
        auto englishAt = [&](int i) { return i >= 0 && i < list.size() && texts[i] && texts[i]->isEnglish(); };
        // The list's order: Chinese before English unless only English before Chinese fits.
        const bool chineseFirst = std::all_of(chinese.begin(), chinese.end(), [&](int i) { return englishAt(i + 1); });
        const bool englishFirst = std::all_of(chinese.begin(), chinese.end(), [&](int i) { return englishAt(i - 1); });
        for (int i : chinese) {
            int partner = -1;
            if (chineseFirst)
                partner = i + 1;
            else if (englishFirst)
                partner = i - 1;
            else if (englishAt(i + 1))
                partner = i + 1;
            else if (englishAt(i - 1))
                partner = i - 1;
            if (partner >= 0)
                addPair(list[i], list[partner], *texts[i], *texts[partner]);
        }
    }

    // A pair whose Chinese side carries no Chinese characters ("Dark" / "Dark"), handed
    // straight to a lookup: Chinese first.
    void readLookupCalls()
    {
        static const QSet<QString> lookups { QStringLiteral("text"), QStringLiteral("localized"),
            QStringLiteral("pair"), QStringLiteral("pairTitle"), QStringLiteral("templateText") };
        for (qsizetype i = 0; i + 1 < qsizetype(m_tokens.size()); ++i) {
            if (m_tokens[size_t(i)].kind != CodeToken::Kind::word || !lookups.contains(m_tokens[size_t(i)].value)
                || !isPunctuation(i + 1, "(") || m_close[size_t(i + 1)] < 0)
                continue;
            const QList<Range> list = items(i + 1);
            for (int k = 0; k + 1 < list.size(); ++k) {
                const std::optional<WrittenText> first = writtenText(list[k]);
                const std::optional<WrittenText> second = writtenText(list[k + 1]);
                if (first && second && first->isEnglish() && second->isEnglish() && !allConsumed(list[k + 1])) {
                    addPair(list[k], list[k + 1], *first, *second);
                    break;
                }
            }
        }
    }

    // The statement around a token: [after the last ";", "{" or "}" before it, its ";").
    std::optional<Range> statementAround(qsizetype i) const
    {
        qsizetype first = i;
        while (first > 0 && !isPunctuation(first - 1, ";") && !isPunctuation(first - 1, "{")
            && !isPunctuation(first - 1, "}"))
            --first;
        qsizetype last = i;
        while (last < qsizetype(m_tokens.size()) && !isPunctuation(last, ";") && !isPunctuation(last, "{")
            && !isPunctuation(last, "}"))
            ++last;
        if (!isPunctuation(last, ";"))
            return std::nullopt;
        return Range { first, last };
    }
    // The value of "... = value;".
    std::optional<Range> initializer(Range statement) const
    {
        for (qsizetype i = statement.first; i < statement.second; ++i) {
            if (isOpener(i) && m_close[size_t(i)] >= 0)
                i = m_close[size_t(i)];
            else if (isPunctuation(i, "="))
                return Range { i + 1, statement.second };
        }
        return std::nullopt;
    }

    // Two constants declared one after the other, one Chinese and one English.
    bool readConstantPair(qsizetype i)
    {
        const std::optional<Range> statement = statementAround(i);
        const std::optional<Range> value = statement ? initializer(*statement) : std::nullopt;
        const std::optional<WrittenText> chinese = value ? writtenText(*value) : std::nullopt;
        if (!chinese || !chinese->isChinese())
            return false;
        const std::optional<Range> before = statement->first > 0 && isPunctuation(statement->first - 1, ";")
            ? statementAround(statement->first - 2)
            : std::nullopt;
        const std::optional<Range> after = statementAround(statement->second + 1);
        for (const std::optional<Range>& neighbour : { after, before }) {
            const std::optional<Range> neighbourValue = neighbour ? initializer(*neighbour) : std::nullopt;
            const std::optional<WrittenText> english = neighbourValue ? writtenText(*neighbourValue) : std::nullopt;
            if (english && english->isEnglish()) {
                addPair(*value, *neighbourValue, *chinese, *english);
                return true;
            }
        }
        return false;
    }

    // `case ...::chinese: return QStringLiteral("...")`: the use site's own text per language.
    bool isLanguageCase(qsizetype i) const
    {
        static const QSet<QString> skipped { QStringLiteral("return"), QStringLiteral("QStringLiteral"),
            QStringLiteral("QString"), QStringLiteral("fromUtf8"), QStringLiteral("QLatin1String"), QStringLiteral("("),
            QStringLiteral("::") };
        qsizetype at = i - 1;
        while (at >= 0 && skipped.contains(m_tokens[size_t(at)].value))
            --at;
        static const QSet<QString> languages { QStringLiteral("english"), QStringLiteral("spanish"),
            QStringLiteral("german"), QStringLiteral("french"), QStringLiteral("portuguese"), QStringLiteral("chinese"),
            QStringLiteral("japanese"), QStringLiteral("korean") };
        return isPunctuation(at, ":") && at > 0 && languages.contains(m_tokens[size_t(at - 1)].value);
    }

    std::vector<CodeToken> m_tokens;
    std::vector<qsizetype> m_close;
    std::vector<int> m_hanTexts;
    QSet<qsizetype> m_consumed;
    QList<TextPair> m_pairs;
    QStringList m_fixedTexts;
    QList<TextPair> m_unread;
};

} // namespace

bool containsHan(const QString& text)
{
    return std::any_of(text.begin(), text.end(), isHan);
}

bool containsHangul(const QString& text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7AF; });
}

bool containsKanaOrHangul(const QString& text)
{
    return std::any_of(text.begin(), text.end(), isKanaOrHangul);
}

ScannedInterfaceTexts scanInterfaceTexts(const QString& source)
{
    const InterfaceTextScan scan(source);
    return { scan.pairs(), scan.fixedTexts(), scan.unread() };
}

const QSet<QString>& filesWithoutInterfaceTexts()
{
    static const QSet<QString> files {
        // Rules that rewrite the user's Chinese dictation.
        QStringLiteral("dictation/formatting/style_formatter.cpp"),
        // Instructions sent to the language model.
        QStringLiteral("dictation/polish/clients/smart_reply_backend_client.cpp"),
        QStringLiteral("dictation/pipeline/voice_pipeline_measures.cpp"),
        // Application names matched against the focused application.
        QStringLiteral("insertion/focus/text_injector_configuration.cpp"),
        QStringLiteral("dictation/routes/firebase_cross_language_app_category.cpp"),
        // Labels of the glossary's typed texts, removed before its terms are read.
        QStringLiteral("learning/personal_dictionary_suggestions.cpp"),
        // Service names filled into texts as values ("The {0} endpoint is missing.").
        QStringLiteral("account/backend/services/firebase_authenticated_service_kind.cpp"),
        // Calendar names and written dates cut off an activity's topic before it is shown.
        QStringLiteral("app/home/home_workflow_activity_display.cpp"),
        // Unit characters trimmed from a spoken number ("5分钟").
        QStringLiteral("connectors/providers/candidate_argument_readers.cpp"),
        QStringLiteral("connectors/providers/google/google_calendar_event.cpp"),
        // Names of Notion database properties a page's tags, status and date are matched to.
        QStringLiteral("connectors/providers/notion/notion_content.cpp"),
        // The marker of a connection test's entry, the same in every language, by which such an
        // entry is told from the user's own.
        QStringLiteral("connectors/executor/mcp_connection_test_entry.cpp"),
        // Period, day and numeral words read from a spoken clock or date answer.
        QStringLiteral("voice-workflows/answers/voice_workflow_clock_parsing.cpp"),
        // Application names a destination's names are matched against for its icon.
        QStringLiteral("voice-workflows/clarification/voice_workflow_app_icon_asset.cpp"),
        // Words a plan's missing capability is matched against to name the kind of app it needs.
        QStringLiteral("voice-workflows/clarification/voice_workflow_capability_family.cpp"),
        // The learning card's labels, a table of its own with every one of the fourteen languages
        // the cards are read in (more than the catalog's).
        QStringLiteral("learning/card-views/learning_card_selective_copy.cpp"),
        // The setup sheet's fallback translations: English with six languages of their own and
        // no Chinese (a Japanese text of kanji alone is no Chinese text).
        QStringLiteral("onboarding/setup/expression_onboarding_sheet_text.cpp"),
        // The connection settings' own rows: English with six languages of their own and no
        // Chinese (the callers hand the Chinese and English pairs, which the catalog holds too).
        QStringLiteral("connector-settings/view/mcp_settings_text_table.cpp"),
        // The voice lab's read-aloud samples: the texts a tester reads and scores, as they stand.
        QStringLiteral("voice-lab/benchmark/model_benchmark_catalog.cpp"),
    };
    return files;
}

const std::vector<InterfaceSourceTexts>& interfaceSources()
{
    static const std::vector<InterfaceSourceTexts> sources = [] {
        const QStringList skipped { QStringLiteral("tests"), QStringLiteral("resources"), QStringLiteral("docs"),
            QStringLiteral("scripts"), QStringLiteral("cmake"), QStringLiteral("tools"), QStringLiteral("bench"),
            QStringLiteral("fuzz") };
        std::vector<InterfaceSourceTexts> found;
        const int filesRead
            = testing::forEachCheckoutSource(skipped, [&](const QString& path, const QString& text, bool readable) {
                  EXPECT_TRUE(readable) << path.toStdString();
                  QList<SourceLiteral> literals;
                  for (const CodeToken& token : codeTokens(text)) {
                      if (token.kind == CodeToken::Kind::text)
                          literals.append({ token.line, token.value });
                  }
                  if (filesWithoutInterfaceTexts().contains(path)) {
                      found.push_back({ path, {}, {}, {}, literals });
                      return;
                  }
                  const InterfaceTextScan scan(text);
                  found.push_back({ path, scan.pairs(), scan.fixedTexts(), scan.unread(), literals });
              });
        EXPECT_GT(filesRead, 100) << "the source tree was not found";
        return found;
    }();
    return sources;
}

QList<std::pair<QString, QString>> namedTextsIn(const QString& table, int column)
{
    QList<std::pair<QString, QString>> texts;
    for (const named_text_table::Row& row : named_text_table::rowsOf(table)) {
        const QString& own = row.texts.at(size_t(column));
        if (!own.isEmpty())
            texts.append({ row.texts.front(), own });
    }
    return texts;
}

QList<std::pair<QString, QString>> namedTextsJudgedIn(const QString& table, int column)
{
    switch (InterfaceLanguage(column)) {
    case InterfaceLanguage::chinese:
    case InterfaceLanguage::japanese:
    case InterfaceLanguage::korean:
        return namedTextsIn(table, column);
    default:
        return {};
    }
}

const QStringList& namesKeptAsWritten()
{
    static const QStringList names { QStringLiteral("Smart Actions"), QStringLiteral("Insert Content"),
        QStringLiteral("Incoming Webhook"), QStringLiteral("Connections"), QStringLiteral("Evolution Data Server"),
        QStringLiteral("GNOME To Do"), QStringLiteral("Enter"), QStringLiteral("MCP Server"), QStringLiteral("Voice Lab"),
        QStringLiteral("Venkal Inbox") };
    return names;
}

bool keptAsTheProductWritesIt(const QString& text)
{
    static const QStringList texts { QString::fromUtf8("这个自定义助手类型已不再支持，请改用 Workflow 或 Input。"),
        QString::fromUtf8("请先在这个自定义 Workflow 的编辑页打开第三方 Apps 使用权限。"),
        QString::fromUtf8("Assistant 调试日志"), QString::fromUtf8("server 配置格式不正确"),
        QString::fromUtf8("Notion Token が無効、期限切れ、または Notion API 権限不足です。"),
        QString::fromUtf8("capability 付きの Token をコピーしてください。"), QString::fromUtf8("Flomo MCP Token が無効、失効、"),
        QString::fromUtf8("Flomo MCP Token이 잘못되었거나"), QString::fromUtf8("Token을 만드세요."), QString::fromUtf8("原因: Token は有効ですが、"),
        QString::fromUtf8("원인: Token은 유효하지만"),
        QString::fromUtf8("Inbox を許可"), QString::fromUtf8("Inbox 승인"), QString::fromUtf8("Token を作成"),
        QString::fromUtf8("创建 Token"), QString::fromUtf8("Token 생성"),
        QString::fromUtf8("まず Notion Connections で対象ページまたはデータベースを許可し、Venkal に戻って Inbox として"),
        // Japanese writes both アプリ and "App"; these are the texts the product gives with "App".
        QString::fromUtf8("App 接続"), QString::fromUtf8("最初の App を接続"), QString::fromUtf8("接続済み App と MCP"),
        QString::fromUtf8("未確認 · Appで確認"),
        QString::fromUtf8("複数の候補から 1 つを確定すると、Vozudi Ridi が学習した「意図 → App」"),
        QString::fromUtf8("Vozudi Ridi でタスクを直接話すだけで、Venkal が接続済み App と MCP"),
        QString::fromUtf8("音声指示でタスクを直接話すだけで、Venkal が接続済み App と MCP") };
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString& kept) { return text.startsWith(kept); });
}

namespace {

// Words of two letters or more, not part of a name in code, a path or a placeholder, and not
// written in capitals (an abbreviation: ASR, MCP).
QStringList latinWordsOf(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9_.{/-])[A-Za-z]{2,}(?![A-Za-z0-9_}/-])"));
    QStringList found;
    for (QRegularExpressionMatchIterator it = word.globalMatch(text); it.hasNext();) {
        const QString latin = it.next().captured(0);
        if (latin != latin.toUpper())
            found << latin;
    }
    return found;
}

// A particle written onto a word's edge: Japanese between its words, Chinese's 的, Korean's at a
// word's end.
QString withoutParticles(QString run)
{
    static const QString edges = QString::fromUtf8("をのにがはでとへもや的");
    static const QString endings = QString::fromUtf8("을를은는이가의에로와과도");
    if (containsHangul(run)) {
        if (run.size() > 2 && endings.contains(run.back()))
            run.chop(1);
        return run;
    }
    if (run.size() > 2 && edges.contains(run.back()))
        run.chop(1);
    if (run.size() > 2 && edges.contains(run.front()))
        run.remove(0, 1);
    return run;
}

// The words of the language in `text`: its runs of letters outside the Latin script.
QStringList ownRunsOf(const QString& text)
{
    QStringList runs;
    QString run;
    for (const QChar c : text) {
        const bool latin = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if ((c.isLetter() || c.isMark()) && !latin) {
            run += c;
            continue;
        }
        if (!run.isEmpty())
            runs << withoutParticles(run);
        run.clear();
    }
    if (!run.isEmpty())
        runs << withoutParticles(run);
    return runs;
}

} // namespace

const QStringList& chineseWordsTheProductWritesInLatin()
{
    static const QStringList words { QStringLiteral("app") };
    return words;
}

OwnWordJudge::OwnWordJudge(QStringList productLatinWords)
{
    for (const QString& word : productLatinWords) {
        m_productLatin.insert(word.toLower());
        m_productLatin.insert(word.toLower() + u's');
    }
}

void OwnWordJudge::learn(const QString& english, const QString& own)
{
    if (own.trimmed().isEmpty())
        return;
    // A name of several words the language writes as English does ("Smart Reply") is read as one
    // name wherever it stands, never as its words.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z]{2,}(?: [A-Za-z]{2,})+$"));
    if (own.trimmed() == english.trimmed() && name.match(english.trimmed()).hasMatch() && !m_names.contains(english.trimmed())) {
        m_names.append(english.trimmed());
        // The longest first, so a name inside a longer one leaves the longer whole.
        std::sort(m_names.begin(), m_names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    }
    m_rows.append({ english.trimmed(), own });
    m_settled = false;
}

QString OwnWordJudge::withNamesRead(QString text) const
{
    for (const QString& name : m_names)
        text.replace(name, QStringLiteral("·"));
    return text;
}

void OwnWordJudge::settle() const
{
    if (m_settled)
        return;
    m_settled = true;
    m_words.clear();
    static const QRegularExpression label(QStringLiteral("^[A-Za-z]{2,}(?: [A-Za-z]{2,}){0,4}$"));
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z][A-Za-z0-9]*"));
    const auto teach = [&](const QString& english, const QString& own) {
        const QString word = english.toLower();
        if (m_words.contains(word))
            return false;
        m_words.insert(word, own);
        if (word.size() > 3 && word.endsWith(u's') && !m_words.contains(word.chopped(1)))
            m_words.insert(word.chopped(1), own);
        return true;
    };
    // What is left of a row once its kept names and its known words are out of both sides: one
    // English word and one word of the language, or nothing.
    const auto leftOf = [&](const QString& english, QString own) -> std::optional<std::pair<QString, QString>> {
        if (!label.match(english).hasMatch())
            return std::nullopt;
        QStringList words = english.split(u' ');
        for (auto it = latinWord.globalMatch(own); it.hasNext();) {
            const QString kept = it.next().captured(0);
            for (qsizetype i = 0; i < words.size(); ++i) {
                if (words[i].compare(kept, Qt::CaseInsensitive) == 0) {
                    words.removeAt(i);
                    break;
                }
            }
        }
        own.replace(latinWord, QStringLiteral(" "));
        if (words.size() > 1) {
            for (qsizetype i = words.size() - 1; i >= 0 && words.size() > 1; --i) {
                const auto known = m_words.constFind(key(words[i]));
                if (known == m_words.constEnd() || !own.contains(known.value()))
                    continue;
                own.replace(own.indexOf(known.value()), known.value().size(), QStringLiteral(" "));
                words.removeAt(i);
            }
        }
        const QStringList runs = ownRunsOf(own);
        if (words.size() != 1 || runs.size() != 1 || runs.first().size() < 2 || words.first() == words.first().toUpper())
            return std::nullopt;
        return std::pair { words.first(), runs.first() };
    };
    // Rows of one word first, then those of several as often as one teaches a word another needs.
    static const QRegularExpression oneWord(QStringLiteral("^[A-Za-z]{2,}$"));
    for (const auto& [english, own] : m_rows) {
        if (oneWord.match(english).hasMatch() && !latinWord.match(own).hasMatch())
            teach(english, own);
    }
    for (bool taught = true; taught;) {
        taught = false;
        for (const auto& [english, own] : m_rows) {
            if (const auto left = leftOf(english, own))
                taught = teach(left->first, left->second) || taught;
        }
    }
}

QString OwnWordJudge::key(const QString& latin) const
{
    const QString word = latin.toLower();
    if (!m_words.contains(word) && word.size() > 3 && word.endsWith(u's'))
        return word.chopped(1);
    return word;
}

QStringList OwnWordJudge::latinWordsBesideOwn(const QString& text) const
{
    settle();
    QStringList found;
    for (const QString& latin : latinWordsOf(withNamesRead(text))) {
        const QString word = key(latin);
        const auto own = m_words.constFind(word);
        if (own != m_words.constEnd() && !m_productLatin.contains(word))
            found << latin + QStringLiteral(" (the program's word: ") + own.value() + u')';
    }
    return found;
}

std::optional<QString> OwnWordJudge::ownWordFor(const QString& english) const
{
    settle();
    const auto own = m_words.constFind(key(english));
    return own == m_words.constEnd() ? std::nullopt : std::optional<QString>(own.value());
}

} // namespace venkal::testing
