#pragma once

#include <QByteArray>
#include <QStringList>

namespace venkal {

// The paste receiver's commands of venkal-desktop-probe, one JSON object on stdout each.
// `guard`: the recording-start focus guard of the frontmost application (outcome, elapsed
// milliseconds, window token). `source-context`: the polish source application and context.
// `observe`: begin and guard as at a recording start, then the result-time observation, its
// evidence and the classifier's verdict.
int probeGuard(const QByteArray& display, const QStringList& arguments);
int probeSourceContext(const QByteArray& display, const QStringList& arguments);
int probeObserve(const QByteArray& display, const QStringList& arguments);

} // namespace venkal
