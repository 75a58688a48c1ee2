#pragma once

#include "app/localization/interface_language.h"
#include "voice-workflows/runs/voice_workflow_outcome_projection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace venkal {

struct VoiceWorkflowPlanStep;

// The texts a workflow run shows while it runs, stops and ends. Pair texts take the six other
// languages from the localization catalog; the others carry all eight.
namespace voice_workflow_execution_texts {

QString unknownEndingTitle(InterfaceLanguage language);
QString unknownEndingDetail(InterfaceLanguage language);
// "Done", "Some outcomes completed", "Vozudi Ridi canceled", "Outcomes were not written".
QString closedRunTitle(VoiceWorkflowAggregateOutcomeStatus aggregate, InterfaceLanguage language);
QString nothingCreatedYet(InterfaceLanguage language);
// The summary of the plan's outcomes under a closed run's title: the header with the completed
// count and a line per outcome.
QString outcomeSummary(const QList<VoiceWorkflowPlanStep>& steps, const VoiceWorkflowLedgerStatuses& statuses,
    const QStringList& removedOutcomeIDs, InterfaceLanguage language);

// The effect loop's own recoveries.
QString planChanged(InterfaceLanguage language);
QString invalidOption(InterfaceLanguage language);
QString stepContent(InterfaceLanguage language);
QString invalidDestinationRequest(InterfaceLanguage language);
QString noDestination(InterfaceLanguage language);
QString destinationAgain(InterfaceLanguage language);
QString describeAgain(InterfaceLanguage language);
QString confirmAgain(InterfaceLanguage language);
QString executionStateChanged(InterfaceLanguage language);
QString stepStillProcessing(InterfaceLanguage language);

// The revision's refusals.
QString enterMissingDetail(InterfaceLanguage language);
QString enterCompleteContent(InterfaceLanguage language);
QString taskStillProcessing(InterfaceLanguage language);

// The recovery panel's actions.
QString finishAction(InterfaceLanguage language);
QString retryAction(InterfaceLanguage language);
QString continueRemainingAction(InterfaceLanguage language);
QString continueAnswerAction(InterfaceLanguage language);
QString newInstructionSubmitAction(InterfaceLanguage language);
QString newInstructionAction(InterfaceLanguage language);
QString stopRemainingAction(InterfaceLanguage language);
QString continueUnrelatedAction(InterfaceLanguage language);

} // namespace voice_workflow_execution_texts

} // namespace venkal
