#include "onboarding/practice/expression_onboarding_text_editor_model.h"

namespace venkal {

std::optional<QUuid> ExpressionOnboardingTextEditorModel::focusSequenceFor(const Inputs& inputs)
{
    if (!inputs.isEditable || !inputs.focusTrigger || inputs.focusTrigger == m_lastFocusTrigger)
        return std::nullopt;
    m_lastFocusTrigger = inputs.focusTrigger;
    m_pendingFocusTrigger = QUuid::createUuid();
    return m_pendingFocusTrigger;
}

} // namespace venkal
