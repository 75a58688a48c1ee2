#pragma once

#include "app/hub/observed.h"

#include <QString>

#include <optional>

namespace venkal {

// The application a delivery wrote into, fixed when its correction observation starts.
struct CorrectionLearningDeliveryContext {
    std::optional<QString> appIdentifier;
    std::optional<QString> appDisplayName;
    // "im", "email", "doc", "browser", "social", "search", "code" or "other".
    QString appCategory = QStringLiteral("other");
};

// The hub treats this record as having no equality: every write notifies.
template <> struct ObservedHasEquality<CorrectionLearningDeliveryContext> : std::false_type { };

} // namespace venkal
