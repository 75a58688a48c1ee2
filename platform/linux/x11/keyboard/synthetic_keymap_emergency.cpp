#include "platform/linux/x11/keyboard/synthetic_keymap_emergency.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace venkal::SyntheticKeymapEmergency {

namespace {

constexpr int kKeymapSlots = 16;
constexpr std::size_t kOurKeysyms = 16;

struct Slot {
    std::atomic<bool> taken { false };
    std::atomic<int> descriptor { -1 };
    // The sequence number of the last request sent on the connection, and a resource of the
    // keyboard's own connection (0: none) whose client the server closes first.
    std::atomic<std::uint16_t> sequence { 0 };
    std::atomic<std::uint32_t> typistResource { 0 };
    std::atomic<std::uint8_t> xtestOpcode { 0 };
    // One bit per keycode: pressed on the keyboard's connection, its release not yet handled.
    std::array<std::atomic<std::uint64_t>, 4> down {};
    // One bit per keycode: remapped now.
    std::array<std::atomic<std::uint64_t>, 4> keys {};
    // Per keycode the request that puts it back, written before its bit is set.
    unsigned char requests[256][48] {};
    std::atomic<std::uint8_t> lengths[256] {};
    // Per keycode every symbol the keyboard has put on it, with the change noted or before it,
    // written before its bit is set (none: not known, the key goes back whatever it holds).
    std::uint32_t ours[256][kOurKeysyms] {};
    std::atomic<std::uint8_t> oursCount[256] {};
    // The request that locks the person's group and locks again, written before its length is
    // set (0: nothing to lock again).
    unsigned char locksRequest[48] {};
    std::atomic<std::uint8_t> locksLength { 0 };
    // Handlers writing to the connection or waiting for its answer now: the keyboard keeps the
    // connection open until they are done.
    std::atomic<int> handlers { 0 };
};

Slot keymapSlots[kKeymapSlots];
std::atomic<bool> keymapTermination { false };
// Set by the first handler before it reads the keys noted down: a key noted after it is not
// pressed, so the handler's release cannot come before a press.
std::atomic<bool> keymapEmergencyBegun { false };
std::atomic<void (*)(Step)> keymapStepHook { nullptr };

void reachStep(Step step)
{
    if (void (*hook)(Step) = keymapStepHook.load())
        hook(step);
}

constexpr int kTerminationSignals[] = { SIGTERM, SIGINT, SIGHUP, SIGQUIT };
constexpr int kCrashSignals[] = { SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS };
struct sigaction keymapPrevious[NSIG];
std::once_flag keymapHandlersInstalled;

bool isTermination(int number)
{
    for (int signal : kTerminationSignals) {
        if (signal == number)
            return true;
    }
    return false;
}

void writeRequest(int descriptor, const unsigned char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= std::size_t(written);
    }
}

// A core ChangeKeyboardMapping of one key to two NoSymbol keysyms, in the byte order the
// connection was set up with (the host's).
void putBackKey(int descriptor, std::uint8_t keyCode)
{
    unsigned char request[16] = {};
    request[0] = 100; // ChangeKeyboardMapping
    request[1] = 1; // keycode count
    const std::uint16_t length = 4; // 4-byte units: the 8-byte head and two keysyms
    std::memcpy(request + 2, &length, sizeof length);
    request[4] = keyCode;
    request[5] = 2; // keysyms per keycode
    writeRequest(descriptor, request, sizeof request);
}

// The core request of `opcode` with one 32-bit value (KillClient) or none (GetInputFocus).
void writeCoreRequest(int descriptor, std::uint8_t opcode, const std::uint32_t* value)
{
    unsigned char request[8] = {};
    request[0] = opcode;
    const std::uint16_t length = value ? 2 : 1;
    std::memcpy(request + 2, &length, sizeof length);
    if (value)
        std::memcpy(request + 4, value, sizeof *value);
    writeRequest(descriptor, request, value ? 8 : 4);
}

