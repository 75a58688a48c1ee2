#include "account/backend/text/server_display_text.h"

#include <QStringList>
#include <QUrlQuery>

namespace venkal::ServerDisplayText {
namespace {

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isCredentialName(const QString& name)
{
    static const QStringList markers { QStringLiteral("key"), QStringLiteral("token"), QStringLiteral("secret"),
        QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("auth"), QStringLiteral("signature"),
        QStringLiteral("sig"), QStringLiteral("credential"), QStringLiteral("session"), QStringLiteral("code") };
    const QString lower = name.toLower();
    for (const QString& marker : markers) {
        if (lower.contains(marker))
            return true;
    }
    return false;
}

} // namespace

QString sanitized(const QString& text, qsizetype maximumLength)
{
    QString result;
    result.reserve(std::min(text.size(), maximumLength + 1));
    qsizetype kept = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t unit = c.unicode();
        if (unit == u'\n' || unit == u'\r' || unit == u'\t') {
            if (kept >= maximumLength)
                return result + QChar(0x2026);
            result += QLatin1Char(' ');
            ++kept;
            continue;
        }
        if (isControl(unit))
            continue;
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        if (kept + width > maximumLength)
            return result + QChar(0x2026);
        result += c;
        if (pair)
            result += text[++i];
        kept += width;
    }
    return result;
}

QString redactedUrl(const QUrl& url)
{
    QUrl copy(url);
    copy.setUserInfo(QString());
    if (copy.hasQuery()) {
        QUrlQuery query(copy);
        QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
        for (auto& [name, value] : items) {
            if (isCredentialName(name))
                value = QStringLiteral("REDACTED");
        }
        QUrlQuery redacted;
        redacted.setQueryItems(items);
        copy.setQuery(redacted);
    }
    copy.setFragment(QString());
    return copy.toString(QUrl::FullyEncoded);
}

} // namespace venkal::ServerDisplayText
