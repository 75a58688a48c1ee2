#pragma once

namespace venkal {

// Why a result is offered for manual copy instead of being written into the target.
enum class ManualCopyReason {
    noAccessibilityPermission,
    copyOnlyPreferred,
    noFocusedEditableElement,
    secureInput,
    protectionUndetermined,
    deliveryTimedOut,
    deliveryTemporarilyUnavailable,
    inputTargetChanged,
    caretChanged,
    internalEditorChanged,
    insertionNotConfirmed,
    pasteboardWriteFailed,
    writeFailed,
    serviceUnavailableRawTranscript,
    canceledAfterLongWaitRawTranscript,
    transcriptionConflict,
    // Typed into a terminal, the text's line breaks would run its lines as commands.
    terminalLineBreak,
};

} // namespace venkal
