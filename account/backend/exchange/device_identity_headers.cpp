#include "account/backend/exchange/device_identity_headers.h"

#include "account/backend/exchange/backend_request_address.h"

#include <QFile>
#include <QSysInfo>

namespace venkal {
namespace {

// The user-visible ("pretty") host name that the desktop's settings show, from systemd's
// machine-info file; absent when it is not set.
std::optional<QString> prettyHostName()
{
    QFile file(QStringLiteral("/etc/machine-info"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QByteArray contents = file.read(64 * 1024);
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith("PRETTY_HOSTNAME="))
            continue;
        QByteArray value = line.mid(int(sizeof("PRETTY_HOSTNAME=")) - 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        QByteArray unescaped;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        return QString::fromUtf8(unescaped);
    }
    return std::nullopt;
}

} // namespace

QString venkalLocalDateString(const QDateTime& date, const QTimeZone& zone)
{
    const QDate day
        = date.isValid() ? date.toTimeZone(zone.isValid() ? zone : QTimeZone::systemTimeZone()).date() : QDate();
    const int year = day.isValid() ? day.year() : 0;
    const int month = day.isValid() ? day.month() : 1;
    const int dayOfMonth = day.isValid() ? day.day() : 1;
    return QString::asprintf("%04d-%02d-%02d", year, month, dayOfMonth);
}

QString venkalDeviceDisplayName(const std::optional<QString>& computerName, const QString& hostName)
{
    if (auto name = firebaseTrimmedNonEmpty(computerName))
        return *name;
    if (auto name = firebaseTrimmedNonEmpty(hostName))
        return *name;
    return QStringLiteral("Mac");
}

QString venkalDeviceDisplayName()
{
    return venkalDeviceDisplayName(prettyHostName(), QSysInfo::machineHostName());
}

DeviceIdentityHeaderValues DeviceIdentityHeaderValues::current(const QString& installationIdentifier)
{
    // Read the zone for every request, so a change of the system time zone shows at once and
    // the date and the zone header always agree.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    DeviceIdentityHeaderValues values;
    values.installationIdentifier = installationIdentifier;
    values.localDate = venkalLocalDateString(QDateTime::currentDateTimeUtc(), zone);
    values.timeZoneIdentifier = QString::fromUtf8(zone.id());
    values.deviceName = venkalDeviceDisplayName();
    values.appVersion = venkalBackendRequestVersion();
    return values;
}

void venkalApplyDeviceIdentityHeaders(QNetworkRequest& request, const DeviceIdentityHeaderValues& values)
{
    // Header values cannot hold line breaks; a hostile host name must not add header lines.
    const auto headerValue = [](const QString& text) {
        QByteArray bytes = text.toUtf8();
        bytes.replace('\r', ' ').replace('\n', ' ');
        return bytes;
    };
    request.setRawHeader("X-Venkal-Installation-ID", headerValue(values.installationIdentifier));
    request.setRawHeader("X-Venkal-Local-Date", headerValue(values.localDate));
    request.setRawHeader("X-Venkal-Time-Zone", headerValue(values.timeZoneIdentifier));
    request.setRawHeader("X-Venkal-Device-Name", headerValue(values.deviceName));
    // The backend keys its platform handling on this exact value.
    request.setRawHeader("X-Venkal-Platform", "macos");
    if (values.appVersion)
        request.setRawHeader("X-Venkal-App-Version", headerValue(*values.appVersion));
}

void venkalApplyDeviceIdentityHeaders(QNetworkRequest& request, const QString& installationIdentifier)
{
    venkalApplyDeviceIdentityHeaders(request, DeviceIdentityHeaderValues::current(installationIdentifier));
}

} // namespace venkal
