#include "markdown-converter/markdown_content_converter.h"
#include "markdown-converter/well_formed_text.h"

#include <QRegularExpression>

#include <optional>
#include <utility>
#include <vector>

namespace venkal {

namespace {

std::optional<char32_t> scalar(QStringView digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const int digit = c.isDigit() ? c.digitValue() : (c.toLower().unicode() - u'a' + 10);
        value = value * quint64(base) + quint64(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return char32_t(value);
}

} // namespace

QString MarkdownContentConverter::entities(const QString& input)
{
    if (!input.contains(u'&'))
        return input;
    static const QRegularExpression pattern(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos|nbsp);"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid())
        return input;
    static const std::pair<const char*, char16_t> named[] = { { "amp", u'&' }, { "lt", u'<' }, { "gt", u'>' },
        { "quot", u'"' }, { "apos", u'\'' }, { "nbsp", u'\u00A0' } };
    const QString text = wellFormedText(input);
    // Built front to back in one pass: a reference that decoding produces is not decoded again.
    QString out;
    out.reserve(text.size());
    qsizetype cursor = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        const QStringView body = match.capturedView(1);
        std::optional<QString> replacement;
        if (body.startsWith(u"#x")) {
            if (const auto c = scalar(body.mid(2), 16))
                replacement = QString::fromUcs4(&*c, 1);
        } else if (body.startsWith(u'#')) {
            if (const auto c = scalar(body.mid(1), 10))
                replacement = QString::fromUcs4(&*c, 1);
        } else {
            for (const auto& [name, character] : named) {
                if (body == QLatin1String(name))
                    replacement = QString(QChar(character));
            }
        }
        if (!replacement)
            continue;
        out.append(QStringView(text).mid(cursor, match.capturedStart(0) - cursor));
        out.append(*replacement);
        cursor = match.capturedEnd(0);
    }
    out.append(QStringView(text).mid(cursor));
    return out;
}

} // namespace venkal
