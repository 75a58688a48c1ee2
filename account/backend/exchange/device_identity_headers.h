#pragma once

#include <QDateTime>
#include <QNetworkRequest>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace venkal {

// The values of the device identity headers of one request.
struct DeviceIdentityHeaderValues {
    QString installationIdentifier;
    QString localDate; // "%04d-%02d-%02d" in the zone below
    QString timeZoneIdentifier;
    QString deviceName;
    std::optional<QString> appVersion;

    // Today's values: the system time zone as it is now, the host's names, the app version.
    static DeviceIdentityHeaderValues current(const QString& installationIdentifier);
};

// Sets the six device identity headers (replacing values already present under those names):
// installation, local date, time zone, device name, platform and, when known, app version.
// The installation identifier is the installation identity store's answer, asked fresh by the
// caller for every request.
void venkalApplyDeviceIdentityHeaders(QNetworkRequest& request, const QString& installationIdentifier);
void venkalApplyDeviceIdentityHeaders(QNetworkRequest& request, const DeviceIdentityHeaderValues& values);

// The year, month and day of `date` in `zone`, as "%04d-%02d-%02d"; an invalid date gives
// year 0, month 1, day 1.
QString venkalLocalDateString(const QDateTime& date, const QTimeZone& zone);

// The device name sent to the backend, never empty: the user-visible computer name, else the
// network host name, else "Mac".
QString venkalDeviceDisplayName();
QString venkalDeviceDisplayName(const std::optional<QString>& computerName, const QString& hostName);

} // namespace venkal
