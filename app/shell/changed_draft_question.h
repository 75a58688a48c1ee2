#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace venkal {

class VenkalChoiceDialogWidget;

// The question every sheet asks before a changed draft goes: the title ("Save changes?") with
// Save, Discard and Cancel, shown over `host`. It holds the keyboard while it shows; each answer
// takes it down and gives the keyboard back to `working` (the control the person was changing),
// or to the first control of `window` when that is gone. Save and Discard run once the button's
// own handling is over, as the sheet may close under it. The buttons are named
// "<prefix>-save", "<prefix>-discard" and "<prefix>-cancel", the question "<prefix>-dialog".
// GUI thread.
struct ChangedDraftQuestion {
    QString title;
    QString saveTitle;
    QString discardTitle;
    QString cancelTitle;
    QString namePrefix;
    std::function<void()> save;
    std::function<void()> discard;

    VenkalChoiceDialogWidget* present(QWidget& host, QWidget& window, QPointer<QWidget> working) const;
};

} // namespace venkal
