#pragma once

#include <functional>

class QWidget;

namespace venkal {

class TarvoRootViewModel;

namespace install_preview_sheet {

// The root view's maker of the installer preview, over the running program's prefix; its end
// calls `installDMGPreviewDismissed`.
std::function<QWidget*(TarvoRootViewModel&, QWidget*)> maker();

} // namespace install_preview_sheet

} // namespace venkal
