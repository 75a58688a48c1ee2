// The screening of user-named server addresses (VoiceWorkflowConnectorConfig::isAllowedRemoteEndpoint).

#include "app/workflows/voice_workflow_connector_config.h"

#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cctype>
#include <cstring>
#include <optional>

namespace venkal {

namespace {

using IPv4 = std::array<quint8, 4>;
using IPv6 = std::array<quint8, 16>;

// The host as the address or name it stands for: one trailing dot (a fully qualified name)
// says nothing more than the name without it.
QString canonicalHost(QString host)
{
    if (host.endsWith(QLatin1Char('.')) && !host.endsWith(QLatin1String("..")))
        host.chop(1);
    return host;
}

std::optional<IPv4> ipv4Octets(const QString& host)
{
    const QByteArray text = host.toLatin1();
    if (text.isEmpty() || host.size() != text.size())
        return std::nullopt;
    in_addr address {};
    if (inet_pton(AF_INET, text.constData(), &address) != 1) {
        // Resolvers also take the short, whole-number, hex and octal spellings (127.1,
        // 2130706433, 0x7f000001, 0177.0.0.1): those reach the same address and are judged as
        // it. inet_aton stops at white space, so only a text of number characters is handed on.
        for (const char c : text) {
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'x' || c == 'X'))
                return std::nullopt;
        }
        if (inet_aton(text.constData(), &address) == 0)
            return std::nullopt;
    }
    IPv4 octets {};
    std::memcpy(octets.data(), &address.s_addr, 4);
    return octets;
}

std::optional<IPv6> ipv6Bytes(const QString& host)
{
    const QByteArray text = host.toLatin1();
    if (text.isEmpty() || host.size() != text.size())
        return std::nullopt;
    in6_addr address {};
    if (inet_pton(AF_INET6, text.constData(), &address) != 1)
        return std::nullopt;
    IPv6 bytes {};
    std::memcpy(bytes.data(), &address, 16);
    return bytes;
}

std::optional<IPv4> ipv4MappedIPv6Octets(const IPv6& bytes)
{
    for (int i = 0; i < 10; ++i) {
        if (bytes[i] != 0)
            return std::nullopt;
    }
    if (bytes[10] != 0xFF || bytes[11] != 0xFF)
        return std::nullopt;
    return IPv4 { bytes[12], bytes[13], bytes[14], bytes[15] };
}

bool isBlockedIPv4(const IPv4& octets)
{
    const int a = octets[0];
    const int b = octets[1];
    return a == 0 || a == 10 || (a == 100 && b >= 64 && b <= 127) || a == 127 || (a == 169 && b == 254)
        || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || (a == 198 && (b == 18 || b == 19)) || a >= 224;
}

bool isBlockedIPv6(const IPv6& bytes)
{
    bool leadingZero = true;
    for (int i = 0; i < 15; ++i)
        leadingZero = leadingZero && bytes[i] == 0;
    if (leadingZero && (bytes[15] == 0 || bytes[15] == 1))
        return true;
    if (bytes[0] == 0xFC || bytes[0] == 0xFD)
        return true;
    if (bytes[0] == 0xFE && bytes[1] >= 0x80 && bytes[1] <= 0xBF)
        return true;
    return bytes[0] == 0xFF;
}

bool isPublicHTTPSHost(const QString& host)
{
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) || host.endsWith(QLatin1String(".local"))
        || host.endsWith(QLatin1String(".internal")) || host.endsWith(QLatin1String(".lan")))
        return false;
    if (const auto octets = ipv4Octets(host))
        return !isBlockedIPv4(*octets);
    const auto bytes = ipv6Bytes(host);
    if (!bytes) {
        // A name. An address literal that is no plain IPv6 address (a zone index as in
        // fe80::1%eth0, a future address format) would reach an address we cannot judge.
        return !host.contains(QLatin1Char(':')) && !host.contains(QLatin1Char('%')) && !host.contains(QLatin1Char('['));
    }
    if (const auto mapped = ipv4MappedIPv6Octets(*bytes))
        return !isBlockedIPv4(*mapped);
    return !isBlockedIPv6(*bytes);
}

bool isLoopbackHTTPHost(const QString& host)
{
    if (host == QLatin1String("localhost") || host == QLatin1String("::1"))
        return true;
    const auto octets = ipv4Octets(host);
    return octets && *octets == IPv4 { 127, 0, 0, 1 };
}

} // namespace

bool VoiceWorkflowConnectorConfig::isAllowedRemoteEndpoint(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    const QString host = canonicalHost(url.host(QUrl::FullyDecoded).trimmed().toLower());
    if (host.isEmpty())
        return false;
    if (!url.userName(QUrl::FullyDecoded).isEmpty() || !url.password(QUrl::FullyDecoded).isEmpty()
        || url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@')))
        return false;
    if (scheme == QLatin1String("https"))
        return isPublicHTTPSHost(host);
    if (scheme == QLatin1String("http"))
        return isLoopbackHTTPHost(host);
    return false;
}

} // namespace venkal
