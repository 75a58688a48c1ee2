#include "account/admission/client/runtime_admission_endpoint_url.h"

#include "account/admission/client/admission_backend_hosts.h"

#include <QStringList>

namespace venkal {
namespace {

const QStringList& admittedFunctionNames()
{
    static const QStringList names {
        QStringLiteral("smart_translate"),
        QStringLiteral("smart_reply"),
        QStringLiteral("pro_assistant_query_service"),
        QStringLiteral("voice_workflow_plan"),
        QStringLiteral("expression_polish_audio_v2"),
        QStringLiteral("cross_language_audio_v2"),
    };
    return names;
}

// The path's non-empty pieces, still percent-encoded.
QStringList admissionPathPieces(const QUrl& url)
{
    return url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString admissionPathOf(const QStringList& pieces)
{
    return QLatin1Char('/') + pieces.join(QLatin1Char('/'));
}

} // namespace

bool isAdmissionTransportScheme(const QUrl& url)
{
    return url.scheme() == QLatin1String("https") || loopback_backends::isAllowedLoopback(url);
}

Result<QUrl, RuntimeAdmissionServiceError> runtimeAdmissionEndpointURL(
    const QUrl& functionURL, RuntimeAdmissionEndpointScope scope)
{
    if (!functionURL.isValid() || !isAdmissionTransportScheme(functionURL))
        return Unexpected { RuntimeAdmissionServiceError::invalidEndpoint() };
    QStringList pieces = admissionPathPieces(functionURL);
    if (pieces.isEmpty())
        return Unexpected { RuntimeAdmissionServiceError::invalidEndpoint() };

    const QString functionName = runtimeAdmissionFunctionName(scope);
    if (pieces.last() == functionName)
        pieces.last() = QStringLiteral("runtime_admission");
    else if (pieces.last() == functionName + QStringLiteral("_test"))
        pieces.last() = QStringLiteral("runtime_admission_test");
    else
        return Unexpected { RuntimeAdmissionServiceError::invalidEndpoint() };

    QUrl endpoint = functionURL;
    endpoint.setPath(admissionPathOf(pieces), QUrl::TolerantMode);
    if (!endpoint.isValid())
        return Unexpected { RuntimeAdmissionServiceError::invalidEndpoint() };
    return endpoint;
}

Result<QUrl, RuntimeAdmissionServiceError> agentRuntimeAdmissionEndpointURL(const QUrl& requestURL)
{
    if (!requestURL.isValid() || !isAdmissionTransportScheme(requestURL))
        return Unexpected { RuntimeAdmissionServiceError::invalidEndpoint() };
    QStringList pieces = admissionPathPieces(requestURL);
    if (pieces.isEmpty())
        return Unexpected { RuntimeAdmissionServiceError::invalidEndpoint() };
    QString name = pieces.last();
    bool testMode = false;
    if (name.endsWith(QLatin1String("_test"))) {
        name.chop(5);
        testMode = true;
    }
    if (!admittedFunctionNames().contains(name))
        return Unexpected { RuntimeAdmissionServiceError::invalidEndpoint() };
    pieces.last() = testMode ? QStringLiteral("runtime_admission_test") : QStringLiteral("runtime_admission");

    QUrl endpoint = requestURL;
    endpoint.setPath(admissionPathOf(pieces), QUrl::TolerantMode);
    endpoint = endpoint.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!endpoint.isValid())
        return Unexpected { RuntimeAdmissionServiceError::invalidEndpoint() };
    return endpoint;
}

} // namespace venkal
