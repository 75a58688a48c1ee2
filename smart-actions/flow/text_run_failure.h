#pragma once

#include "insertion/hud/status_hud_controller.h"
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

class AppState;
struct ExpressionAgent;

// What every panel's failed run tells the user besides its status line: an error-centre entry
// in `area` naming the assistant, and the error panel with `title` and `message` for 2.6 s.
// `presentation` carries the panel's own choices (detail shown, entrance, progress start).
void presentTextRunFailure(AppState& hub, const ExpressionAgent& agent, const QString& area, const QString& title,
    const QString& message, StatusHUDController::Presentation presentation = {});

} // namespace venkal
