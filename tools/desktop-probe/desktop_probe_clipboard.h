#pragma once

#include <QByteArray>
#include <QStringList>

namespace venkal {

class SystemPasteboard;

// clipboard-read [SELECTION]: the helper program's reply for the selection (default CLIPBOARD).
int probeClipboardRead(const QByteArray& display, const QStringList& arguments);
// promise-paste TEXT: snapshot the clipboard, publish TEXT as a promise, press the paste chord
// in the focused window (--terminal: with Shift), report the reads, give the clipboard back.
int probePromisePaste(const QByteArray& display, const QStringList& arguments);
// select [--copy] [--prefer] [--source]: the frontmost application's selection as the
// selection reader reads it (accessibility first; --copy allows Ctrl+C through the clipboard,
// for a terminal the read of its PRIMARY selection instead, --prefer tries the copy first;
// --source reports the formats and the lease as well).
int probeSelect(const QByteArray& display, const QStringList& arguments);
// Whether the command line's command (the first argument after --display :N) needs Qt's
// clipboard (the xcb platform): promise-paste, select, write, hold-clipboard.
bool probeNeedsGuiApplication(int argc, char** argv);

// A probe that leaves the clipboard holding a write of its own (a restore of the user's
// contents) must not take those contents with it when it ends: a detached child of its own
// (`hold-clipboard`) takes them over and keeps them until another client owns the clipboard, as
// xclip does. Waits (at most 2 s) until the child holds them.
void probeKeepClipboardAfterExit(SystemPasteboard& pasteboard, const QByteArray& display);
// hold-clipboard: the child's side: the item comes on standard input (a clipboard reply); it
// owns exactly that until another client takes the clipboard.
int probeHoldClipboard(const QByteArray& display, const QStringList& arguments);

} // namespace venkal
