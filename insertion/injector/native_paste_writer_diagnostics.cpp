#include "insertion/injector/native_paste_writer_diagnostics.h"

#include <array>
#include <utility>

namespace venkal {

NativePasteReceiverRole classifyNativePasteReceiverRole(SystemPasteFocusOwner owner, const std::optional<QString>& focusedRole)
{
    if (owner != SystemPasteFocusOwner::frontmostProcess || !focusedRole)
        return NativePasteReceiverRole::unreadable;
    static const std::array<std::pair<const char*, NativePasteReceiverRole>, 13> standardRoles { {
        { "AXTextField", NativePasteReceiverRole::textField },
        { "AXTextArea", NativePasteReceiverRole::textArea },
        { "AXComboBox", NativePasteReceiverRole::comboBox },
        { "AXWebArea", NativePasteReceiverRole::webArea },
        { "AXGroup", NativePasteReceiverRole::group },
        { "AXScrollArea", NativePasteReceiverRole::scrollArea },
        { "AXButton", NativePasteReceiverRole::button },
        { "AXList", NativePasteReceiverRole::list },
        { "AXTable", NativePasteReceiverRole::table },
        { "AXOutline", NativePasteReceiverRole::outline },
        { "AXStaticText", NativePasteReceiverRole::staticText },
        { "AXWindow", NativePasteReceiverRole::window },
        { "AXApplication", NativePasteReceiverRole::application },
    } };
    for (const auto& [name, role] : standardRoles) {
        if (*focusedRole == QLatin1String(name))
            return role;
    }
    return NativePasteReceiverRole::other;
}

} // namespace venkal
