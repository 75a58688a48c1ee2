#pragma once

#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The authority one running execution carries from its start: the plan, the account and
// environment it was started under, and the generation the starting flow holds as active.
struct VoiceCommandPreviewExecutionAuthority {
    VoiceCommandConfirmedPlan plan;
    QString accountScope;
    QString environment;
    QUuid generation;
    // The policy scope the plan must carry; a cast sets "content_cast_preview_v1".
    std::optional<QString> expectedPolicyScope;

    // Whether the run is still the active one for the same account and environment: an absent
    // generation or account never matches. The plan and its policy scope take no part.
    bool isCurrent(const std::optional<QUuid>& activeGeneration, const std::optional<QString>& currentAccountScope,
        const QString& currentEnvironment) const;
    // The plan's policy scope is the expected one (both absent counting as equal).
    bool hasExpectedPolicyScope() const { return plan.policyScope == expectedPolicyScope; }
};

} // namespace venkal
