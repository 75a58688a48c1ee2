#pragma once

#include <QString>

namespace venkal {

enum class InterfaceLanguage;
class IdentityOperationError;

// The user-visible texts of a recording's start, phases, watchdogs and cancellation. Texts
// written out for all eight languages are taken as they stand; the others are a Chinese and
// English pair whose remaining languages come from the localization catalog.
namespace recording_texts {

QString finishingAudioStatus(InterfaceLanguage language);
QString finishingAudioToast(InterfaceLanguage language);
QString waitForCurrentOperation(InterfaceLanguage language);
// The busy toast.
QString waitForCurrentTask(InterfaceLanguage language);
QString failedToStartRecording(InterfaceLanguage language, const QString& message);

// The recording state's status message and HUD title of an ordinary or a voice-workflow
// recording.
QString recordingStatusMessage(InterfaceLanguage language, bool voiceWorkflow);
QString recordingHUDTitle(InterfaceLanguage language, bool voiceWorkflow);

QString timeLimitWarning(InterfaceLanguage language);
// The recording HUD's countdown to the time limit, from the warning on.
QString timeLimitSecondsLeft(InterfaceLanguage language, int seconds);
QString timeLimitReached(InterfaceLanguage language);
QString noSpeechWarningTitle(InterfaceLanguage language);
QString noSpeechWarningDetail(InterfaceLanguage language);
QString keepRecording(InterfaceLanguage language);
QString noSpeechStopped(InterfaceLanguage language);
QString noSpeechTitle(InterfaceLanguage language);

// Said as a recording starts whose sign-in failed: the dictation cannot be sent now, because
// the service cannot be reached or because no account is signed in.
QString recordingCannotBeProcessed(InterfaceLanguage language, bool noAccount);
// Whether a sign-in failure means that no account can be had here (no sign-in configuration,
// nobody signed in), rather than the network or the service out of reach.
bool isNoAccountFailure(const IdentityOperationError& error);
// The recording ended by itself and what it holds is processed; `errorNumber` is why it
// ended, as errno (ENOSPC: the disk it was written to is full), 0 for the microphone.
QString recordingInterruptedKept(InterfaceLanguage language, int errorNumber = 0);
QString recordingInterrupted(InterfaceLanguage language);
// Why a recording could not start when the disk its file goes to is full.
QString recordingStartDiskFull(InterfaceLanguage language);
// The status when a built-in assistant is missing and cannot be restored; `kind` is the
// built-in kind (0 dictation, 1 voice translation, 3 smart actions).
QString builtInAgentUnavailable(InterfaceLanguage language, int kind);
QString needsReAddTitle(InterfaceLanguage language);
QString needsReAddDetail(InterfaceLanguage language);

QString inputCanceled(InterfaceLanguage language);
QString inputCanceledDetail(InterfaceLanguage language);
QString requestSentConfirming(InterfaceLanguage language);
QString requestSentToast(InterfaceLanguage language, const QString& destination);

} // namespace recording_texts

} // namespace venkal
