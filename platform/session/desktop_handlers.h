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

} // namespace venkal::desktop_handlers
