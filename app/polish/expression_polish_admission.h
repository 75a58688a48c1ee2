#pragma once

#include "app/polish/vocabulary/firebase_expression_polish_output_policy.h"
#include "app/polish/vocabulary/firebase_expression_polish_result_usage.h"

namespace venkal {

class FirebaseAgentPromptConfiguration;

// How the AI dictation's backend function admits a request. The polish client and the hub's
// admission preparation at a recording's start both ask.
namespace expression_polish_admission {

// Whether a request carries its admission session inline, with no per-recording permit:
// only a plain request (no custom prompt, not even an empty one; a user-visible result;
// the source language kept) is admitted that way.
bool supportsInlineAdmission(const FirebaseAgentPromptConfiguration& promptConfiguration,
    FirebaseExpressionPolishResultUsage resultUsage, FirebaseExpressionPolishOutputPolicy outputPolicy);

} // namespace expression_polish_admission

} // namespace venkal
