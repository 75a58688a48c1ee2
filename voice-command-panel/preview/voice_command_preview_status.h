#pragma once

#include "app/localization/interface_language.h"

#include <QString>

#include <optional>

namespace venkal {

class VoiceCommandPreviewStore;

// The one line the preview says above its footer about the store's state: the confirmation's
// trouble first, then an unsaved draft, then the store's error, then what the plan itself says
// of its reach. None when nothing is wrong. Pure functions of the store.
namespace VoiceCommandPreviewStatus {

std::optional<QString> message(const VoiceCommandPreviewStore& store, InterfaceLanguage language);
// What the panel shows in place of the outcomes when the store holds no plan.
QString noPlanText(InterfaceLanguage language);

} // namespace VoiceCommandPreviewStatus

} // namespace venkal
