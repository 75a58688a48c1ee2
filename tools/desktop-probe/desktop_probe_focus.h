#pragma once

#include <QByteArray>
#include <QStringList>

namespace venkal {

// The focus-target commands of venkal-desktop-probe, one JSON object on stdout.
// `target`: the captured target of the frontmost application (mode, elements, snapshot, the
// three identity tokens, the direct-write proof) and the accessibility messages it cost.
int probeTarget(const QByteArray& display, const QStringList& arguments);
// `common-text`: the common-text read of the frontmost application, between two admissions.
int probeCommonText(const QByteArray& display, const QStringList& arguments);

} // namespace venkal
