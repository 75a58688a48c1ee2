#include "content-actions/content_action_output_delivery.h"

namespace venkal {

Result<QString, ContentActionOutputDelivery::Failure> ContentActionOutputDelivery::text(
    const QString& text, bool exact, const Transform& transform)
{
    if (text.trimmed().isEmpty())
        return Unexpected { Failure::emptyOutput };
    if (exact || !transform)
        return text;
    std::optional<QString> transformed = transform(text);
    if (!transformed)
        return Unexpected { Failure::emptyOutput };
    return std::move(*transformed);
}

} // namespace venkal