// XTest's release of a key on the core keyboard, now.
void releaseKey(int descriptor, std::uint8_t opcode, std::uint8_t keyCode)
{
    xcb_test_fake_input_request_t request {};
    request.major_opcode = opcode;
    request.minor_opcode = XCB_TEST_FAKE_INPUT;
    request.length = sizeof request / 4;
    request.type = XCB_KEY_RELEASE;
    request.detail = keyCode;
    static_assert(sizeof request == 36);
    writeRequest(descriptor, reinterpret_cast<const unsigned char*>(&request), sizeof request);
}

// Takes every bit of `words` at once.
void takeBits(std::array<std::atomic<std::uint64_t>, 4>& words, std::uint64_t (&taken)[4], bool& any)
{
    for (int word = 0; word < 4; ++word) {
        taken[word] = words[word].exchange(0);
        any = any || taken[word] != 0;
    }
}

long monotonicMilliseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads the connection until the reply with `sequence` came (true), or the deadline passed; the
// reply whole (its 32-byte head first) goes to `reply`, as much of it as fits (`replySize`: how
// much came). Nothing else reads the connection after its set-up; what comes on it is 32-byte
// units (the keymap change notices every client gets, errors, replies' heads) and the words
// after a reply's head.
bool awaitReply(int descriptor, std::uint16_t sequence, long deadline, unsigned char* reply = nullptr, std::size_t replyCapacity = 0,
    std::size_t* replySize = nullptr)
{
    unsigned char units[32 * 64];
    std::size_t held = 0;
    // What is left to come of the reply being read, and whether it is the one awaited.
    std::size_t passing = 0;
    bool awaited = false;
    std::size_t kept = 0;
    const auto keep = [&](const unsigned char* bytes, std::size_t size) {
        if (!awaited || !reply)
            return;
        const std::size_t fits = std::min(size, replyCapacity - kept);
        std::memcpy(reply + kept, bytes, fits);
        kept += fits;
    };
    for (;;) {
        const long left = deadline - monotonicMilliseconds();
        if (left <= 0)
            return false;
        pollfd readable { descriptor, POLLIN, 0 };
        const int ready = ::poll(&readable, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = ::read(descriptor, units + held, sizeof units - held);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        held += std::size_t(got);
        std::size_t at = 0;
        for (;;) {
            if (passing > 0) {
                const std::size_t part = std::min(passing, held - at);
                keep(units + at, part);
                at += part;
                passing -= part;
                if (passing > 0)
                    break;
            } else {
                if (at + 32 > held)
                    break;
                std::uint16_t unitSequence = 0;
                std::memcpy(&unitSequence, units + at + 2, sizeof unitSequence);
                std::uint32_t words = 0;
                if (units[at] == 1)
                    std::memcpy(&words, units + at + 4, sizeof words);
                // An error in its place: no reply comes.
                if (units[at] == 0 && unitSequence == sequence)
                    return false;
                awaited = units[at] == 1 && unitSequence == sequence;
                kept = 0;
                keep(units + at, 32);
                at += 32;
                passing = std::size_t(words) * 4;
            }
            if (awaited && passing == 0) {
                if (replySize)
                    *replySize = kept;
                return true;
            }
        }
        std::memmove(units, units + at, held - at);
        held -= at;
    }
}

// The core mapping of the keys the put-back may change, read once the keyboard's connection is
// closed (nothing of ours changes them after). One handler at a time reads into it.
unsigned char keymapMappingReply[32 + 256 * 64 * 4];
std::atomic_flag keymapMappingReplyTaken = ATOMIC_FLAG_INIT;

// Whether the key still gives only symbols the keyboard put on it, in a GetKeyboardMapping reply
// from `first`: a layout loaded since gives it symbols of its own, which a put-back would wipe.
// True where it cannot be told.
bool stillOurs(const Slot& slot, int keyCode, const unsigned char* reply, std::size_t size, int first)
{
    const std::uint8_t count = slot.oursCount[keyCode].load();
    if (!reply || count == 0)
        return true;
    const std::size_t perKey = reply[1];
    const std::size_t at = 32 + std::size_t(keyCode - first) * perKey * 4;
    if (perKey == 0 || at + perKey * 4 > size)
        return true;
    std::uint32_t row[255];
    std::memcpy(row, reply + at, perKey * 4);
    return rowGivesOnly(row, perKey, slot.ours[keyCode], count);
}

void putBackEverything()
{
    // What went out on each connection, then one wait for all: the keys are back (and the
    // typist's connection closed) before the process goes on to its end.
    constexpr std::uint8_t kKillClient = 113;
    constexpr std::uint8_t kGetInputFocus = 43;
    constexpr std::uint8_t kGetKeyboardMapping = 101;
    int awaited[kKeymapSlots];
    Slot* awaitedSlot[kKeymapSlots];
    std::uint16_t awaitedSequence[kKeymapSlots];
    int awaiting = 0;
    // Before the keys down and the keys remapped are read: a keyboard notes a key before it
    // checks this and presses or remaps it, so each key is either read here or never sent.
    keymapEmergencyBegun.store(true);
    reachStep(Step::began);
    for (Slot& slot : keymapSlots) {
        // Marked before the connection is read: a keyboard going away on another thread either
        // finds the mark and waits, or has let go of the connection before this read.
        slot.handlers.fetch_add(1);
        const int descriptor = slot.descriptor.load();
        if (descriptor < 0) {
            slot.handlers.fetch_sub(1);
            continue;
        }
        std::uint64_t taken[4];
        bool any = false;
        takeBits(slot.keys, taken, any);
        std::uint64_t down[4];
        bool anyDown = false;
        takeBits(slot.down, down, anyDown);
        // The keyboard may have locked another group (or unlocked Caps Lock) without any key
        // remapped: the person's locks go back all the same.
        const std::uint8_t locks = slot.locksLength.exchange(0);
        reachStep(Step::recordsTaken);
        if (!any && !anyDown && locks == 0) {
            slot.handlers.fetch_sub(1);
            continue;
        }
        std::uint16_t sequence = slot.sequence.load();
        // The server first closes the keyboard's own connection: a change it sent and the
        // server has not carried out yet would otherwise land after the keys went back, and
        // it holds no grab of the server then that would keep these requests waiting.
        if (const std::uint32_t resource = slot.typistResource.load()) {
            writeCoreRequest(descriptor, kKillClient, &resource);
            ++sequence;
        }
        // Then the keys of a stroke cut short go up (the server may have read its presses and
        // not its releases), while they still give what they gave when they went down. A
        // release of a key that is up changes nothing.
        if (const std::uint8_t opcode = slot.xtestOpcode.load()) {
            for (int word = 0; word < 4; ++word) {
                for (std::uint64_t bits = down[word]; bits != 0; bits &= bits - 1) {
                    releaseKey(descriptor, opcode, std::uint8_t(word * 64 + __builtin_ctzll(bits)));
                    ++sequence;
                }
            }
        }
        // What the keys remapped hold now, the keyboard's connection closed: only a key that
        // still gives the keyboard's symbols goes back.
        int first = 256;
        int last = -1;
        for (int word = 0; word < 4; ++word) {
            if (taken[word] != 0) {
                first = std::min(first, word * 64 + __builtin_ctzll(taken[word]));
                last = std::max(last, word * 64 + 63 - __builtin_clzll(taken[word]));
            }
        }
        const unsigned char* mapping = nullptr;
        std::size_t mappingSize = 0;
        const bool mappingTaken = any && !keymapMappingReplyTaken.test_and_set();
        if (mappingTaken) {
            unsigned char request[8] = {};
            request[0] = kGetKeyboardMapping;
            const std::uint16_t length = 2;
            std::memcpy(request + 2, &length, sizeof length);
            request[4] = std::uint8_t(first);
            request[5] = std::uint8_t(last - first + 1);
            writeRequest(descriptor, request, sizeof request);
            ++sequence;
            if (awaitReply(descriptor, sequence, monotonicMilliseconds() + 2000, keymapMappingReply, sizeof keymapMappingReply, &mappingSize))
                mapping = keymapMappingReply;
            reachStep(Step::keysRead);
        }
        for (int word = 0; word < 4; ++word) {
            std::uint64_t bits = taken[word];
            while (bits != 0) {
                const int bit = __builtin_ctzll(bits);
                bits &= bits - 1;
                const int keyCode = word * 64 + bit;
                if (!stillOurs(slot, keyCode, mapping, mappingSize, first))
                    continue;
                if (const std::uint8_t length = slot.lengths[keyCode].load())
                    writeRequest(descriptor, slot.requests[keyCode], length);
                else
                    putBackKey(descriptor, std::uint8_t(keyCode));
                ++sequence;
            }
        }
        if (mappingTaken)
            keymapMappingReplyTaken.clear();
        if (locks != 0) {
            writeRequest(descriptor, slot.locksRequest, locks);
            ++sequence;
        }
        writeCoreRequest(descriptor, kGetInputFocus, nullptr);
        ++sequence;
        slot.sequence.store(sequence);
        awaited[awaiting] = descriptor;
        awaitedSlot[awaiting] = &slot;
        awaitedSequence[awaiting] = sequence;
        ++awaiting;
    }
    const long deadline = monotonicMilliseconds() + 2000;
    for (int index = 0; index < awaiting; ++index) {
        awaitReply(awaited[index], awaitedSequence[index], deadline);
        awaitedSlot[index]->handlers.fetch_sub(1);
    }
}

extern "C" void onKeymapSignal(int number, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const struct sigaction& before = keymapPrevious[number];
    const bool ignored = !(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN;
    // A signal the process ignores ends nothing: the keyboards go on typing through their keys
    // and put them back themselves.
    if (ignored) {
        errno = savedErrno;
        return;
    }
    putBackEverything();
    if (isTermination(number))
        keymapTermination.store(true);
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction)
            before.sa_sigaction(number, info, context);
    } else if (before.sa_handler == SIG_DFL) {
        // The default action, as if this handler had never been: it happens once the handler
        // returns (the signal is blocked until then), or at once for a fault that recurs.
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(number, &fallback, nullptr);
        ::raise(number);
    } else if (before.sa_handler != SIG_IGN) {
        before.sa_handler(number);
    }
    errno = savedErrno;
}

