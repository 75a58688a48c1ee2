#include "connectors/providers/http/provider_error_body.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace venkal {
namespace {

const QRegularExpression& bearerPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(bearer\\s+)[A-Za-z0-9._~+/=-]+"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& quotedValuePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(\"?(?:token|api[_-]?key|password|secret|authorization)\"?\\s*[:=]\\s*\")([^\"]+)(\")"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The same opening as a quoted value, whose text runs to the end: the cut at 300 bytes took
// its closing quote.
const QRegularExpression& cutQuotedValuePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(\"?(?:token|api[_-]?key|password|secret|authorization)\"?\\s*[:=]\\s*\")([^\"]+)\\z"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& plainValuePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("((?:token|api[_-]?key|password|secret|authorization)\\s*[:=]\\s*)([^\\s,;]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

QString redactedHTTPErrorBody(const QByteArray& body)
{
    const QByteArray cut = body.left(redactedHTTPErrorBodyLimit);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(cut);
    // A split character at the cut is an error of the decoder too, since the input ends there.
    if (decoder.hasError())
        return {};
    text.replace(bearerPattern(), QStringLiteral("\\1[redacted]"));
    text.replace(quotedValuePattern(), QStringLiteral("\\1[redacted]\\3"));
    text.replace(cutQuotedValuePattern(), QStringLiteral("\\1[redacted]"));
    text.replace(plainValuePattern(), QStringLiteral("\\1[redacted]"));
    return text;
}

} // namespace venkal
