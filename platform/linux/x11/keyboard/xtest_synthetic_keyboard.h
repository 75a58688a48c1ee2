#pragma once

#include "platform/input/synthetic_keyboard.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/synthetic_keymap_journal.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <set>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;

namespace venkal {

class XRawInputStream;
class XKeyboardGrabProbe;
class XPersonKeyboardHold;
struct SpareKeyRemap;
struct XTestLibrary;

// Synthetic keys through XTest on an X connection of its own, with XKB keycodes.
//
// A character the layout lacks is typed through a spare keycode (one without any symbol)
// remapped for the while: each key holds a character in each of up to four groups at two
// levels (the second with Shift), and a run maps the characters of as much of its text as the
// keys hold at once, so a text with hundreds of characters missing from the layout remaps them
// a few times rather than each time a few keys run out. A character in another group than the
// person's is typed with that group locked for its key, the person's group locked again at once.
// Only keycodes without any symbol are borrowed: a media or other special key the layout names
// may be on the person's keyboard, and pressed during a typing it would type a character (and
// lose whatever the desktop has bound to it). Every remapping is recorded on the disk before it is made
// (SyntheticKeymapJournal) and noted for the signal handlers (SyntheticKeymapEmergency), so a
// kill leaves nothing remapped for good: a caught signal puts the keys back on its way out,
// and a keyboard made after a SIGKILL puts back what the killed process left on its display.
// Every key pressed is noted for them too until the server has its release, so a caught signal
// that cuts a stroke or a chord short leaves no key of it down.
//
// A key is mapped to another character only once the focused client has handled the keys
// typed through it, since a client reads the keymap when it handles the change notice (or at
// its next key) and would read the new character for the old key. A client that answers the
// window manager's ping (_NET_WM_PING, most toolkits) is asked: its answer comes after it
// handled every event before the ping. Another, on this machine, is seen to have read its keys
// (xClientInputDrain: nothing unread on its connection, its process waiting for input) and is
// waited for as long as one that takes pings; only one whose reading cannot be seen gets
// `remapHold`. Within a run a ping also goes out behind each burst's keys, waited for by
// nothing: its answer before the notice of another layout tells how much of the run the client
// read in the old one.
class XTestSyntheticKeyboard final : public SyntheticKeyboard {
public:
    // Called with each event just before it is posted (press or release, keycode): the raw
    // input stream's registration, so the event is not counted as the user's.
    using Registration = std::function<void(bool press, std::uint16_t keyCode)>;

    // The steps of a change of the keymap: on the disk, noted for the signal handlers, sent,
    // carried out by the server.
    enum class RemapStep { recorded, noted, sent, changed };

    struct Options {
        // How long a changed mapping is left to reach a client that does not answer a ping, and
        // whose reading cannot be seen, before a key is typed through it.
        std::chrono::milliseconds remapSettle{60};
        // How long typed keys keep their mapping, for a client that does not answer a ping and
        // whose reading cannot be seen, before it changes again or is put back (and the longest
        // wait for an answer): a client
        // re-reads the keymap when it handles the change notice, which comes to it in order with
        // the keys but is handled whenever the client gets to it, and a busy client that reads it
        // after the mapping changed reads the wrong characters.
        std::chrono::milliseconds remapHold{500};
        // How long a client that takes pings is given to answer one (it is busy with the
        // events before it). Its keys are never mapped anew before its answer: a client that has
        // not answered within this ends the typing run unfinished before the next remapping, and
        // the put-back waits as long for it. A busy but live client answers well within it.
        std::chrono::milliseconds pingPatience{10000};
        // How long typing waits for the person's modifier keys to come up.
        std::chrono::milliseconds modifierWait{400};
        // Where the remappings are recorded; empty: SyntheticKeymapJournal::defaultFolder().
        QString journalFolder;
        // Between the keys of a typed text: none, the server queues them in order for the
        // focused client.
        std::chrono::milliseconds keyInterval{0};
        // At most this many spare keycodes are remapped at once.
        int maxSpareKeyCodes = 248;
        // How many groups (up to four) and levels (up to two) each spare key takes.
        std::uint32_t spareKeyGroups = 4;
        std::uint32_t spareKeyLevels = 2;
        // How long a keyboard made after a kill waits for the server to close the killed
        // process's connection before it puts back what that process left remapped.
        std::chrono::milliseconds endedClientPatience{3000};
        // Called at each step of a change of the keymap (on the typing thread, the keyboard's
        // lock held): for tests that place a signal among them.
        std::function<void(RemapStep)> remapStep;
    };

