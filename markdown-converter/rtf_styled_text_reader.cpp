#include "markdown-converter/rtf_styled_text_reader.h"

#include <QStringDecoder>

#include <array>
#include <string_view>
#include <vector>

namespace venkal::RtfStyledTextReader {

namespace {

enum class Destination { text, skipped, fieldInstruction };

struct GroupState {
    bool bold = false;
    bool italic = false;
    int unicodeSkip = 1;
    Destination destination = Destination::text;
    // Which field of the document this group belongs to, -1 for none.
    int field = -1;
    std::optional<QString> link;
    // The group was opened by "\*": its first control word decides whether it is read.
    bool ignorable = false;
    bool firstWord = true;
};

// Windows code page 1252 for bytes 0x80 to 0x9F, for builds whose codecs lack it; the rest of
// the page is Latin-1. Unassigned bytes read as U+FFFD.
constexpr std::array<char16_t, 32> windows1252High { u'\u20AC', u'\uFFFD', u'\u201A', u'\u0192', u'\u201E',
    u'\u2026', u'\u2020', u'\u2021', u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\uFFFD', u'\u017D',
    u'\uFFFD', u'\uFFFD', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014', u'\u02DC',
    u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\uFFFD', u'\u017E', u'\u0178' };

QString decodeCodePage(const QByteArray& bytes, int codePage)
{
    if (codePage != 1252 && codePage != 0) {
        const char* name = nullptr;
        QByteArray windowsName;
        switch (codePage) {
        case 932: name = "Shift_JIS"; break;
        case 936: name = "GBK"; break;
        case 949: name = "EUC-KR"; break;
        case 950: name = "Big5"; break;
        case 10000: name = "macintosh"; break;
        case 65001: name = "UTF-8"; break;
        default:
            windowsName = "windows-" + QByteArray::number(codePage);
            name = windowsName.constData();
        }
        QStringDecoder decoder(name);
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.append(byte >= 0x80 && byte < 0xA0 ? QChar(windows1252High[byte - 0x80]) : QChar(byte));
    }
    return out;
}

// The destinations whose content is not part of the visible text.
bool isSkippedDestination(std::string_view word)
{
    static constexpr std::string_view skipped[] = { "fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
        "annotation", "listtable", "listoverridetable", "rsidtbl", "generator", "themedata", "colorschememapping",
        "latentstyles", "datastore", "xmlnstbl", "mmathPr", "pgdsctbl", "revtbl", "userprops", "shp",
        "shppict", "nonshppict", "filetbl", "fchars", "lchars", "expandedcolortbl", "listtext", "pntext",
        "pntxta", "pntxtb", "bkmkstart", "bkmkend", "xe", "tc", "template", "operator", "title", "author" };
    for (std::string_view name : skipped) {
        if (word == name)
            return true;
    }
    return false;
}

// The target of a HYPERLINK field instruction: its first argument, with a "\l" location
// appended as a fragment; none for other fields.
std::optional<QString> hyperlinkTarget(const QString& instruction)
{
    const QString trimmed = instruction.trimmed();
    if (!trimmed.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return std::nullopt;
    QStringList arguments;
    const QStringView rest = QStringView(trimmed).mid(9);
    qsizetype i = 0;
    while (i < rest.size()) {
        if (rest[i].isSpace()) {
            ++i;
            continue;
        }
        if (rest[i] == u'"') {
            const qsizetype close = rest.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? rest.size() : close;
            arguments.append(rest.mid(i + 1, end - i - 1).toString());
            i = end + 1;
            continue;
        }
        qsizetype end = i;
        while (end < rest.size() && !rest[end].isSpace())
            ++end;
        arguments.append(rest.mid(i, end - i).toString());
        i = end;
    }
    QString url;
    QString location;
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        if (arguments[k] == QLatin1String("\\l")) {
            if (k + 1 < arguments.size())
                location = arguments[++k];
        } else if (arguments[k].startsWith(u'\\')) {
            // Other switches (\o tooltip, \t frame) take one argument each.
            if (arguments[k].size() == 2 && k + 1 < arguments.size() && !arguments[k + 1].startsWith(u'\\'))
                ++k;
        } else if (url.isEmpty()) {
            url = arguments[k];
        }
    }
    if (!location.isEmpty())
        url += u'#' + location;
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

class Reader {
public:
    explicit Reader(const QByteArray& rtf) : m_data(rtf.constData()), m_size(rtf.size()) {}

    std::optional<QList<Run>> read()
    {
        static constexpr std::string_view header = "{\\rtf";
        if (m_size < qsizetype(header.size()) || std::string_view(m_data, header.size()) != header)
            return std::nullopt;
        while (m_position < m_size) {
            const char c = m_data[m_position];
            if (c == '{') {
                ++m_position;
                flushBytes();
                endFallback();
                if (qsizetype(m_stack.size()) >= maximumDepth)
                    return std::nullopt;
                GroupState child = m_stack.empty() ? GroupState {} : m_stack.back();
                child.ignorable = false;
                child.firstWord = true;
                m_stack.push_back(child);
            } else if (c == '}') {
                ++m_position;
                flushBytes();
                endFallback();
                if (m_stack.empty())
                    break;
                m_stack.pop_back();
                if (m_stack.empty())
                    break;
            } else if (c == '\\') {
                ++m_position;
                if (!controlSequence())
                    return std::nullopt;
            } else if (c == '\r' || c == '\n') {
                ++m_position;
            } else {
                ++m_position;
                if (m_stack.empty())
                    continue;
                if (consumeFallback())
                    continue;
                m_bytes.append(c);
            }
        }
        flushBytes();
        return m_runs;
    }

private:
    GroupState& state() { return m_stack.back(); }

    bool controlSequence()
    {
        if (m_position >= m_size)
            return true;
        const char c = m_data[m_position];
        if (!isLetter(c)) {
            ++m_position;
            return controlSymbol(c);
        }
        const qsizetype wordStart = m_position;
        while (m_position < m_size && isLetter(m_data[m_position]) && m_position - wordStart < 32)
            ++m_position;
        const std::string_view word(m_data + wordStart, size_t(m_position - wordStart));
        std::optional<long long> parameter;
        bool negative = false;
        if (m_position < m_size && m_data[m_position] == '-') {
            negative = true;
            ++m_position;
        }
        const qsizetype digitsStart = m_position;
        long long value = 0;
        while (m_position < m_size && m_data[m_position] >= '0' && m_data[m_position] <= '9') {
            if (m_position - digitsStart < 10)
                value = value * 10 + (m_data[m_position] - '0');
            ++m_position;
        }
        if (m_position > digitsStart)
            parameter = negative ? -value : value;
        if (m_position < m_size && m_data[m_position] == ' ')
            ++m_position;
        if (m_stack.empty())
            return true;
        return controlWord(word, parameter);
    }

    bool controlSymbol(char c)
    {
        if (m_stack.empty())
            return true;
        if (c == '\'') {
            if (m_position + 2 > m_size)
                return true;
            const int high = hexValue(m_data[m_position]);
            const int low = hexValue(m_data[m_position + 1]);
            m_position += 2;
            if (high < 0 || low < 0)
                return true;
            if (consumeFallback())
                return true;
            m_bytes.append(char(high * 16 + low));
            return true;
        }
        flushBytes();
        endFallback();
        switch (c) {
        case '*':
            state().ignorable = true;
            return true;
        case '\\':
        case '{':
        case '}':
            output(QString(QChar(char16_t(c))));
            return true;
        case '~':
            output(QString(QChar(u'\u00A0')));
            return true;
        case '_':
            output(QString(QChar(u'\u2011')));
            return true;
        case '\r':
        case '\n':
            output(QStringLiteral("\n"));
            return true;
        default:
            return true;
        }
    }

    bool controlWord(std::string_view word, std::optional<long long> parameter)
    {
        flushBytes();
        endFallback();
        GroupState& group = state();
        const bool first = group.firstWord;
        group.firstWord = false;
        if (word == "fldinst") {
            group.destination = group.destination == Destination::skipped ? Destination::skipped
                                                                           : Destination::fieldInstruction;
            return true;
        }
        if (group.ignorable && first) {
            group.destination = Destination::skipped;
            return true;
        }
        if (isSkippedDestination(word)) {
            group.destination = Destination::skipped;
            return true;
        }
        if (word == "bin") {
            const long long count = parameter.value_or(0);
            if (count > 0)
                m_position += std::min<qsizetype>(qsizetype(count), m_size - m_position);
            return true;
        }
        if (group.destination == Destination::skipped)
            return true;
        const auto flag = [&] { return !parameter || *parameter != 0; };
        if (word == "b") {
            group.bold = flag();
        } else if (word == "i") {
            group.italic = flag();
        } else if (word == "plain") {
            group.bold = false;
            group.italic = false;
        } else if (word == "ansicpg") {
            if (parameter && *parameter > 0 && *parameter < 100000)
                m_codePage = int(*parameter);
        } else if (word == "uc") {
            if (parameter && *parameter >= 0 && *parameter <= 16)
                group.unicodeSkip = int(*parameter);
        } else if (word == "u") {
            if (parameter) {
                long long code = *parameter;
                if (code < 0)
                    code += 65536;
                if (code >= 0 && code <= 0xFFFF)
                    output(QString(QChar(char16_t(code))));
                m_fallback = group.unicodeSkip;
            }
        } else if (word == "par" || word == "sect" || word == "page" || word == "row") {
            output(QStringLiteral("\n"));
        } else if (word == "line") {
            // A break within the paragraph, told apart from a paragraph's end.
            output(QString(QChar(u'\u2028')));
        } else if (word == "tab" || word == "cell") {
            output(QStringLiteral("\t"));
        } else if (word == "field") {
            group.field = int(m_fields.size());
            m_fields.push_back({});
        } else if (word == "fldrslt") {
            group.destination = Destination::text;
            if (group.field >= 0)
                group.link = fieldTarget(m_fields[size_t(group.field)]);
        } else if (word == "emdash") {
            output(QString(QChar(u'\u2014')));
        } else if (word == "endash") {
            output(QString(QChar(u'\u2013')));
        } else if (word == "bullet") {
            output(QString(QChar(u'\u2022')));
        } else if (word == "lquote") {
            output(QString(QChar(u'\u2018')));
        } else if (word == "rquote") {
            output(QString(QChar(u'\u2019')));
        } else if (word == "ldblquote") {
            output(QString(QChar(u'\u201C')));
        } else if (word == "rdblquote") {
            output(QString(QChar(u'\u201D')));
        }
        return true;
    }

    // The fallback characters that follow a \uN are skipped: a byte or a \'hh each.
    bool consumeFallback()
    {
        if (m_fallback <= 0)
            return false;
        --m_fallback;
        return true;
    }
    void endFallback() { m_fallback = 0; }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const QByteArray bytes = std::exchange(m_bytes, QByteArray());
        output(decodeCodePage(bytes, m_codePage));
    }

    void output(const QString& text)
    {
        if (m_stack.empty() || text.isEmpty())
            return;
        const GroupState& group = m_stack.back();
        if (group.destination == Destination::skipped)
            return;
        if (group.destination == Destination::fieldInstruction) {
            if (group.field >= 0) {
                Field& field = m_fields[size_t(group.field)];
                field.instruction.append(text);
                field.target.reset();
            }
            return;
        }
        if (!m_runs.isEmpty()) {
            Run& last = m_runs.last();
            if (last.bold == group.bold && last.italic == group.italic && last.link == group.link) {
                last.text.append(text);
                return;
            }
        }
        m_runs.append(Run { text, group.bold, group.italic, group.link });
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    const char* m_data;
    qsizetype m_size;
    qsizetype m_position = 0;
    std::vector<GroupState> m_stack;
    QByteArray m_bytes;
    int m_codePage = 1252;
    int m_fallback = 0;
    struct Field {
        QString instruction;
        // The instruction's target once read: a field may have many results.
        std::optional<std::optional<QString>> target;
    };
    static std::optional<QString> fieldTarget(Field& field)
    {
        if (!field.target)
            field.target = hyperlinkTarget(field.instruction);
        return *field.target;
    }
    std::vector<Field> m_fields;
    QList<Run> m_runs;
};

} // namespace

std::optional<QList<Run>> read(const QByteArray& rtf)
{
    if (rtf.size() > maximumSize)
        return std::nullopt;
    return Reader(rtf).read();
}

} // namespace venkal::RtfStyledTextReader
