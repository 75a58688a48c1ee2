// The RFC 2822 message of a Gmail draft and its base64url form.

#include "connectors/executor/mcp_client_manager.h"

namespace venkal {

namespace {

QString oneLine(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value.trimmed();
}

} // namespace

QString MCPClientManager::encodedMailHeader(const QString& value)
{
    const QString cleaned = oneLine(value);
    for (const QChar c : cleaned) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(cleaned.toUtf8().toBase64()) + QStringLiteral("?=");
    }
    return cleaned;
}

QString MCPClientManager::gmailRawMessage(
    const QString& to, const QString& cc, const QString& bcc, const QString& subject, const QString& body)
{
    QStringList lines;
    const auto address = [&lines](const char* prefix, const QString& value) {
        const QString cleaned = oneLine(value);
        if (!cleaned.isEmpty())
            lines << QLatin1String(prefix) + cleaned;
    };
    address("To: ", to);
    address("Cc: ", cc);
    address("Bcc: ", bcc);
    lines << QStringLiteral("Subject: ") + encodedMailHeader(subject);
    lines << QStringLiteral("MIME-Version: 1.0") << QStringLiteral("Content-Type: text/plain; charset=UTF-8")
          << QStringLiteral("Content-Transfer-Encoding: 8bit");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + body;
}

QString MCPClientManager::base64URLEncoded(const QString& text)
{
    return QString::fromLatin1(
        text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace venkal
