#pragma once

#include "app/design/feedback/venkal_toast_model.h"

class QRect;
class QWidget;

namespace venkal {

class VenkalToastWidget;

// The toast that answers something a person did, shown in the window where they did it: a
// desktop may have no tray, so the status line alone is never the answer. Pages that keep a
// toast of their own in their model (the dashboard) place, expose and fade it with the same
// functions.
namespace VenkalToastPresenter {

// Long enough to read a sentence; the close button ends it sooner.
inline constexpr int shownMilliseconds = 6000;
// From the window's bottom edge to the toast's.
inline constexpr int bottomMargin = 24;

// Shows the toast over the window that holds `where`, centred above its bottom edge and in front
// of its content, following the window's size. It replaces the toast presented there before, and
// goes when its close button is pressed (which also runs the model's own close action) or after
// `milliseconds`. The keyboard focus stays where it is; assistive technology hears it as an alert.
VenkalToastWidget* present(QWidget& where, VenkalToastModel model, int milliseconds = shownMilliseconds);
// The toast presented over the window that holds `where`; null when none shows.
VenkalToastWidget* shown(const QWidget& where);

// An alert named by its message: a screen reader speaks it as it shows, the focus never moving
// there. Called before the toast shows.
void expose(VenkalToastWidget& toast);
// Centred at the bottom of `area` (in the parent's coordinates), as wide as its text needs up to
// the toast's maximum and the area's width, and raised.
void place(VenkalToastWidget& toast, const QRect& area);
// In or out by its opacity, 0.3 s ease-in-out; one going out is deleted at the end.
void fade(QWidget& toast, bool in);

}  // namespace VenkalToastPresenter

}  // namespace venkal
