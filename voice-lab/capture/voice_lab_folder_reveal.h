#pragma once

#include <QString>

namespace venkal {

// Shows a folder in the desktop's file manager: the file manager's own "show items" call on
// the session bus (the folder selected in its parent), else the folder opened by the desktop.
// Returns at once; the bus call's answer comes later and a refusal falls back then.
void revealFolderInFileManager(const QString& folder);

} // namespace venkal
