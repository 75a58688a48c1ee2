#pragma once

#include <QByteArray>
#include <QStringList>

namespace venkal {

// The accessibility commands of venkal-desktop-probe, one JSON object a line on stdout.
// `focused-element [--pid N]`: the focused element (system-wide, or of one application) read
// through the program's read gate; a password field's text is never printed.
int probeFocusedElement(const QByteArray& display, const QStringList& arguments);
// `secure-input [SECONDS]`: the secure-input flag now and each change while the focus moves.
int probeSecureInput(const QByteArray& display, const QStringList& arguments);

} // namespace venkal
