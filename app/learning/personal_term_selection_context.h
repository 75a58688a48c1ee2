#pragma once

#include "app/settings/expression_input_language.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

// What the personal-term selector weighs the dictionary's terms against.
struct PersonalTermSelectionContext {
    ExpressionInputLanguage preferredInputLanguage = ExpressionInputLanguage::automatic;
    std::optional<QString> currentAppIdentifier;
    QDateTime now;

    bool operator==(const PersonalTermSelectionContext&) const = default;
};

} // namespace venkal
