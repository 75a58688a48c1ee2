#pragma once

#include "insertion/focus/focused_external_target.h"
#include "insertion/writeback/identity/protection_assessment.h"

namespace venkal {

// Whether a target may be written, as correction learning judges it: that subsystem fills
// this interface with its spreadsheet evidence and surface kinds. Until it does,
// `RoleProtectionAssessor` answers from what the target itself shows.
class ExpressionProtectionAssessor {
public:
    virtual ~ExpressionProtectionAssessor();
    virtual ProtectionAssessment expressionProtectionAssessment(const FocusedExternalTarget& target) = 0;
};

// The assessment without spreadsheet evidence or surface kinds: a frontmost paste receiver
// has no known protected signal; the system's authorization agents are protected; a secure
// text field is a password; the text-input roles are ordinary; anything else is unknown (and
// so never written).
class RoleProtectionAssessor final : public ExpressionProtectionAssessor {
public:
    ProtectionAssessment expressionProtectionAssessment(const FocusedExternalTarget& target) override;
};

} // namespace venkal
