#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace venkal::desktop_handlers {

// Whether the desktop has an application registered for the MIME type itself
// ("message/rfc822", "x-scheme-handler/things"), not only for a parent type of it. The answer
// reads the desktop's application files: asked on a worker thread, never on the GUI thread.
QCoro::Task<bool> hasDefaultFor(QString mimeType);
// The same on the caller's thread, for work already off the GUI thread.
bool hasDefaultForBlocking(const QString& mimeType);

// Whether Things can be offered and written to: the desktop has an application for "things:"
// addresses. The one answer every connection view, the planner's offer and the writes ask, and
// ask again each time: an application installed or removed while Venkal runs counts from the
// next question on.
QCoro::Task<bool> hasThingsHandler();
bool hasThingsHandlerBlocking();

} // namespace venkal::desktop_handlers
