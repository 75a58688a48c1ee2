#include "account/admission/values/task_authority_credential.h"

#include <QDebug>

#include <algorithm>

namespace venkal {
namespace {

// Renewal falls due this long before the security expiry.
constexpr double kAuthorityRenewalMarginSeconds = 45;

double authorityCredentialSecondsBetween(const QDateTime& from, const QDateTime& to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

bool TaskAuthorityCredential::isValid(
    const RuntimeAdmissionSessionBinding& expectedBinding, const QString& expectedBearerHash, const QDateTime& now) const
{
    return binding == expectedBinding && bearerHash == expectedBearerHash && securityExpiresAt > now;
}

double TaskAuthorityCredential::renewalDelay(const QDateTime& now) const
{
    const double lifetime = authorityCredentialSecondsBetween(issuedAt, securityExpiresAt);
    QDateTime target = securityExpiresAt;
    if (lifetime > kAuthorityRenewalMarginSeconds && refreshAfterSeconds != 0) {
        const QDateTime refresh = issuedAt.addMSecs(qint64(refreshAfterSeconds * 1000.0));
        const QDateTime margin = securityExpiresAt.addMSecs(qint64(-kAuthorityRenewalMarginSeconds * 1000.0));
        target = std::min(refresh, margin);
    }
    return std::max(0.0, authorityCredentialSecondsBetween(now, target));
}

QString redactedDescription(const TaskAuthorityCredential&)
{
    return QStringLiteral("TaskAuthorityCredential(<redacted>)");
}

QDebug operator<<(QDebug debug, const TaskAuthorityCredential& credential)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << redactedDescription(credential);
    return debug;
}

} // namespace venkal
