#pragma once

#include "insertion/hud/content_action_source_representation.h"
#include "insertion/selection/pasteboard_snapshot.h"

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class SystemPasteboard;

// Answers once with the clipboard's reading, or none.
using HUDInputFieldFormatAnswer = std::function<void(std::optional<ContentActionSourceRepresentation>)>;
using HUDInputFieldFormatReader = std::function<void(HUDInputFieldFormatAnswer)>;

// The HUD field's background read of a paste's rich formats: the clipboard helper's bounded
// read (0.75 s, the process-wide read coordinator), turned into a manual-text source whose
// formats are kept only when the reply is one complete item at one change count with that
// plain text. A failed, late or changed read answers none. The answer comes on the GUI thread.
HUDInputFieldFormatReader hudInputFieldFormatReader(
    std::shared_ptr<SystemPasteboard> pasteboard, PasteboardSnapshot::ReadOperation read = {});

inline constexpr double hudInputFieldFormatReadTimeoutSeconds = 0.75;

} // namespace venkal
