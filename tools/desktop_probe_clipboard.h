#pragma once

#include <QByteArray>
#include <QStringList>

namespace venkal {

// clipboard-read [SELECTION]: the helper program's reply for the selection (default CLIPBOARD).
int probeClipboardRead(const QByteArray& display, const QStringList& arguments);
// promise-paste TEXT: snapshot the clipboard, publish TEXT as a promise, press the paste chord
// in the focused window (--terminal: with Shift), report the reads, give the clipboard back.
int probePromisePaste(const QByteArray& display, const QStringList& arguments);
// select [--copy] [--prefer] [--source]: the frontmost application's selection as the
// selection reader reads it (accessibility first; --copy allows Ctrl+C through the clipboard,
// --prefer tries the copy first; --source reports the formats and the lease as well).
int probeSelect(const QByteArray& display, const QStringList& arguments);
// Whether the command line asks for a command that needs Qt's clipboard (the xcb platform).
bool probeNeedsGuiApplication(int argc, char** argv);

} // namespace venkal
