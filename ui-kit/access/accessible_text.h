#pragma once

class QString;
class QWidget;

namespace venkal {

// A widget's accessible name, set only when it changes. Qt tells assistive technology of every
// name set, the same one again too, and a screen reader then reads the control anew (its name,
// role and states, each a question waiting behind the GUI thread's turn): a view that sets its
// names again on every change of its state has a listening reader re-read each of its controls
// each time. A description goes through setPlainDescription (ui-kit/text/plain_text.h), which
// sets only a changed one as well.
namespace AccessibleText {

void setName(QWidget& widget, const QString& name);

}  // namespace AccessibleText

}  // namespace venkal