    // `displayName` empty: $DISPLAY.
    XTestSyntheticKeyboard(Registration registration, const QByteArray& displayName, Options options);
    explicit XTestSyntheticKeyboard(Registration registration, const QByteArray& displayName = {});
    ~XTestSyntheticKeyboard() override;

    // The registration with the process's raw input stream of the display.
    static Registration registrationWith(std::shared_ptr<XRawInputStream> stream);

    bool isAvailable() const { return m_available; }

    std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier modifier) override;
    Result<Done, SyntheticKeyError> postKey(std::uint16_t keyCode, bool press) override;
    Result<Done, SyntheticKeyError> typeText(const QString& text) override;
    // In a run, a piece stopped by another layout counts back to what the focused client is
    // known to have handled before it: below zero where an earlier piece told more.
    Result<Done, SyntheticKeyError> typeTextCounted(const QString& text, qsizetype& typedUnits) override;
    qsizetype uncertainUnitsOfLastTyping() override;
    void beginTypingRun() override;
    void endTypingRun() override;
    void expectRunText(const QString& text) override;
    void setRunStopKey(std::function<std::optional<std::uint32_t>()> stopKey) override;
    bool keyboardGrabbedElsewhere() override;

    // Watches the person's keys on the display's raw input stream: a typing does not begin while
    // the last key the person pressed is a dead key or Compose (composePending). Without it the
    // keyboard cannot tell.
    void watchPersonKeys(std::shared_ptr<XRawInputStream> stream);

    // Keycodes without any symbol that typing may remap, highest first.
    std::vector<std::uint16_t> spareKeyCodes();

