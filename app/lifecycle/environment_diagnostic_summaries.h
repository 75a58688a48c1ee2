#pragma once

#include <QString>

#include <optional>

namespace venkal {

class AppState;
enum class InterfaceLanguage;

// One line each, for a tester: which backend the application talks to and who is signed in
// ("Backend: Live backend · UID: not signed in"), and under which namespace the local data
// lives ("Local data: LIVE · Scope: assigned after sign-in"). Computed afresh on every call.
QString backendEnvironmentDiagnosticSummary(bool internalTestMode, const std::optional<QString>& uid, InterfaceLanguage language);
QString localDataEnvironmentDiagnosticSummary(
    bool internalTestMode, const std::optional<QString>& dataNamespace, InterfaceLanguage language);

// The same for the hub's current account, namespace, language and test mode.
QString backendEnvironmentDiagnosticSummary(const AppState& hub);
QString localDataEnvironmentDiagnosticSummary(const AppState& hub);

} // namespace venkal
