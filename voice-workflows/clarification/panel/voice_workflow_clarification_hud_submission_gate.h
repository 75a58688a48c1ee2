#pragma once

#include <QString>

#include <optional>

namespace venkal {

// Submit-once per question lifecycle: the first submission of a lifecycle passes, every later one
// of the same lifecycle is refused; a submission of another lifecycle passes and moves the gate
// to it. Value type.
struct VoiceWorkflowClarificationHUDSubmissionGate {
    std::optional<QString> lifecycleID;
    bool hasSubmitted = false;

    bool accept(const QString& lifecycle);
    // A refused answer comes back under the same lifecycle: the gate opens again for it, so the
    // corrected answer can be sent. Nothing changes for another lifecycle.
    void reopen(const QString& lifecycle);
};

} // namespace venkal
