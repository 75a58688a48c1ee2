#pragma once

#include "app/assistants/agents/expression_agent_mode.h"
#include "app/localization/interface_language.h"

#include <QString>

namespace venkal::smart_actions_texts {

// The opening.
QString benchmarkRecordingRefusal(InterfaceLanguage language, const QString& agentName);
QString recordingRefusal(InterfaceLanguage language, const QString& agentName);
QString recordingInProgressTitle(InterfaceLanguage language);
QString recordingInProgressDetail(InterfaceLanguage language, const QString& agentName);
QString readingSelectedText(InterfaceLanguage language);
QString keepSelectionHint(InterfaceLanguage language);
QString typeOrImportStatus(InterfaceLanguage language);
QString typeContentPlaceholder(InterfaceLanguage language);
QString noAssistiveTechnologiesHint(InterfaceLanguage language);
QString pendingReviewRefusal(InterfaceLanguage language);
QString busyRefusal(InterfaceLanguage language);
QString noSelectionFound(InterfaceLanguage language);
QString textCaptured(InterfaceLanguage language);

// The panel and the submission.
QString noActionAvailable(InterfaceLanguage language);
QString typeOrSelectPlaceholder(InterfaceLanguage language);
QString previousTaskRunning(InterfaceLanguage language);
QString readingPleaseWait(InterfaceLanguage language);
QString typeSomeTextFirst(InterfaceLanguage language);
QString addTextHint(InterfaceLanguage language);
QString lengthLimit(InterfaceLanguage language, int limit);
QString customActionLimit(InterfaceLanguage language);
QString processingStatus(InterfaceLanguage language, ExpressionAgentMode mode, const QString& agentName);

// The run and its card.
QString running(InterfaceLanguage language, const QString& actionTitle, const QString& agentName);
QString readyToCopy(InterfaceLanguage language, const QString& agentName);
QString resultCopied(InterfaceLanguage language, const QString& agentName);
QString runFailed(InterfaceLanguage language, const QString& agentName, const QString& message);
QString runFailedTitle(InterfaceLanguage language, const QString& agentName);
QString copyFailed(InterfaceLanguage language);

// The spoken instruction.
QString missingVoiceContent(InterfaceLanguage language);
QString voiceInstructionLimit(InterfaceLanguage language);
QString preparingMicrophone(InterfaceLanguage language);

// Files.
QString pickerTitle(InterfaceLanguage language);
QString pickerPrompt(InterfaceLanguage language);
QString pickerMessage(InterfaceLanguage language);
QString importFileLabel(InterfaceLanguage language);
QString fileContentPrepared(InterfaceLanguage language);
QString partialPDFText(InterfaceLanguage language);
QString lowOCRConfidence(InterfaceLanguage language);
QString fileTooLarge(InterfaceLanguage language);
QString imageTooLarge(InterfaceLanguage language);
QString unsupportedFileType(InterfaceLanguage language);
QString binaryTextFile(InterfaceLanguage language);
QString emptyContent(InterfaceLanguage language);
QString fileParsingFailed(InterfaceLanguage language);
QString uploadTitle(InterfaceLanguage language);
// The detail of the upload panel; an empty name gives the text without one.
QString uploadDetail(InterfaceLanguage language, const QString& fileName);

} // namespace venkal::smart_actions_texts
