#include "platform/session/tray_item.h"

namespace venkal {

TrayItem::~TrayItem() = default;

} // namespace venkal
