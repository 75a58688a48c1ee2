#pragma once

#include <QStringList>

namespace venkal::workflow_harness {

// The harness's hub mode: the program's own application object (`VenkalApp`, the hub with every
// feature the program wires into it) on the folders and backend of this process's environment,
// and one voice-workflow run started as a caller starts one: a planning request for the
// instruction, then the plan handed off with a new run. Prints one JSON line per event and, once
// the run has ended, its ledgers and the Home activity; then keeps running (its panels stay up)
// until it is told to stop.
//
//     venkal-workflow-harness --hub --instruction TEXT [--start-when PATH] [--provider-origin URL]
//         [--stop-calendar-at REQUEST PID_FILE]
//
// --start-when waits for PATH to exist before the run starts (a test first puts the desktop as
// it wants it). --provider-origin puts every web provider's API at a loopback fake
// (http://127.0.0.1:PORT only). --stop-calendar-at stops the calendar service (SIGSTOP of the
// process whose id PID_FILE holds then, and of its children) just before the calendar store's
// first request named REQUEST ("create", "read", ...; DesktopStores::setBeforeCalendarRequestForTesting)
// and prints a "calendar_stopped" line; the test wakes it. Exit code 1 when the run could not
// start, 2 for a wrong command line.
int runHubMode(int argc, char** argv);

} // namespace venkal::workflow_harness
