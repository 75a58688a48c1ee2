#pragma once

#include "insertion/selection/content_action_source_kind.h"

#include <QString>
#include <QUuid>

namespace venkal {

// What a spoken instruction to the Smart Actions panel was about: the panel's content as the
// instruction was recorded. A take sent again after its panel closed (the offer, History, a
// later start) is the same action on the same content only with it.
struct VoiceInstructionContent {
    QString sourceText;
    ContentActionSourceKind sourceKind = ContentActionSourceKind::manualText;
    QUuid sourceSnapshotID;
    // Spoken to the cast, which plans from the open panel alone: not sent again once it closed.
    bool castsTheContent = false;

    bool operator==(const VoiceInstructionContent&) const = default;
};

} // namespace venkal
