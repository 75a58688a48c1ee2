#pragma once

#include "app/localization/interface_language.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

struct ExpressionAgent;

// The short prompt the recording HUD shows for a built-in assistant (AI dictation, voice
// translation, Smart Actions, voice commands), fixed per interface language; none for any
// other assistant, or without one.
std::optional<QString> builtInRecordingHUDPrompt(const std::optional<ExpressionAgent>& agent, InterfaceLanguage language);

} // namespace venkal
