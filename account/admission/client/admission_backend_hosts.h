#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace venkal {

// The hosts of the production and the test backend origin, as the origins write them (not
// lower-cased): the only hosts whose admission endpoints serve task authorities. The
// application makes them from its backend origins.
struct AdmissionBackendHosts {
    QString production;
    QString test;

    bool operator==(const AdmissionBackendHosts&) const = default;

    // The host part of two origins such as "https://api.example.com"; an origin without a
    // host gives an empty host, which matches nothing.
    static AdmissionBackendHosts fromOrigins(const QString& productionOrigin, const QString& testOrigin);
};

// Loopback backends. Admission credentials travel over https only; plain http is accepted for
// an origin on 127.0.0.1 or ::1 alone, and only while the program runs in internal test mode
// (the application installs the check) or a test fixture allows it. That is how a person or
// an end-to-end test runs the real program against the fake backend.
namespace loopback_backends {
// The application's internal test mode, asked at each use; unset counts as off.
void setInternalTestModeCheck(std::function<bool()> check);
// The test hook: allows loopback backends whatever the mode. Reset by the test main.
void setLoopbackBackendsAllowedForTesting(bool allowed);
bool allowed();
// An "http" URL whose host is 127.0.0.1 or ::1, while loopback backends are allowed.
bool isAllowedLoopback(const QUrl& url);
} // namespace loopback_backends

// Whether an admission endpoint serves task authorities: "https", port absent or 443, no user
// or password, and the production host with the path "/runtime_admission" or the test host
// with "/runtime_admission_test" (percent-decoded, one trailing slash ignored). Compared as
// written: a host in capitals is refused, so the text form is read here, not a parsed URL,
// which would lower-case it. An allowed loopback backend named as one of the hosts also
// qualifies, over http and on any port.
bool taskAuthoritySupports(const QString& admissionEndpoint, const AdmissionBackendHosts& hosts);
bool taskAuthoritySupports(const QUrl& admissionEndpoint, const AdmissionBackendHosts& hosts);

// The SHA-256 of "Bearer " and the ID token (unchanged), as 64 lowercase hex digits.
QString taskAuthorityBearerHash(const QString& idToken);

} // namespace venkal
