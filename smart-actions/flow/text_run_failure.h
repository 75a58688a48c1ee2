#pragma once

#include "app/errors/caught_error.h"
#include "dictation/routes/voice_route_error.h"

#include <QString>

#include <optional>

namespace venkal {

// Why an AI text run from a panel failed, as its failure path reports it: the error the user
// is told about (none: the network's own text) and a short, stable code for analytics.
struct TextRunFailure {
    std::optional<CaughtError> error;
    QString code;
};

TextRunFailure textRunFailure(const VoiceRouteError& error);

} // namespace venkal