    // Puts back what keyboards of ended processes left remapped on this display (their
    // records); done when the keyboard is made. The number of keys put back.
    int putBackAbandonedRemaps();

private:
    // Changes the keys' symbols, recorded first; false (nothing changed) when the record or
    // the change failed.
    bool remapKeysLocked(const std::vector<SpareKeyRemap>& remaps);
    void reachRemapStep(RemapStep step);
    // Back to no symbol, then out of the record.
    void putBackKeysLocked(std::vector<std::uint16_t> keyCodes);
    // What a ping of the focused client came to.
    enum class PingAnswer { answered, notAsked, notAnswered };
    // The focused client's answer to a ping by `answerBy`, or, for a client that takes none,
    // `otherwiseUntil`; false (told in the log) when it takes pings and did not answer.
    bool awaitFocusedClientLocked(std::chrono::steady_clock::time_point answerBy, std::chrono::steady_clock::time_point otherwiseUntil,
        const char* unanswered);
    // Whether the process of the client holding the keyboard focus is stopped (SIGSTOP, a
    // debugger): it reads none of its keys until it goes on, however long the hold. False where
    // it cannot be told (a remote client, a server that does not name processes).
    bool focusedClientStoppedLocked();
    // Waits while the focused client's process is stopped, until `until`; the hold for a client
    // that takes no pings starts again once it goes on, from `holdFrom`. False when it was still
    // stopped at `until`.
    bool awaitFocusedClientRunningLocked(std::chrono::steady_clock::time_point until, std::chrono::steady_clock::time_point& holdFrom);
    // For a focused client that takes no pings, whether it has read every event sent to it by
    // `until` (looked at least once); none when its reading cannot be seen.
    std::optional<bool> awaitFocusedClientDrainedLocked(std::chrono::steady_clock::time_point until);
    // Returns once the focused client has handled every key sent so far through remapped keys
    // (its answer to a ping, or the hold since the last of them); false when it takes pings
    // and did not answer within `pingPatience`.
    bool awaitTypedKeysHandledLocked();
    // Returns once the focused client has handled the last keymap change (its answer to a
    // ping, or the settle time); false as above.
    bool awaitRemapHandledLocked();
    // Pings the client of the focused window and waits for its answer until the deadline;
    // notAsked when no client of the focus takes pings. `afterKeys`: the answer to any ping
    // sent since the last key typed through a remapped key will do (what a put-back waits for).
    PingAnswer pingFocusedClientLocked(std::chrono::steady_clock::time_point deadline, bool afterKeys = false);
    // The person's keyboard and the focus as the server has them now, read in one round trip.
    struct KeyboardLook {
        // A modifier (but the locks), a group shift or latch, or any other key is down: no key
        // of ours may combine with it, nor release it.
        bool personKeysDown = false;
        // A key that types the open run's stop key is down.
        bool stopKeyDown = false;
        // Another client holds the keyboard: every key sent now would go to it.
        bool grabbedElsewhere = false;
        std::uint32_t lockedGroup = 0;
        std::optional<std::uint32_t> focus;
    };
    // None when the server did not answer. The keymap change notices read on the way are noted.
    std::optional<KeyboardLook> lookLocked(xkb_keymap* keymap);
    // Looks until the person's keys are up (for at most `modifierWait`), then tells whether keys
    // may go out now and, if not, why; `group`: the group the person must still have locked. Read right before the
    // keys: a wait for the client comes before it, since a key pressed during that wait would
    // combine with every key sent after it.
    std::optional<SyntheticKeyError> awaitKeyboardFreeLocked(xkb_keymap* keymap, std::optional<std::uint32_t> group);
    // Why a look forbids the keys whatever the person's keys are (the stop key, the focus moved,
    // another layout or group); none when it does not.
    std::optional<SyntheticKeyError> refusalOfLookLocked(const KeyboardLook& look, std::optional<std::uint32_t> group);
    // The window holding the keyboard focus now; none when the server did not answer.
    std::optional<std::uint32_t> inputFocusLocked();
    // Whether a key that types the open run's stop key is among the keys down (a keymap
    // query's 32 bytes); false without a stop key.
    bool runStopKeyDownLocked(xkb_keymap* keymap, const std::uint8_t* keysDown);
    // Whether a keymap change notice may be one of this keyboard's own changes: it names only
    // key symbols and their derived parts within the keys this keyboard has written.
    bool ownKeymapChange(std::uint8_t first, std::uint8_t count) const;
    // Widens the keys this keyboard has written by a range.
    void noteOwnWriteLocked(std::uint16_t first, std::uint16_t last);
    // Whether the last key the person pressed gives a dead key or Compose in `group` (unshifted
    // or shifted: the level it was pressed at is not known).
    bool composePendingLocked(xkb_keymap* keymap, std::uint32_t group);
    // Which keys of the keymap begin a dead key or Compose sequence or change a lock, for the
    // person's presses to be told apart; and the counts of such presses taken as the mark.
    void markComposingKeysLocked(xkb_keymap* keymap);
    // Whether the person (on their keyboards, or another client through XTest) pressed such a
    // key since the mark: every press made before the call is counted. The mark moves on.
    struct ComposingPresses {
        bool person = false;
        bool throughXTest = false;
        // Another client's key through the XTest keyboard came among the last piece's keys: it
        // shares their modifiers and keys, so one of them may have come out as another character.
        bool foreignAmongPiece = false;
    };
    ComposingPresses composingPressesSinceMarkLocked();
    Result<Done, SyntheticKeyError> postKeyLocked(std::uint16_t keyCode, bool press);
    // The extension's library, opened at the first call; null (logged) when it is missing.
    const XTestLibrary* xtestLocked();
    // Registers and sends one event without waiting for the server; syncLocked() checks it.
    // Needs xtestLocked() to have given the library.
    // The request's sequence number on this connection.
    unsigned int postUncheckedLocked(std::uint16_t keyCode, bool press);
    // One round trip; false when a request sent before it was refused or the connection broke.
    // Notes keymap changes on the way.
    bool syncLocked();
    // Reads the events queued on the connection, noting keymap changes; true when one was an
    // error (of a request sent unchecked).
    bool readQueuedEventsLocked();
    // One event read from the connection, as readQueuedEventsLocked() takes it; whether it is
    // an error.
    bool takeQueuedEventLocked(void* event);
    // Hears of the focus changes of `window` (none: of no window's) from now on.
    void watchFocusOfLocked(std::uint32_t window);
    // Waits for the person's keys to be up, then holds the person's keyboards for one piece's
    // keys and looks once more under the hold (false when they cannot be held: the piece goes
    // out unheld after the look; `busy` when no key may go out). Let go after the piece with
    // what they typed meanwhile posted again behind it.
    bool holdPersonKeyboardsLocked(xkb_keymap* keymap, std::uint32_t group, std::optional<SyntheticKeyError>& busy);
    void letPersonKeyboardsGoLocked();
    // Lets go on the XTest keyboard of the person's keys posted again that the core keyboard has
    // up. Only while the person's keyboards are held: unheld, the person can press such a key
    // again between the look and the release, which then lets their new press go on the core
    // keyboard at once, and the next hold gives it back as a second press.
    void releasePostedPersonKeysLocked(const std::uint8_t* coreKeysDown);
    // Between typings (and at the end): holds the person's keyboards to do it, when any such key
    // is up.
    void letPostedPersonKeysGoLocked();
    xkb_keymap* currentKeymapLocked();
    // A keymap change notice read on the connection (the event's 32 bytes): the keymap is read
    // again before it is used, the modifier keys found only where the change may have touched
    // them.
    void noteKeymapNoticeLocked(const void* event);
    // Every keycode's core keysyms, as the server has them now.
    struct CoreMapping {
        std::uint16_t first = 0;
        std::uint16_t last = 0;
        int perKey = 0;
        std::vector<std::uint32_t> keysyms;
        std::vector<std::uint32_t> row(std::uint16_t keyCode) const
        {
            const auto start = keysyms.begin() + std::ptrdiff_t(keyCode - first) * perKey;
            return {start, start + perKey};
        }
    };
    std::optional<CoreMapping> coreMappingLocked();
    std::vector<std::uint16_t> spareKeyCodesLocked();
    bool setSpareSymbolsLocked(std::uint16_t keyCode, std::uint32_t keysym);
    // XKB's symbol maps of the keys first ... last, as the server has them.
    std::optional<std::map<std::uint16_t, QByteArray>> readSymbolMapsLocked(std::uint16_t first, std::uint16_t last);
    // Sets the symbol maps of a whole range of keys in one XKB request; false (nothing
    // changed) when the server refused it.
    bool writeSymbolMapsLocked(const std::map<std::uint16_t, QByteArray>& maps);
    // Sets these keys' symbol maps in one request, the keys between them as they are.
    bool changeSymbolMapsLocked(const std::map<std::uint16_t, QByteArray>& changes);
    // The request that gives a key its symbol map back, for the signal handlers.
    std::vector<std::uint8_t> putBackRequest(std::uint16_t keyCode) const;
    // The request that locks `group` again and sets the lock modifiers of `lockMask` to
    // `lockedMods`, for the signal handlers.
    std::vector<std::uint8_t> locksRequest(std::uint32_t group, std::uint8_t lockMask, std::uint8_t lockedMods) const;
    // The signal handlers' slot for this keyboard, its connection named and the handlers
    // installed on first use; -1 when none could be had.
    int emergencySlotLocked();
    // A remapped key's characters, by group and level (group * 2 + level; 0: none).
    using KeyPlaces = std::array<std::uint32_t, 8>;
    // Records what is remapped now with each key's symbol map before, and what `previous`
    // gives a key of a change not made yet.
    bool recordRemapsLocked(const std::map<std::uint16_t, KeyPlaces>& remapped, const std::map<std::uint16_t, KeyPlaces>& previous);
    // Names `keyCodes` in the record before they go down through XTest, so the next start
    // releases them after a kill. The record names every key pressed so far, down or up again:
    // it is written only when a key joins, a few times in a process's life, and a release of a
    // key the XTest keyboard has up changes nothing.
    void recordHeldLocked(const std::vector<std::uint16_t>& keyCodes);
    // Locks the group for the keys sent next (no round trip).
    void lockGroupLocked(std::uint32_t group);
    // Names this connection in the record and gives it a resource the signal handlers name.
    void nameConnectionLocked();
    // Whether the server still holds the connection an ended process's record names.
    bool endedClientConnectedLocked(const SyntheticKeymapJournal::Client& client);
    // Puts back the remappings a run kept, once their hold is over (waiting for the rest of it).
    void restoreHeldRemapsLocked(std::unique_lock<std::recursive_mutex>& lock);
    void restorerLoop();

