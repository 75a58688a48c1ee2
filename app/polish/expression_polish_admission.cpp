#include "app/polish/expression_polish_admission.h"

#include "account/backend/services/firebase_agent_prompt_configuration.h"

namespace venkal {

bool expression_polish_admission::supportsInlineAdmission(const FirebaseAgentPromptConfiguration& promptConfiguration,
    FirebaseExpressionPolishResultUsage resultUsage, FirebaseExpressionPolishOutputPolicy outputPolicy)
{
    return !promptConfiguration.isCustom() && resultUsage == FirebaseExpressionPolishResultUsage::userVisible
        && outputPolicy == FirebaseExpressionPolishOutputPolicy::preserveSource;
}

} // namespace venkal