void installHandlers()
{
    struct sigaction action = {};
    action.sa_sigaction = onKeymapSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART keeps the process's own blocking calls as they were; SA_ONSTACK runs on the
    // alternate stack where one is set up (a stack overflow has no room left on its own).
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    for (int signal : kTerminationSignals)
        ::sigaction(signal, &action, &keymapPrevious[signal]);
    for (int signal : kCrashSignals)
        ::sigaction(signal, &action, &keymapPrevious[signal]);
}

} // namespace

int attach(xcb_connection_t* connection, std::uint16_t lastSequence, std::uint32_t typistResource, std::uint8_t xtestOpcode)
{
    if (!connection || xcb_connection_has_error(connection))
        return -1;
    std::call_once(keymapHandlersInstalled, installHandlers);
    for (int index = 0; index < kKeymapSlots; ++index) {
        bool expected = false;
        if (!keymapSlots[index].taken.compare_exchange_strong(expected, true))
            continue;
        for (auto& word : keymapSlots[index].keys)
            word.store(0);
        for (auto& word : keymapSlots[index].down)
            word.store(0);
        keymapSlots[index].locksLength.store(0);
        keymapSlots[index].sequence.store(lastSequence);
        keymapSlots[index].typistResource.store(typistResource);
        keymapSlots[index].xtestOpcode.store(xtestOpcode);
        keymapSlots[index].descriptor.store(xcb_get_file_descriptor(connection));
        return index;
    }
    return -1;
}

