#pragma once

#include "account/backend/firebase_agent_prompt_configuration.h"
#include "app/polish/firebase_expression_polish_output_policy.h"
#include "app/polish/firebase_expression_polish_result_usage.h"

namespace venkal {

// The dictation polish client of the v2 backend function. Only its admission rule exists so
// far; the dictation route builds the requests.
struct FirebaseExpressionPolishV2Service {
    // Whether a request carries its admission session inline, with no per-recording permit:
    // only a plain request (no custom prompt, not even an empty one; the default result usage;
    // the source language kept) is admitted that way.
    static bool supportsInlineAdmission(const FirebaseAgentPromptConfiguration& promptConfiguration,
        FirebaseExpressionPolishResultUsage resultUsage, FirebaseExpressionPolishOutputPolicy outputPolicy);
};

} // namespace venkal
