#pragma once

class QWidget;

namespace venkal {

class ScreenEnvironment;

// The nearly invisible window the Smart Actions file dialog is shown over: a frameless 1×1
// tool window at opacity 0.01, titled "Venkal", centred on the screen under the pointer (else
// the main screen, else the first, else a 1440×900 frame at the origin). It is the dialog's
// transient parent, so the dialog opens on that screen and above the other windows; it is
// returned hidden, and the caller shows it, then closes and deletes it when the dialog ends.
QWidget* makeSmartProcessingFilePickerHostWindow(ScreenEnvironment* screens);

} // namespace venkal