void detach(int slot)
{
    if (slot < 0 || slot >= kKeymapSlots)
        return;
    keymapSlots[slot].descriptor.store(-1);
    // A handler that took the connection before is still writing to it or waiting for its
    // answer, on another thread (the typing thread, its connection closed by the handler, gives
    // up and ends its keyboard meanwhile). Closed now, the handler's writes would find it gone
    // and the keys would stay remapped: the connection stays open until the handler is done,
    // which its own deadlines bound.
    if (keymapSlots[slot].handlers.load() > 0) {
        reachStep(Step::keyboardWaits);
        while (keymapSlots[slot].handlers.load() > 0) {
            const timespec pause { 0, 1000000 };
            ::nanosleep(&pause, nullptr);
        }
    }
    for (auto& word : keymapSlots[slot].keys)
        word.store(0);
    for (auto& word : keymapSlots[slot].down)
        word.store(0);
    keymapSlots[slot].locksLength.store(0);
    keymapSlots[slot].taken.store(false);
}

bool noteRemapped(int slot, std::uint16_t keyCode, const std::vector<std::uint8_t>& putBackRequest, const std::vector<std::uint32_t>& ourKeysyms)
{
    if (slot < 0 || slot >= kKeymapSlots || keyCode > 255)
        return !keymapEmergencyBegun.load();
    Slot& into = keymapSlots[slot];
    const std::size_t length = putBackRequest.size() <= sizeof into.requests[0] ? putBackRequest.size() : 0;
    std::memcpy(into.requests[keyCode], putBackRequest.data(), length);
    into.lengths[keyCode].store(std::uint8_t(length));
    const std::size_t count = ourKeysyms.size() <= kOurKeysyms ? ourKeysyms.size() : 0;
    std::copy_n(ourKeysyms.begin(), count, into.ours[keyCode]);
    into.oursCount[keyCode].store(std::uint8_t(count));
    into.keys[keyCode / 64].fetch_or(std::uint64_t(1) << (keyCode % 64));
    // After the note: a handler that began before this read takes the key with the others.
    return !keymapEmergencyBegun.load();
}

