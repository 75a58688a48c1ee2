#pragma once

#include "platform/system/tasks/result.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace venkal {

class FirebaseBuiltinAgentServiceError;
class FirebaseAuthenticatedServiceError;
class InfoDictionary;
enum class FirebaseBuiltinAgentServiceKind;
enum class FirebaseAuthenticatedServiceKind;

// The normaliser of every optional text that crosses the backend boundary: white space and
// line breaks (Unicode separators included) trimmed at both ends; nothing left means absent.
std::optional<QString> firebaseTrimmedNonEmpty(const std::optional<QString>& text);

// The application version sent to the backend: the short version string, else the build
// version, each trimmed; absent when neither is a non-blank text.
std::optional<QString> venkalBackendRequestVersion();
std::optional<QString> venkalBackendRequestVersion(const InfoDictionary& info);

// The request URL of a backend function: the trimmed URL string with the application version
// as the query item "version" (the first item named exactly "version" gets the value, else the
// item is appended last; other items keep their order and encoding). Absent for a blank or
// unparseable string. Without a version the URL is returned as parsed.
std::optional<QUrl> venkalVersionedBackendURL(const QString& urlString);
std::optional<QUrl> venkalVersionedBackendURL(const QString& urlString, const std::optional<QString>& version);

// Front ends of the two kinds of backend call: a blank string is `missingURL`, one that does
// not parse `invalidURL`, of the caller's service kind.
Result<QUrl, FirebaseBuiltinAgentServiceError> firebaseResolvedURL(
    const QString& urlString, FirebaseBuiltinAgentServiceKind kind);
Result<QUrl, FirebaseAuthenticatedServiceError> firebaseResolvedAuthenticatedURL(
    const QString& urlString, FirebaseAuthenticatedServiceKind kind);

} // namespace venkal
