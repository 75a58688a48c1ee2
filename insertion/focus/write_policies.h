#pragma once

#include "insertion/focus/focused_external_target.h"
#include "insertion/focus/interaction_anchor_snapshot.h"
#include "insertion/focus/voice_selection_replacement_intent.h"

#include <optional>

namespace venkal {

// Whether a target prepared earlier still names the field now found: same process, mode and
// window; with an exact selection target the very same elements, else the prepared record
// matching the current one while the write may have changed its content.
bool expressionPreparedCommitTarget(
    const FocusedExternalTarget& prepared, const FocusedExternalTarget& current, bool requiresExactSelectionTarget);

// Whether a voice result may be committed into the field as it stands: without a
// replacement intent nothing may be selected (the write would overwrite it); with one, the
// user must not have interacted since, and the selection must still be the captured one.
struct VoiceSelectionCommitPolicy {
    static bool permits(const ExternalFocusSnapshot& currentSnapshot,
        const std::optional<VoiceSelectionReplacementIntent>& replacementIntent,
        const std::optional<InteractionAnchorSnapshot>& latestExternalInteraction);
};

// Sublime Text shows its find and command panels as ordinary controls over the editor: a
// write without an interaction anchor must not land in them.
struct SublimeEditorAnchorPolicy {
    static bool isSublime(const std::optional<QString>& bundleIdentifier);
    static bool rejectsAnchorlessDirectControl(const std::optional<QString>& bundleIdentifier,
        const std::optional<QString>& role, const std::optional<QString>& subrole);
    static bool blocksAnchorlessOverlayNode(
        const std::optional<QString>& role, const std::optional<QString>& subrole, std::optional<bool> isFocused);
};

// WeChat's search field holds the focus while its message box is the real target.
struct WeChatFocusedTargetPolicy {
    static bool bypassesDirectFocusedTarget(const std::optional<QString>& bundleIdentifier,
        const std::optional<QString>& identifier);
};

} // namespace venkal
