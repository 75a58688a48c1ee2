#pragma once

class QWidget;

namespace venkal {

// Makes `panel` a floating HUD panel: a frameless tool window that stays above other
// windows and never takes the keyboard focus or activation from the application the user
// is working in. Call before the panel is first shown.
void makeHUDPanel(QWidget& panel);

} // namespace venkal
