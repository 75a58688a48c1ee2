#include "app/errors/error_center_redaction.h"

#include "account/signin/firebase_auth_service_error.h"
#include "account/backend/text/server_display_text.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace venkal {
namespace {

const QString kRedactedMarker = QStringLiteral("<redacted>");
// Stands in for markers already in the text while the credential patterns run. A marker
// after "key=" would otherwise read as an empty value and be redacted a second time.
constexpr char16_t kMarkerPlaceholder = 0xE000;

QString redactedUrls(const QString& line)
{
    // The placeholder ends a URL, so a marker that stands in a query value is kept as it is
    // rather than percent-encoded.
    static const QRegularExpression url(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>\\x{E000}]+"));
    QString result;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = url.globalMatch(line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QUrl parsed(match.captured(), QUrl::TolerantMode);
        // Only addresses that can carry a credential are rewritten; others stay as written.
        if (!parsed.isValid() || (parsed.userInfo().isEmpty() && !parsed.hasQuery() && !parsed.hasFragment()))
            continue;
        result += QStringView(line).mid(copied, match.capturedStart() - copied);
        result += ServerDisplayText::redactedUrl(parsed);
        copied = match.capturedEnd();
    }
    if (copied == 0)
        return line;
    result += QStringView(line).mid(copied);
    return result;
}

} // namespace

QString redactedDiagnosticText(const QString& text)
{
    if (text.isEmpty())
        return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line.replace(kRedactedMarker, QChar(kMarkerPlaceholder));
        line = FirebaseAuthServiceError::sanitizedDiagnostic(redactedUrls(line));
        line.replace(QChar(kMarkerPlaceholder), kRedactedMarker);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace venkal
