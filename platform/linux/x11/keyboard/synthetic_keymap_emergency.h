#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <signal.h>

struct xcb_connection_t;

namespace venkal {

// Puts the keys the synthetic keyboards of this process have remapped back to no symbol, the
// keys of a stroke cut short up, and the person's locked group and lock modifiers back as they
// were, from inside a signal handler, on the way out of every signal that can be caught
// (termination and crash signals alike), then lets the signal do what it did before: the
// handler the process had runs, or the default action ends the process. Each keyboard gives it
// an X connection used for nothing else, so the handler writes the requests straight to that
// connection's socket (write(2) is all it calls) without taking a lock another thread may hold.
//
// A termination signal also tells the keyboards to stop typing (`terminationRequested`): the
// keys are back, and a typing that went on would remap them again on the way to the quit.
namespace SyntheticKeymapEmergency {

// Takes a slot for a keyboard's connection (installs the handlers on first use); -1 when none
// is free. The connection stays the caller's and must outlive the slot; `lastSequence` is the
// sequence number of the last request sent on it (nothing else may be sent on it after), and
// `typistResource` a resource of the connection that remaps the keys (0: none): the handler
// has the server close that connection before it puts the keys back, and waits until the
// server has done both. `xtestOpcode` is the server's major opcode of XTest (0: none), through
// which the handlers release the keys of a stroke cut short. A signal the process ignores
// changes nothing.
int attach(xcb_connection_t* connection, std::uint16_t lastSequence, std::uint32_t typistResource, std::uint8_t xtestOpcode);
// Gives the slot up; the connection may be closed once it returns. A handler running on another
// thread that took the connection before is waited for: closed under it, the connection would
// take the handler's put-back with it.
void detach(int slot);
// Notes a key about to be pressed on the keyboard's own connection (before the press is sent),
// and that the server has handled its release (after the round trip that follows it). The
// handlers release every key noted down, once the server has closed the keyboard's connection:
// a stroke cut short would otherwise leave Shift or its key held for the person. False: a
// handler has begun (or began) its way out, and the key must not be pressed, since its press
// could land after the handler's release.
bool notePressed(int slot, std::uint16_t keyCode);
void noteReleased(int slot, std::uint16_t keyCode);
// Notes a key remapped (before the change is sent), with the request that puts it back as it
// was (at most 48 bytes, in the connection's byte order; none: a core change to no symbol) and
// every symbol the keyboard puts on it with this change or had put on it before (at most 16;
// none: the key goes back whatever it holds), or back (after it was). The handlers put back
// only a key that still gives one of those symbols once the keyboard's connection is closed: a
// layout loaded meanwhile may have given it its own. False: a handler has begun its way out and
// may have read the keys remapped already, so the change must not be sent (it could land after
// the put-back).
bool noteRemapped(int slot, std::uint16_t keyCode, const std::vector<std::uint8_t>& putBackRequest, const std::vector<std::uint32_t>& ourKeysyms);
void noteBack(int slot, std::uint16_t keyCode);
// Notes the request that locks the person's group and lock modifiers as they were (at most 48
// bytes, in the connection's byte order), before the keyboard locks others for its keys; none:
// they are the person's again. The handlers send it after the keys, the keyboard's own
// connection closed, so a lock it sent last cannot land after it.
void noteLocks(int slot, const std::vector<std::uint8_t>& restoreRequest);

bool terminationRequested();

// Whether a key's core row gives some of `ours` and nothing else (and at least one symbol): the
// one rule of every put-back, a caught signal's, the typing's own and the next start's. The
// server's core row of a key holds what was put on it and no symbol of its own (a one-group
// key's first group is repeated as its second, ours again), so a symbol outside `ours` is a
// layout's, given since, which a put-back would wipe. Safe in a signal handler.
bool rowGivesOnly(const std::uint32_t* row, std::size_t rowSize, const std::uint32_t* ours, std::size_t oursCount);

// For tests that place a keyboard's remap among the handler's steps: `hook` (none: no hook) is
// called at each step of the way out (`keysRead`: the server has closed a keyboard's own
// connection and told what its keys hold; `keyboardWaits`: a keyboard going away on another
// thread waits for the handler to be done with its connection); `runForTesting` does what a
// caught signal does before the signal's own action, and `resetForTesting` lets the keyboards
// of the process type again.
enum class Step { began, recordsTaken, keysRead, keyboardWaits };
void setStepHookForTesting(void (*hook)(Step));
void runForTesting();
void resetForTesting();

// Holds the termination signals back from the calling thread for a scope (a grab of the server
// on the keyboard's connection): the handler, waiting for the server, would wait behind the grab
// it interrupted. Another thread takes the signal meanwhile, or it comes once the scope ends.
class TerminationDeferred {
public:
    TerminationDeferred();
    ~TerminationDeferred();
    TerminationDeferred(const TerminationDeferred&) = delete;
    TerminationDeferred& operator=(const TerminationDeferred&) = delete;

private:
    sigset_t m_previous {};
    bool m_blocked = false;
};

} // namespace SyntheticKeymapEmergency

} // namespace venkal
