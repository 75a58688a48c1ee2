#pragma once

#include "app/localization/interface_language.h"

#include <QString>

#include <optional>

namespace venkal {

// What a failed planning or resolution request means to the user, from the backend's code
// (first) and the HTTP status. The raw value is the wire and analytics name.
enum class VoiceWorkflowOperationalFailureKind {
    authenticationRequired,
    accessDenied,
    rateLimited,
    planSafetyRejected,
    planningUnavailable,
    unavailable,
};

template <> struct RawValueTable<VoiceWorkflowOperationalFailureKind> {
    static constexpr std::array<const char*, 6> names { "authentication_required", "access_denied", "rate_limited",
        "voice_workflow_plan_safety_rejected", "voice_workflow_planning_unavailable", "voice_workflow_unavailable" };
};

namespace voice_workflow_failure {

// Trimmed of white space and line breaks, lower-cased: every code comparison uses this.
QString normalizedCode(const QString& code);
VoiceWorkflowOperationalFailureKind classify(const QString& code, int statusCode);
// The service no longer serves this version of Venkal (426, or a code that says so): only an
// update helps, never another try.
bool asksForUpdate(const QString& code, int statusCode);
// What the person can do about a refused request, for every request to the service (a voice
// command's planning, a dictation): update Venkal, sign in again, check the access, wait; none
// where trying again is it.
std::optional<QString> actionTitle(const QString& code, int statusCode, InterfaceLanguage language);
// The eight languages are carried here, not looked up in the catalog.
QString message(VoiceWorkflowOperationalFailureKind kind, InterfaceLanguage language);

} // namespace voice_workflow_failure

} // namespace venkal
