#pragma once

#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <optional>

namespace venkal {

class VoiceCommandPreviewStore;
struct VoiceCommandPreviewPlan;

// The preview footer's primary button: what it says and when it can be pressed, from the
// store's state. Pure functions of the store (and of what the view holds open).
namespace VoiceCommandPreviewFooter {

// One Mail draft that can be created says "Create draft"; anything else counts its items.
VoiceCommandPreviewCopy::Key creationLabelKey(const VoiceCommandPreviewPlan& plan);
struct Label {
    VoiceCommandPreviewCopy::Key key;
    // The ready count, for the creation label only.
    std::optional<qint64> count;
    bool operator==(const Label&) const = default;
};
// The first of: the confirmation's stage, a request correction, its retry, a requalification,
// its retry, a draft save, its retry, a resume, a check again; else the creation label.
Label label(const VoiceCommandPreviewStore& store, const VoiceCommandPreviewPlan& plan);
// The store is busy with what the button started: the button shows it and is not pressed again.
bool isPrimaryActionBusy(const VoiceCommandPreviewStore& store);
// No recovery pending, something to confirm or retry, not requalifying, no field edit open.
bool canConfirm(const VoiceCommandPreviewStore& store, bool fieldEditOpen);

} // namespace VoiceCommandPreviewFooter

} // namespace venkal
