#pragma once

#include "app/settings/dictation_mode.h"
#include "app/home/home_workflow_activity_projection_scope.h"
#include "app/recording/interaction_anchor_snapshot.h"
#include "app/recording/voice_capture_operation.h"
#include "app/recording/voice_instruction_content.h"
#include "app/delivery/voice_delivery_context.h"
#include "app/delivery/voice_writeback_delivery_route.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

// Records of the audio layer that a session carries without looking inside.
struct AudioInputDeviceSelection;
struct AudioInputDeviceSwitchResult;

// How a recording was started.
enum class VoiceCaptureInvocation {
    baseModifierDoubleTapMessagePolish, // the double tap of the base modifier, for the built-in polish
    other,
};

// One voice recording, from the start request until its result is delivered. A plain
// value: every stage of the dictation gets its own copy.
struct RecordingSession {
    QUuid id;
    // With `id`, names one delivery attempt. Recordings off the result-time route take no
    // generation from the hub and carry 0.
    quint64 writebackGeneration = 0;
    VoiceWritebackDeliveryRoute deliveryRoute = VoiceWritebackDeliveryRoute::manualCopyOnly;
    VoiceCaptureOperation operation = VoiceCaptureOperation::voiceWorkflow();
    VoiceCaptureInvocation invocation = VoiceCaptureInvocation::other;
    QDateTime requestedAt;
    QDateTime startedAt;
    double requestedUptime = 0; // seconds
    double startedUptime = 0; // seconds, read when the record is built
    std::optional<double> hotkeyIngressUptime;
    std::optional<QDateTime> recordingHUDShownAt;
    std::optional<QUuid> agentID;
    std::optional<InteractionAnchorSnapshot> interactionAnchor;
    VoiceDeliveryContext deliveryContext = VoiceDeliveryContext::ManualCopyOnly {};
    std::shared_ptr<const AudioInputDeviceSelection> audioInputSelection;
    std::shared_ptr<const AudioInputDeviceSwitchResult> audioInputSwitch;
    HomeWorkflowActivityProjectionScope homeWorkflowActivityScope;
    std::optional<QString> analyticsEntrySource;
    std::optional<QString> analyticsSurface;
    std::optional<DictationMode> dictationMode;
    // Set once the pipeline takes the recording as the panel's spoken instruction.
    std::optional<VoiceInstructionContent> voiceInstruction;

    // The surface and entry source for home analytics: only recordings started from the
    // home dashboard (exact match) carry them.
    std::optional<QString> homeAnalyticsSurface() const;
    std::optional<QString> homeAnalyticsEntrySource() const;
    // The same for a recording about to start from that surface and entry source.
    static std::optional<QString> homeAnalyticsSurface(const std::optional<QString>& surface);
    static std::optional<QString> homeAnalyticsEntrySource(
        const std::optional<QString>& surface, const std::optional<QString>& entrySource);
};

// The two permissions the recording road needs.
struct PermissionSnapshot {
    bool microphone = false;
    bool accessibility = false;

    bool operator==(const PermissionSnapshot&) const = default;
};

} // namespace venkal
