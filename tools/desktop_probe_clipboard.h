#pragma once

#include <QByteArray>
#include <QStringList>

namespace venkal {

// clipboard-read [SELECTION]: the helper program's reply for the selection (default CLIPBOARD).
int probeClipboardRead(const QByteArray& display, const QStringList& arguments);
// promise-paste TEXT: snapshot the clipboard, publish TEXT as a promise, press the paste chord
// in the focused window (--terminal: with Shift), report the reads, give the clipboard back.
int probePromisePaste(const QByteArray& display, const QStringList& arguments);
// Whether the command line asks for a command that needs Qt's clipboard (the xcb platform).
bool probeNeedsGuiApplication(int argc, char** argv);

} // namespace venkal
