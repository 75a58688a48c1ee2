#include "platform/input/command_keyboard_layout.h"

namespace venkal {

CommandKeyboardLayoutProviding::~CommandKeyboardLayoutProviding() = default;

} // namespace venkal