    Registration m_registration;
    Options m_options;
    QByteArray m_displayName;
    std::recursive_mutex m_mutex;
    xcb_connection_t* m_connection = nullptr;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    // The modifier keys of m_keymap, found once per keymap: the search builds a state per key.
    std::map<SyntheticModifier, std::optional<std::uint16_t>> m_modifierKeyCodes;
    std::int32_t m_deviceId = -1;
    // A keymap change was seen since m_keymap was read.
    bool m_keymapStale = false;
    // An error event read while waiting for something else: the next syncLocked() reports it.
    bool m_errorSeen = false;
    // Typing runs open now, the spare keys a run left remapped and when a key last went
    // through them; the restorer thread puts them back once no run is open and the hold is over.
    int m_runDepth = 0;
    // Why the open run stopped typing (the person's keys stayed down, or the process ends).
    std::optional<SyntheticKeyError> m_runGaveUp;
    // The group the person had locked as the outermost run began.
    std::optional<std::uint32_t> m_runGroup;
    // A change of the keymap that is not this keyboard's own was seen since the outermost run
    // (or the typing outside a run) began: the plan and the spare keys' characters it relied on
    // may be gone.
    bool m_foreignKeymapChange = false;
    // The sequence number the first notice of that change carried: the last of this
    // connection's requests the server had handled when the change was made.
    std::optional<unsigned int> m_foreignChangeSequence;
    // The sequence number the first notice of the run's focus window losing the focus carried:
    // the last of this connection's requests the server had handled when another client moved it.
    std::optional<unsigned int> m_focusLeftSequence;
    // The same of the first notice that a grab of the keyboard took the focus from it during the
    // run, and whether that grab has ended.
    std::optional<unsigned int> m_grabbedSequence;
    bool m_grabEnded = false;
    // The run's focus window whose focus changes this connection hears of.
    std::uint32_t m_watchedFocus = 0;
    // The units of the last typing's stopped piece that went out after that change.
    qsizetype m_uncertainUnits = 0;
    // The person's keys: the stream, and the last key other than a modifier the person pressed.
    std::shared_ptr<XRawInputStream> m_personKeysStream;
    XRawInputStream::Subscription m_personKeys;
    std::shared_ptr<std::atomic<std::uint32_t>> m_lastPersonKey = std::make_shared<std::atomic<std::uint32_t>>(0);
    // Shared with the stream's handler: the keys that would combine with the next key typed (or
    // change its case), and the presses of them counted since the stream was watched.
    struct ComposingKeyWatch {
        std::mutex lock;
        std::array<bool, 256> composing {};
        std::uint64_t personPresses = 0;
        std::uint64_t xtestPresses = 0;
        // Our own key events the XTest keyboard gave, in the server's order, and for each key
        // event another client sent through it since the last look, how many of ours came first.
        std::uint64_t ownXTestEvents = 0;
        std::vector<std::uint64_t> foreignXTestAfterOwn;
        // The other clients' keys down on it now, and which of our events went out over one.
        std::array<bool, 256> foreignDown {};
        std::vector<std::uint64_t> ownOverForeignDown;
    };
    std::shared_ptr<ComposingKeyWatch> m_composingWatch = std::make_shared<ComposingKeyWatch>();
    std::uint64_t m_personComposingMark = 0;
    // Such a key of the person's was among those held back while a piece went out.
    bool m_personComposedWhileHeld = false;
    // The locked modifiers the last look saw.
    std::uint8_t m_lastLookLockedMods = 0;
    std::uint64_t m_xtestComposingMark = 0;
    // Our own key events registered with the input stream, and the range of them the last
    // piece's keys were.
    std::uint64_t m_ownKeyEventsRegistered = 0;
    std::uint64_t m_lastPieceFirstOwnEvent = 0;
    std::uint64_t m_lastPieceEndOwnEvent = 0;
    // The range of keys this keyboard has written (its own changes' notices name only these).
    std::uint16_t m_ownFirstKey = 0;
    std::uint16_t m_ownLastKey = 0;
    // The window that held the keyboard focus as the outermost run began: the keys of the run
    // go out only while it still holds it, checked in the same round trip as the keys go out after.
    std::optional<std::uint32_t> m_runFocus;
    // The open run's stop key, asked with each piece's keys.
    std::function<std::optional<std::uint32_t>()> m_runStopKey;
    std::vector<std::uint16_t> m_heldRemaps;
    std::condition_variable_any m_restorerWake;
    bool m_stopping = false;
    std::thread m_restorer;
    std::uint8_t m_xkbFirstEvent = 0;
    // Made with the first piece: it asks the server for XInput 2.
    std::unique_ptr<XPersonKeyboardHold> m_personHold;
    std::unique_ptr<XKeyboardGrabProbe> m_grabProbe;
    // The person's keys posted again as pressed and not yet released through XTest.
    std::set<std::uint16_t> m_personKeysPostedDown;
    // The keys the record names as pressed through XTest (recordHeldLocked).
    std::set<std::uint16_t> m_heldRecorded;
    // XTest's major opcode on this server, for the signal handlers' releases.
    std::uint8_t m_xtestOpcode = 0;
    bool m_available = false;
    // The extension's library, opened with the first key posted; null until then (and when it
    // is missing, which leaves no key posted).
    const XTestLibrary* m_xtest = nullptr;
    // Every key remapped now and its characters, as recorded; the connection and slot the
    // signal handlers put them back through.
    std::map<std::uint16_t, KeyPlaces> m_remapped;
    // The record names the person's locked group: a stroke has been typed in another since the
    // keys were taken.
    bool m_lockedGroupRecorded = false;
    // What the open run types after the piece typed now, as it told.
    std::u32string m_runLookahead;
    // Their XKB symbol maps before they were taken, and the range of keycodes XKB's requests name.
    std::map<std::uint16_t, QByteArray> m_originalSymbolMaps;
    std::uint8_t m_xkbMinKeyCode = 8;
    std::uint8_t m_xkbMaxKeyCode = 255;
    std::unique_ptr<SyntheticKeymapJournal> m_journal;
    xcb_connection_t* m_emergencyConnection = nullptr;
    std::uint16_t m_emergencyLastSequence = 0;
    int m_emergencySlot = -1;
    // The connection named in the record, and its resource for the signal handlers.
    bool m_connectionNamed = false;
    std::uint32_t m_connectionMarker = 0;
    // When a key last went through a remapped key.
    std::chrono::steady_clock::time_point m_lastRemappedKeyAt;
    // When the put-back last found the focused client's process stopped, and when the
    // outermost run last ended.
    std::chrono::steady_clock::time_point m_focusStoppedAt;
    std::chrono::steady_clock::time_point m_runEndedAt;
    // The ping: atoms, the window asked (cached for the focus window it was found from), its
    // serial, and the root window whose client messages this connection hears.
    std::uint32_t m_wmProtocolsAtom = 0;
    std::uint32_t m_pingAtom = 0;
    bool m_pingAtomsAsked = false;
    std::uint32_t m_pingFocus = 0;
    std::uint32_t m_pingWindow = 0;
    std::uint32_t m_pingSerial = 0;
    // m_pingSerial when a key last went through a remapped key.
    std::uint32_t m_pingSerialAtKeys = 0;
    std::uint32_t m_root = 0;
    bool m_listeningOnRoot = false;
    // Within a run: the units whose keys went out in its earlier pieces, and how many of them
    // the focused client is known to have handled before another layout was loaded (a client
    // that reads late looks its keys up in the layout it has by then).
    qsizetype m_runUnitsSent = 0;
    qsizetype m_runUnitsHandled = 0;
    // The units of the running piece that went out so far, while one runs.
    const qsizetype* m_pieceUnitsSent = nullptr;
    // The run's pings not yet answered, with the units that had gone out when each was sent.
    std::vector<std::pair<std::uint32_t, qsizetype>> m_runPingsOut;
    // The process of the run's focus window, for a client that takes no pings: whether it has
    // read everything is seen on this machine without asking the server.
    std::optional<std::uint32_t> m_runClientProcess;
    std::chrono::steady_clock::time_point m_runDrainLookedAt;
    // Units the client was seen to have read all of, counted once the next look's answers come
    // with no notice of another layout before them.
    std::optional<qsizetype> m_runDrainedUnits;
    qsizetype runUnitsSentLocked() const { return m_runUnitsSent + (m_pieceUnitsSent ? *m_pieceUnitsSent : 0); }
    void noteRunKeysHandledLocked(qsizetype units);
    // A ClientMessage read on the connection: an answer to one of the run's pings counts the
    // keys before it as handled, unless the notice of another layout came first.
    void noteRunPingAnswerLocked(const void* clientMessage);
    // The window above `focus` that takes pings (cached for the focus); XCB_NONE when none does.
    std::uint32_t pingWindowOfLocked(std::uint32_t focus);
    // Sends a ping to the ping window, unflushed; its serial.
    std::uint32_t sendPingLocked();
    // Before a piece, without asking the server: whether a client that takes no pings has read
    // every key so far (confirmed by the look that follows).
    void lookRunClientDrainedLocked();
    // Right behind a burst's keys, in the same flush: a ping that nothing waits for, whose
    // answer any reader of the connection takes. One at a time.
    void pingBehindBurstLocked(qsizetype unitsAfterBurst);
    Result<Done, SyntheticKeyError> typePieceLocked(const QString& text, qsizetype& typedUnits);
};

} // namespace venkal
