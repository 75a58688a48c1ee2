#include "app/polish/firebase_expression_polish_v2_service.h"

namespace venkal {

bool FirebaseExpressionPolishV2Service::supportsInlineAdmission(
    const FirebaseAgentPromptConfiguration& promptConfiguration, FirebaseExpressionPolishResultUsage resultUsage,
    FirebaseExpressionPolishOutputPolicy outputPolicy)
{
    return !promptConfiguration.isCustom() && resultUsage == FirebaseExpressionPolishResultUsage {}
    && outputPolicy == FirebaseExpressionPolishOutputPolicy::preserveSource;
}

} // namespace venkal
