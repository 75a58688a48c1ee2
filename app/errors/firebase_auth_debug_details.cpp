#include "app/errors/firebase_auth_debug_details.h"

#include "app/errors/error_center_redaction.h"
#include "app/errors/formatted_app_error_log_entry.h"

#include <QStringList>

#include <algorithm>

namespace venkal {
namespace {

// A text in double quotes with the escapes of a debug description.
QString quoted(const QString& text)
{
    QString result = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            result += QStringLiteral("\\\\");
            break;
        case u'"':
            result += QStringLiteral("\\\"");
            break;
        case u'\n':
            result += QStringLiteral("\\n");
            break;
        case u'\r':
            result += QStringLiteral("\\r");
            break;
        case u'\t':
            result += QStringLiteral("\\t");
            break;
        default:
            result += c;
        }
    }
    return result + QLatin1Char('"');
}

QString availabilityText(const FirebaseAuthAvailability& availability)
{
    switch (availability.kind) {
    case FirebaseAuthAvailability::Kind::configured:
        return QStringLiteral("configured");
    case FirebaseAuthAvailability::Kind::missingConfiguration:
        return QStringLiteral("missingConfiguration");
    case FirebaseAuthAvailability::Kind::invalidConfiguration:
        return QStringLiteral("invalidConfiguration(") + quoted(availability.reason) + QLatin1Char(')');
    }
    return {};
}

QStringList stageLines(const FirebaseAuthServiceError& error)
{
    using Kind = FirebaseAuthServiceError::Kind;
    const auto stageWithDetail = [&](const char* stage) {
        return QStringList { QStringLiteral("stage: ") + QLatin1String(stage), QStringLiteral("detail:"),
            error.detail() };
    };
    const auto stage = [](const char* name) { return QStringList { QStringLiteral("stage: ") + QLatin1String(name) }; };
    switch (error.kind()) {
    case Kind::unavailable:
        return { QStringLiteral("stage: unavailable"),
            QStringLiteral("availability: ") + availabilityText(error.availability()) };
    case Kind::anonymousSignInFailed:
        return stageWithDetail("anonymous_sign_in");
    case Kind::googleSignInFailed:
        return stageWithDetail("google_sign_in");
    case Kind::appleSignInFailed:
        return stageWithDetail("apple_sign_in");
    case Kind::firebaseCredentialExchangeFailed:
        return stageWithDetail("firebase_credential_exchange");
    case Kind::signOutFailed:
        return { QStringLiteral("stage: sign_out"), QStringLiteral("detail: ") + error.detail() };
    case Kind::missingPresentingWindow:
        return stage("missing_presenting_window");
    case Kind::missingClientID:
        return stage("missing_client_id");
    case Kind::canceled:
        return stage("canceled");
    case Kind::missingGoogleUser:
        return stage("missing_google_user");
    case Kind::missingGoogleToken:
        return stage("missing_google_token");
    case Kind::missingAppleToken:
        return stage("missing_apple_token");
    case Kind::invalidAppleToken:
        return stage("invalid_apple_token");
    case Kind::notSignedIn:
        return stage("not_signed_in");
    }
    return {};
}

} // namespace

QString firebaseAuthDebugDetails(
    const IdentityOperationError& error, const QString& localizedMessage, const QDateTime& now)
{
    QStringList lines {
        QStringLiteral("time: ") + errorLogTimestampText(now),
        QStringLiteral("localized_message: ") + localizedMessage,
        QStringLiteral("error_type: ") + error.typeName(),
        QStringLiteral("ns_domain: ") + error.domain(),
        QStringLiteral("ns_code: ") + QString::number(error.code()),
        QStringLiteral("ns_description: ") + error.localizedDescription(),
    };
    if (const std::optional<FirebaseAuthServiceError>& service = error.serviceError())
        lines += stageLines(*service);

    QStringList userInfo;
    const QVariantMap& info = error.userInfo();
    for (auto it = info.cbegin(); it != info.cend(); ++it)
        userInfo.append(it.key() + QStringLiteral(": ") + it.value().toString());
    if (!userInfo.isEmpty()) {
        std::sort(userInfo.begin(), userInfo.end());
        lines.append(QStringLiteral("userInfo:"));
        lines += userInfo;
    }
    // The error's own texts were made safe when it was made; the message, the domain and the
    // user-info keys come from elsewhere, and one pass over the whole text covers them all.
    return redactedDiagnosticText(lines.join(QLatin1Char('\n')));
}

AppErrorDetails appErrorDetails(
    const IdentityOperationError& error, const QString& localizedMessage, const QDateTime& now)
{
    AppErrorDetails details;
    details.errorType = error.typeName();
    details.nsDomain = error.domain();
    details.nsCode = error.code();
    if (error.serviceError())
        details.serverDetail = firebaseAuthDebugDetails(error, localizedMessage, now);
    return details;
}

} // namespace venkal
