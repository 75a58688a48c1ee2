#pragma once

namespace venkal {

// The presentation phase of the smart-actions panel.
enum class SmartTranslateHUDPresentationPhase { hidden, choosingAction, choosingOptions, result };

} // namespace venkal