void noteBack(int slot, std::uint16_t keyCode)
{
    if (slot < 0 || slot >= kKeymapSlots || keyCode > 255)
        return;
    keymapSlots[slot].keys[keyCode / 64].fetch_and(~(std::uint64_t(1) << (keyCode % 64)));
}

bool notePressed(int slot, std::uint16_t keyCode)
{
    if (slot >= 0 && slot < kKeymapSlots && keyCode <= 255)
        keymapSlots[slot].down[keyCode / 64].fetch_or(std::uint64_t(1) << (keyCode % 64));
    // After the note: a handler that began before this read sees the key down and releases it.
    return !keymapEmergencyBegun.load();
}

void noteReleased(int slot, std::uint16_t keyCode)
{
    if (slot < 0 || slot >= kKeymapSlots || keyCode > 255)
        return;
    keymapSlots[slot].down[keyCode / 64].fetch_and(~(std::uint64_t(1) << (keyCode % 64)));
}

void noteLocks(int slot, const std::vector<std::uint8_t>& restoreRequest)
{
    if (slot < 0 || slot >= kKeymapSlots)
        return;
    Slot& into = keymapSlots[slot];
    // Unset while the bytes change: a handler in between sends none rather than half of them.
    into.locksLength.store(0);
    if (restoreRequest.empty() || restoreRequest.size() > sizeof into.locksRequest)
        return;
    std::memcpy(into.locksRequest, restoreRequest.data(), restoreRequest.size());
    into.locksLength.store(std::uint8_t(restoreRequest.size()));
}

bool rowGivesOnly(const std::uint32_t* row, std::size_t rowSize, const std::uint32_t* ours, std::size_t oursCount)
{
    bool any = false;
    for (std::size_t place = 0; place < rowSize; ++place) {
        if (row[place] == 0)
            continue;
        any = true;
        if (std::find(ours, ours + oursCount, row[place]) == ours + oursCount)
            return false;
    }
    return any;
}

bool terminationRequested()
{
    return keymapTermination.load();
}

void setStepHookForTesting(void (*hook)(Step))
{
    keymapStepHook.store(hook);
}

void runForTesting()
{
    putBackEverything();
}

void resetForTesting()
{
    keymapEmergencyBegun.store(false);
    keymapTermination.store(false);
}

TerminationDeferred::TerminationDeferred()
{
    sigset_t termination;
    sigemptyset(&termination);
    for (int signal : kTerminationSignals)
        sigaddset(&termination, signal);
    m_blocked = ::pthread_sigmask(SIG_BLOCK, &termination, &m_previous) == 0;
}

TerminationDeferred::~TerminationDeferred()
{
    if (m_blocked)
        ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

} // namespace venkal::SyntheticKeymapEmergency
