#pragma once

namespace venkal {

struct SmartTranslateHUDPresentation;

// The keys the Smart Actions panel answers; the panel maps Qt's keys onto them.
enum class SmartTranslateHUDKey { escape, returnKey, keypadEnter, left, up, right, down, other };

// What a key that reached the panel does. `shown` is the presentation the panel was shown
// with (its callbacks run); `displayed` the controller's current one, absent once the
// controller is gone. Answers whether the key was handled (swallowed).
//   Escape closes through onClose in every mode, and passes on without it.
//   Outside draft mode nothing else is handled.
//   Return and keypad Enter submit when the input is read, the selected action's parameters
//   are valid and no instruction is past listening; they pass on only while idle in ready
//   with invalid parameters.
//   The arrows move the selection by one, except while the parameter area scrolls, the draft
//   is clamped, the input is read, an instruction is recorded or in progress.
bool routeSmartTranslateHUDKey(
    SmartTranslateHUDKey key, const SmartTranslateHUDPresentation& shown, const SmartTranslateHUDPresentation* displayed);

} // namespace venkal
