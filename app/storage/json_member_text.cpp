#include "app/storage/json_member_text.h"

#include <optional>

namespace venkal::json_text {

namespace {

// A cursor over the document's bytes that steps over whole values without building them.
struct Scanner {
    const QByteArray& text;
    qsizetype at = 0;

    bool atEnd() const { return at >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text.at(at); }
    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++at;
    }
    bool take(char expected)
    {
        skipSpace();
        if (peek() != expected)
            return false;
        ++at;
        return true;
    }
    // A string from its opening quote; its span without the quotes.
    std::optional<Span> string()
    {
        skipSpace();
        if (peek() != '"')
            return std::nullopt;
        const qsizetype begin = ++at;
        while (!atEnd()) {
            const char c = text.at(at);
            if (c == '\\') {
                at += 2;
                continue;
            }
            if (c == '"')
                return Span { begin, at++ };
            ++at;
        }
        return std::nullopt;
    }
    // Any value; its span.
    std::optional<Span> value(int depth = 0)
    {
        skipSpace();
        const qsizetype begin = at;
        const char c = peek();
        if (c == '"') {
            if (!string())
                return std::nullopt;
        } else if (c == '{' || c == '[') {
            // Nesting beyond what any stored document holds is no document of ours.
            if (depth > 512)
                return std::nullopt;
            const char close = c == '{' ? '}' : ']';
            ++at;
            if (!take(close)) {
                for (;;) {
                    if (c == '{' && (!string() || !take(':')))
                        return std::nullopt;
                    if (!value(depth + 1))
                        return std::nullopt;
                    if (take(close))
                        break;
                    if (!take(','))
                        return std::nullopt;
                }
            }
        } else {
            while (!atEnd() && QByteArrayView("{}[],: \t\n\r\"").indexOf(peek()) < 0)
                ++at;
            if (at == begin)
                return std::nullopt;
        }
        return Span { begin, at };
    }
};

} // namespace

QList<QHash<QString, Span>> arrayElementMembers(const QByteArray& document, const QStringList& keys)
{
    Scanner scanner { document };
    QList<QHash<QString, Span>> elements;
    if (!scanner.take('['))
        return {};
    if (scanner.take(']'))
        return elements;
    for (;;) {
        QHash<QString, Span> members;
        scanner.skipSpace();
        if (scanner.peek() == '{') {
            ++scanner.at;
            if (!scanner.take('}')) {
                for (;;) {
                    const std::optional<Span> key = scanner.string();
                    if (!key || !scanner.take(':'))
                        return {};
                    const std::optional<Span> value = scanner.value(1);
                    if (!value)
                        return {};
                    const QString name = QString::fromUtf8(document.constData() + key->begin, key->end - key->begin);
                    if (keys.contains(name) && !members.contains(name))
                        members.insert(name, *value);
                    if (scanner.take('}'))
                        break;
                    if (!scanner.take(','))
                        return {};
                }
            }
        } else if (!scanner.value(1)) {
            return {};
        }
        elements.append(std::move(members));
        if (scanner.take(']'))
            break;
        if (!scanner.take(','))
            return {};
    }
    scanner.skipSpace();
    return scanner.atEnd() ? elements : QList<QHash<QString, Span>> {};
}

std::optional<QByteArray> wholeLeadingArrayElements(const QByteArray& document)
{
    Scanner scanner { document };
    if (!scanner.take('['))
        return std::nullopt;
    qsizetype wholeEnd = scanner.at;
    if (!scanner.take(']')) {
        for (;;) {
            if (!scanner.value(1))
                break;
            wholeEnd = scanner.at;
            if (!scanner.take(','))
                break;
        }
    }
    QByteArray array = document.left(wholeEnd);
    array.append(']');
    return array;
}

} // namespace venkal::json_text
