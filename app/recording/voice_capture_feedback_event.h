#pragma once

#include "app/delivery/manual_copy_reason.h"
#include "app/recording/voice_capture_operation.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace venkal {

// The outcome of one voice capture, as the onboarding practice steps watch it.
struct VoiceCaptureFeedbackEvent {
    struct ManualCopy {
        ManualCopyReason reason = ManualCopyReason::writeFailed;
        bool clipboardReady = false;
        bool writeIssued = false;
        bool operator==(const ManualCopy&) const = default;
    };
    struct Failed {
        QString message;
        bool silentAudio = false;
        bool operator==(const Failed&) const = default;
    };
    struct Delivered {
        bool operator==(const Delivered&) const = default;
    };
    struct WriteUnverified {
        bool operator==(const WriteUnverified&) const = default;
    };
    // The take was cancelled (at its start, while recording or while processing): nothing
    // comes of it. Its operation is not known at every cancel: a reader goes by the take it
    // follows, not by `operation`.
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    using Kind = std::variant<ManualCopy, Failed, Delivered, WriteUnverified, Cancelled>;

    // Fresh for every event, so that two equal outcomes in a row are told apart.
    QUuid token;
    VoiceCaptureOperation operation = VoiceCaptureOperation::voiceWorkflow();
    std::optional<QString> text;
    Kind kind = Delivered {};

    bool operator==(const VoiceCaptureFeedbackEvent&) const = default;
};

} // namespace venkal
