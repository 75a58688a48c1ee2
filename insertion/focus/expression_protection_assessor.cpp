#include "insertion/focus/expression_protection_assessor.h"

namespace venkal {

ExpressionProtectionAssessor::~ExpressionProtectionAssessor() = default;

ProtectionAssessment RoleProtectionAssessor::expressionProtectionAssessment(const FocusedExternalTarget& target)
{
    if (target.targetMode == ExternalTargetMode::currentFrontmostPasteReceiver)
        return ProtectionAssessment::noKnownProtectedSignal;
    const ExternalFocusSnapshot& snapshot = target.snapshot;
    // A spreadsheet cell needs the cell evidence this form does not have.
    if (snapshot.role == QStringLiteral("AXCell"))
        return ProtectionAssessment::unknown;
    static const QStringList agents { QStringLiteral("com.apple.SecurityAgent"),
        QStringLiteral("com.apple.LocalAuthentication.UIAgent"), QStringLiteral("com.apple.CoreServicesUIAgent") };
    const std::optional<QString> bundle = target.appBundleIdentifier ? target.appBundleIdentifier : snapshot.appBundleIdentifier;
    if (bundle && agents.contains(*bundle))
        return ProtectionAssessment::systemAuthorization;
    if (snapshot.role == QStringLiteral("AXSecureTextField") || snapshot.subrole == QStringLiteral("AXSecureTextField"))
        return ProtectionAssessment::password;
    if (isStrongTextInputRole(snapshot.role))
        return ProtectionAssessment::ordinary;
    return ProtectionAssessment::unknown;
}

} // namespace venkal
