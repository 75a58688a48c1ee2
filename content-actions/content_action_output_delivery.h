#pragma once

#include "platform/system/tasks/result.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

// How a content action's answer becomes what the user is given.
struct ContentActionOutputDelivery {
    enum class Failure { emptyOutput };

    // One structured result a run may deliver, under the run's value-delivery identifier.
    struct StructuredCompletion {
        QUuid deliveryID;
        bool delivered = false;
    };

    // Rewrites an answer (the personal dictionary, term checks); none when nothing usable is left.
    using Transform = std::function<std::optional<QString>(const QString&)>;

    // `emptyOutput` for a text that is only white space and line breaks, whatever the transform
    // would say; an exact text unchanged; otherwise the transform of the untrimmed text, and
    // `emptyOutput` when it leaves nothing.
    static Result<QString, Failure> text(const QString& text, bool exact, const Transform& transform);
};

} // namespace venkal
