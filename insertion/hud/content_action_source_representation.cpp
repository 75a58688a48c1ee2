#include "insertion/hud/content_action_source_representation.h"

namespace venkal {

std::optional<ContentActionSourceRepresentation> ContentActionSourceRepresentation::manualText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    ContentActionSourceRepresentation source;
    source.rawText = text;
    return source;
}

} // namespace venkal
