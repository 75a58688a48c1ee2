#include "platform/session/tray_item.h"

namespace venkal {

TrayItem::~TrayItem() = default;

} // namespace venkal

#include "moc_tray_item.cpp"
