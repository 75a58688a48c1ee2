#include "account/admission/runtime_admission_endpoint_url.h"

namespace venkal {

Result<QUrl, RuntimeAdmissionServiceError> runtimeAdmissionEndpointURL(
    const QUrl& functionURL, RuntimeAdmissionEndpointScope scope)
{
    if (!functionURL.isValid())
        return Unexpected { RuntimeAdmissionServiceError::invalidEndpoint() };

    // One trailing slash does not make an empty last component, as with the platform's path
    // components; the derived address carries none.
    QString path = functionURL.path(QUrl::FullyEncoded);
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString directory = slash < 0 ? QString() : path.left(slash + 1);
    const QString lastComponent = slash < 0 ? path : path.mid(slash + 1);

    const QString functionName = runtimeAdmissionFunctionName(scope);
    QString admissionName;
    if (lastComponent == functionName)
        admissionName = QStringLiteral("runtime_admission");
    else if (lastComponent == functionName + QStringLiteral("_test"))
        admissionName = QStringLiteral("runtime_admission_test");
    else
        return Unexpected { RuntimeAdmissionServiceError::invalidEndpoint() };

    QUrl endpoint = functionURL;
    endpoint.setPath(directory + admissionName, QUrl::TolerantMode);
    if (!endpoint.isValid())
        return Unexpected { RuntimeAdmissionServiceError::invalidEndpoint() };
    return endpoint;
}

} // namespace venkal
