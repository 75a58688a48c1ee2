#pragma once

#include "app/localization/interface_language.h"
#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <QString>

namespace venkal {

// The fixed wording of the two panels of a stopped workflow: the offer to retry a partly written
// plan, and the recovery of a stopped run (its title by kind and its input's placeholders).
namespace voice_workflow_recovery_panel_texts {

QString planRetryTitle(InterfaceLanguage language);
// "2 action(s) completed. Retry runs only the 1 action(s) not yet successful."
QString planRetryDetail(int completed, int remaining, InterfaceLanguage language);
QString planRetryCloseAction(InterfaceLanguage language);
QString planRetryUnfinishedAction(InterfaceLanguage language);

// The recovery panel's title; an unknown outcome takes the unknown-outcome question's title.
QString recoveryTitle(VoiceWorkflowExecutionRecoveryKind kind, InterfaceLanguage language);
QString missingDetailPlaceholder(InterfaceLanguage language);
QString completeInstructionPlaceholder(InterfaceLanguage language);

} // namespace voice_workflow_recovery_panel_texts

} // namespace venkal
