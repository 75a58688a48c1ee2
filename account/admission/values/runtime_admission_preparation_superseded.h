#pragma once

#include <QHashFunctions>

namespace venkal {

// An admitted request, or a join of a task authority preparation, found that the ID token it
// works with is no longer the current bearer.
enum class RuntimeAdmissionPreparationSuperseded {
    bearerChanged,
};

} // namespace venkal
