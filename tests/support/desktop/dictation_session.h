#pragma once

#include "tests/support/files/stored_defaults_copy.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class QImage;

namespace venkal {
class UserDefaults;
}

namespace venkal::testing {

class ClipboardOwnerProcess;
class PrivateEvolutionDataServer;
class PrivatePulseServer;
class TargetApp;
class TestDesktop;

// A child program whose output (stdout and stderr together) goes to a log file as it comes
// and is kept for waits on its lines. SIGTERM, then SIGKILL, when the object goes.
class LoggedChild {
public:
    LoggedChild(QString name, QString logPath);
    ~LoggedChild();
    LoggedChild(const LoggedChild&) = delete;
    LoggedChild& operator=(const LoggedChild&) = delete;

    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment);
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    // Sends SIGTERM and waits for the exit; false when it had to be killed.
    bool terminate(std::chrono::milliseconds patience);
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

    // Everything it wrote so far.
    QByteArray output();
    // Waits (running the event loop) until its output holds the text; false after the wait
    // deadline or when the program ended.
    bool waitForOutput(const QByteArray& text);
    const QString& logPath() const { return m_logPath; }
    QString errorText() const { return m_error; }

private:
    void collect();

    QString m_name;
    QString m_logPath;
    QProcess m_process;
    QByteArray m_output;
    QString m_error;
};

// The virtual microphone of a PrivatePulseServer, fed at the pace of a device: from the first
// clip on, the clips and silence between them, until release() closes the pipe. Start it once
// the recording runs and release it once the recording ended.
class MicrophoneFeed {
public:
    explicit MicrophoneFeed(QString fifo);
    ~MicrophoneFeed();
    MicrophoneFeed(const MicrophoneFeed&) = delete;
    MicrophoneFeed& operator=(const MicrophoneFeed&) = delete;

    // float32 stereo 48 kHz samples, played next after what is playing.
    void play(std::vector<float> samples);
    // Silence no more: the pipe is closed once the clips went in.
    void release();
    // True once every clip handed to play() went into the pipe.
    bool idle() const;
    // True once the sound server has read every clip out of the pipe and `tail` of the silence
    // after it: what a recording holds by then is the whole of the words (its own capture hands
    // on what the server read in fragments of a few milliseconds). Audio time, so it stretches
    // with a loaded machine as the recording does. False while the pipe is closed.
    bool heardThrough(std::chrono::milliseconds tail = std::chrono::milliseconds(100)) const;
    // Whether the pipe could be opened, once a clip played.
    bool connected() const { return m_connected; }
    // How many times a write found the pipe full for 200 ms: the sound server stopped reading
    // it (its client stopped taking the sound).
    int stalledPolls() const { return m_stalledPolls.load(); }
    // "N of M samples written, ..." for a failure message.
    QString status() const;

private:
    void run();

    QString m_fifo;
    mutable std::mutex m_lock;
    std::vector<float> m_queue;
    size_t m_played = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_open { false };
    std::atomic<int> m_writeErrno { 0 };
    std::atomic<qint64> m_stalledPolls { 0 };
    // Bytes written into the pipe since it was opened, where the last clip ended among them
    // (-1: not yet), and what the pipe held unread after the last write.
    std::atomic<qint64> m_writtenBytes { 0 };
    std::atomic<qint64> m_clipEndBytes { -1 };
    std::atomic<qint64> m_unreadBytes { 0 };
    std::thread m_thread;
};

// A spoken clip for the microphone: espeak-ng says the words, sox makes them float32 stereo
// 48 kHz. Empty samples and an error text when either tool is missing or fails.
struct SpokenClip {
    std::vector<float> samples;
    double seconds = 0;
    QString wavPath;
    QString error;

    static SpokenClip make(const QString& words, const QString& folder);
};

// Windows of the test display, through a connection of the test's own.
class DesktopWindows {
public:
    explicit DesktopWindows(const QByteArray& displayName);
    ~DesktopWindows();
    DesktopWindows(const DesktopWindows&) = delete;
    DesktopWindows& operator=(const DesktopWindows&) = delete;

    bool isConnected() const;
    // XGetInputFocus.
    quint32 inputFocus();
    // The window's top-level frame as the window manager placed it, and whether the window is
    // viewable.
    struct Placement {
        quint32 window = 0;
        bool viewable = false;
        QRect frame;
    };
    // Every window whose WM_WINDOW_ROLE is `role`, at any depth.
    QList<Placement> windowsWithRole(const QByteArray& role);
    // The window's WM_WINDOW_ROLE, empty when it has none; none when the window is gone.
    std::optional<QByteArray> roleOf(quint32 window);
    // The window `window` belongs to (its WM_TRANSIENT_FOR), as the window manager placed it.
    std::optional<Placement> ownerOf(quint32 window);
    // Whether a popup menu or a combo box's list is on the screen: the toolkit keeps those out
    // of the accessibility tree, so a test that picks from one with the keys waits for it here.
    bool popupMenuShown();
    // Those shown, where they are (a picture of what one holds frames it with its window).
    QList<Placement> popupMenus();
    // Whether `window` is `ancestor` or below it.
    bool isWithin(quint32 window, quint32 ancestor);
    // The sides of the pictures the window's icon property (_NET_WM_ICON) holds, in its order;
    // none when it has no such property.
    QList<QSize> iconSizes(quint32 window);
    // The process (_NET_WM_PID) of the window that holds the input focus, or of the nearest
    // window above it that names one.
    std::optional<qint64> focusedProcess();
    QRect screen() const;
    // What the screen shows in `area` (clipped to the screen), as a PNG at `path`; false when
    // the server gave no image or the file could not be written.
    bool savePicture(const QRect& area, const QString& path);
    // The same pixels as an image; none when the server gave none.
    std::optional<QImage> picture(const QRect& area);

private:
    QList<Placement> windowsWhere(const std::function<bool(quint32 window)>& matches);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// Samples XGetInputFocus every 20 ms on a thread with its own connection, and keeps every
// sample that was not `expected` nor a window below it.
class InputFocusSampler {
public:
    InputFocusSampler(const QByteArray& displayName, quint32 expected);
    ~InputFocusSampler();
    InputFocusSampler(const InputFocusSampler&) = delete;
    InputFocusSampler& operator=(const InputFocusSampler&) = delete;

    void stop();
    int sampleCount() const { return m_samples; }
    // "window 0x... at +123 ms" for every foreign sample.
    QStringList strays() const;

private:
    void run(QByteArray displayName);

    quint32 m_expected;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_samples { 0 };
    mutable std::mutex m_lock;
    QStringList m_strays;
    std::thread m_thread;
};

// CLOCK_MONOTONIC in microseconds, the clock of the target application's lines.
qint64 monotonicMicroseconds();

// The whole private session of one dictation with the real program: a 1920x1080 desktop
// (Options::screen; Xvfb, or Xephyr to watch) with openbox, the session bus, the accessibility bus and an
// unlocked keyring; PulseAudio with the virtual microphone; the test backend and identity
// service as a process of their own on loopback ports the system picks, handed to Venkal; the
// target application with its single-line field holding "Note: " and the focus; the clipboard
// owner holding "keep-me"; then Venkal itself with fresh folders and settings as after
// onboarding. Every process logs into logDirectory(), which stays when a step failed.
class DictationSession {
public:
    struct Options {
        QString venkalProgram;
        QString backendProgram;
        // The origins the build was configured with (http://127.0.0.1:<port>): the session's
        // backend listens on ports of its own and hands them to Venkal in their stead.
        QString backendOrigin;
        QString identityOrigin;
        bool nested = false;
        // A pause between the steps, for a person watching.
        std::chrono::milliseconds pace { 0 };
        QString transcript = QStringLiteral("Hello from Venkal.");
        // Runs once the desktop and the target are up, just before Venkal starts (a client
        // that takes something from the desktop first); a text it returns fails the start.
        std::function<QString()> beforeVenkal;
        // Personal dictionary entries (a preferred spelling and its aliases), stored before
        // Venkal starts as terms a person added by hand: under the key a start without an
        // account reads, and under the scope of the first guest account the session's identity
        // service signs up (the account a fresh start adopts).
        QList<std::pair<QString, QStringList>> dictionaryEntries;
        // A custom assistant of the user's own, in polish mode (or the one it names) with instructions of its own (its
        // dictations go out with a custom prompt), stored before Venkal starts in the assistant
        // workspace document the program keeps, under the same two scopes as the dictionary.
        // Its global shortcut is stored in the program's key numbering; `keys` is the same
        // combination for xdotool.
        struct CustomAssistant {
            QString name;
            QString instructions;
            quint32 keyCode = 0;
            quint32 modifiers = 0;
            QString keys;
            // Its mode as the workspace stores it ("write": the professional assistant's panel).
            QString mode = QStringLiteral("polish");
        };
        std::optional<CustomAssistant> customAssistant;
        // The answer to the correction-learning question, stored with the assistants as the
        // program keeps it ("enabled", "disabled"); absent: never asked.
        std::optional<QString> correctionLearningConsent;
        // An Obsidian vault of the session's own (vaultFolder(), empty), stored before Venkal
        // starts as a connector the user added and switched on, in the program's stored form.
        bool vaultConnector = false;
        // Gnote's note service on the desktop's bus, where a Notes connector writes.
        bool notes = false;
        // A Notes connector switched on, stored before Venkal starts, writing into that Gnote
        // (started for it as `notes` starts it); read its notes with GnoteNotes on the desktop's bus.
        bool notesConnector = false;
        // The Smart Actions list as the program stores it with the assistants
        // ("contentActionConfiguration": custom actions, order, last used); absent: the default.
        std::optional<QJsonObject> contentActionConfiguration;
        // Snippets of the user's own (a title and a body each, in their order), stored with the
        // assistants before Venkal starts.
        QList<std::pair<QString, QString>> commonTexts;
        // A first start: no onboarding outcome is stored, so the onboarding window opens over the
        // main window (and holds the assistants' shortcuts for its demos); start() leaves it in front.
        bool firstRun = false;
        // The internal test pages (Diagnostics and the voice lab) shown: the test-UI switch on
        // beside internal test mode.
        bool internalTestPages = false;
        // The arguments `venkalProgram` starts with (none for Venkal itself; the workflow harness's
        // hub mode takes its instruction here).
        QStringList venkalArguments;
        // The program restartVenkal() starts, without arguments, when it is not `venkalProgram`
        // (the real program after the workflow harness, on the same folders).
        QString restartProgram;
        // Evolution Data Server on the session's bus over the desktop's folders, with its default
        // task list (taskListSource()) and one more list nothing should write to
        // (otherTaskListSource()); stored before Venkal starts as a Reminders connector the user
        // added and switched on, which writes to the default list.
        bool remindersConnector = false;
        // The same task lists with no connector stored: what the user connects from Venkal.
        bool taskLists = false;
        // With the task lists: the second one ("Errands") the desktop's default, in the
        // desktop's shared settings, so the Reminders connector writes to it and a test can
        // remove it while a plan is shown (the built-in list cannot be removed).
        bool otherTaskListDefault = false;
        // A Todoist connector switched on, stored before Venkal starts, its API token saved in
        // the session's keyring the way the program keeps connector secrets (never in the
        // settings file).
        std::optional<QString> todoistToken;
        // A Calendar connector switched on, stored before Venkal starts, writing to the desktop's
        // calendar in the session's Evolution Data Server (started as for remindersConnector).
        bool calendarConnector = false;
        // With it, a second calendar ("Work", otherCalendarSource()) beside the desktop's own,
        // one a test can remove while a plan is shown.
        bool otherCalendar = false;
        // A mail account ("E2E Mail", mailAccountAddress()) in the session's Evolution Data Server
        // (started as for remindersConnector) and a Mail connector switched on, stored before
        // Venkal starts: its drafts go into the desktop's local drafts folder.
        bool mailConnector = false;
        // More connectors switched on, stored after the ones above: the kind, the shown name, any
        // further fields of the stored form, and a token saved in the session's keyring as
        // todoistToken's is. connectorID(kind) names each one's id once the session started.
        struct Connector {
            QString kind;
            QString name;
            QJsonObject fields;
            std::optional<QString> token;
        };
        QList<Connector> connectors;
        // The desktop runs no secret service (no keyring on its bus): the program keeps no
        // session from one start to the next.
        bool secretService = true;
        // The keyring's unlock prompt opens as a window on the desktop for the test to answer
        // (TestDesktop::Options::unlockPrompter).
        bool keyringUnlockPrompter = false;
        // An account signed in earlier that is not a guest (a provider's sign-in): its session
        // stored before Venkal starts through the program's own session store (the metadata in
        // the defaults document, the tokens in the session's keyring), its ID token expired, so
        // that the program refreshes it at the identity service, which knows its refresh token.
        // The seeded dictionary and workspace then go under this account's scope instead of the
        // first guest's.
        struct SignedInAccount {
            QString uid;
        };
        std::optional<SignedInAccount> signedInAccount;
        // Accounts besides it that the test backend's identity service knows, for a test that
        // switches the stored sign-in to one of them (switchStoredAccount()).
        QStringList otherSignedInAccounts;
        // The official catalog the test backend starts with (its --catalog scenario); absent: "ok".
        std::optional<QString> officialCatalog;
        // The voice translation's learning extension added from Discover and switched on (the
        // catalog must list it, as "studio" does), with its levels at their defaults.
        bool learningExtension = false;
        // Official actions added from Discover, as the Smart Actions list and the Discover page
        // store them (the catalog must list them, as "ok" and "studio" do): an official entry of
        // `contentActionConfiguration`'s custom actions, at the end of its order when it has one,
        // and an enabled added item with no parameters of its own.
        struct OfficialAction {
            QString id;
            QString title;
            QString systemImageName;
        };
        QList<OfficialAction> officialActions;
        // The official catalog a previous build fetched and kept with Discover's state in the
        // workspace document ("cachedCatalog", in the catalog's own form, fetched an hour ago):
        // what a start reads while the catalog cannot be fetched.
        std::optional<QJsonObject> cachedOfficialCatalog;
        // Settings stored before Venkal starts in the program's settings document, as a person
        // who chose them left them ("interfaceLanguage": "japanese", "appearanceMode": "nocturne");
        // keys left out take the program's documented values. Empty: nothing stored.
        QJsonObject settings;
        // A profile an earlier session kept (saveProfile()): its folders stand in for the fresh
        // ones before Venkal starts, and `settings` is stored over its own settings. The account
        // it was signed in with, when not a guest, is `signedInAccount` unless one is given.
        QString profile;
        // More of Venkal's environment (QT_SCALE_FACTOR, say), and the desktop's size.
        QMap<QString, QString> environment;
        QSize screen { 1920, 1080 };
    };

    // Why a build cannot run the session (its origins are not loopback ones), empty when it can:
    // a test skips with it.
    static QString missingLoopbackOrigins(const Options& options);

    explicit DictationSession(Options options);
    ~DictationSession();
    DictationSession(const DictationSession&) = delete;
    DictationSession& operator=(const DictationSession&) = delete;

    // Starts everything, up to Venkal running with the target in front. Empty on success,
    // else which step failed and why.
    QString start();
    // Copies every log and the program's data to a folder that outlives the test (under
    // VENKAL_E2E_LOGS, else /tmp) and returns it; called by a test that failed. Ends Venkal first,
    // so that its last lines are in.
    QString keepLogs();
    QString logDirectory() const;

    TestDesktop& desktop() { return *m_desktop; }
    TargetApp& target() { return *m_target; }
    DesktopWindows& windows() { return *m_windows; }
    MicrophoneFeed& microphone() { return *m_microphone; }
    PrivatePulseServer& pulse() { return *m_pulse; }
    ClipboardOwnerProcess& clipboardOwner() { return *m_clipboardOwner; }
    LoggedChild& venkal() { return *m_venkal; }
    LoggedChild& backend() { return *m_backend; }
    // The program's lines logged at the critical level so far (none is expected of a run that went well).
    QStringList criticalLines() const;
    // Every line holding `text` that any run of the program in this session logged, restarts
    // included (each run logs to its own file).
    QStringList programLinesHolding(const QByteArray& text);
    const Options& options() const { return m_options; }
    // One more variable of Venkal's environment from its next start on (Options::beforeVenkal
    // may set one that needs the backend's origin, a relay in front of it say).
    void setVenkalEnvironment(const QString& name, const QString& value) { m_options.environment.insert(name, value); }
    // The program and arguments Venkal's next start runs (a wrapper that prepares the program's
    // world, a small file system under one of its folders say, and then runs Venkal itself).
    void setVenkalProgram(const QString& program, const QStringList& arguments)
    {
        m_options.venkalProgram = program;
        m_options.venkalArguments = arguments;
    }
    // Venkal's data folder (XDG_DATA_HOME/Venkal), where the ledger and the history live.
    QString venkalDataFolder() const;
    QString venkalConfigFolder() const;
    // The program's local analytics log (one JSON object a line) under the desktop's state folder.
    QString analyticsLogPath() const;
    // The seeded vault's folder (Options::vaultConnector).
    QString vaultFolder() const { return m_home + QStringLiteral("/Vault"); }
    // The session's task lists (Options::remindersConnector), as EDS sources: the default one
    // the Reminders connector writes to, and another; read them with EdsTaskListReader on the
    // desktop's bus.
    static QString taskListSource() { return QStringLiteral("system-task-list"); }
    // Ends the session's calendar service, its registry left running, as a desktop whose
    // service died: the task lists and calendars are listed and cannot be opened.
    void stopCalendarService();
    static QString otherTaskListSource() { return QStringLiteral("venkal-e2e-errands"); }
    static QString otherCalendarSource() { return QStringLiteral("venkal-e2e-work"); }
    static QString mailAccountAddress() { return QStringLiteral("e2e@mail.example"); }
    // The stored connectors' identifiers, by kind ("obsidian_vault", "apple_reminders",
    // "apple_notes", "todoist_api").
    QString connectorID(const QString& kind) const { return m_connectorIDs.value(kind); }
    // A connector's token as the keyring holds it, read the way the program reads it; none when
    // there is none or the keyring cannot say (locked or gone).
    std::optional<QString> connectorToken(const QString& connectorID) const;
    // Ends Venkal with SIGTERM and starts it again on the same folders and settings, its output
    // in a log of its own (venkal-restarted-N.log); empty once its window is on screen again and
    // the target is in front, else why not.
    QString restartVenkal();
    // Venkal started once more while it runs, as a person starts it again from the launcher: the
    // second start hands the running one the request to show its window, and ends. Empty once it
    // ended so, else why not (its log is venkal-second-start-N.log).
    QString startVenkalAgain();
    // Ends Venkal with SIGKILL, as a crash or a power cut ends it: nothing is flushed. True once
    // it has ended.
    bool killVenkal();
    // The connector list as the program stored it (the workflow connector list of its defaults
    // document), each connector's record; empty when none is stored. With `profile`, as a
    // profile saveProfile() kept there holds it.
    QJsonArray storedConnectors(const QString& profile = {}) const;
    // A document the program keeps in its defaults for the session's account ("key" and the
    // account's scope: "venkal.personal-dictionary.v1", "venkal.correction-learning-evidence.v1"),
    // as it stored it; none when none is stored. With `profile`, as a kept profile holds it.
    QJsonDocument storedAccountDocument(const QString& key, const QString& profile = {}) const;
    // The documents under `keys`, in order, read from one copy of the defaults: documents that
    // must agree (the dictionary and the evidence it rests on) are read as they stood together.
    QList<QJsonDocument> storedAccountDocuments(const QStringList& keys, const QString& profile = {}) const;
    // Ends Venkal with SIGTERM, so that it writes out what it holds, and copies its folders
    // (config, data and state, as the program left them) into `folder`, replacing what an
    // earlier copy put there; Options::profile starts a later session on them. Empty on
    // success, else why not.
    QString saveProfile(const QString& folder);
    // The workspace document the program keeps for the guest account a fresh start adopts; with
    // `profile`, its copy in a profile saveProfile() kept there.
    QString workspaceDocumentPath(const QString& profile = {}) const;
    // The test backend's custom-assistant functions: POST /__agents (a "fault" or a "seed",
    // tools/fake_backend.cpp), false when refused or unanswered; GET /__agents, what the backend
    // stored and its log ({"creates", "accounts", "log"}), none when unanswered.
    bool scriptBackendAgents(const QJsonObject& asked);
    std::optional<QJsonObject> backendAgents();
    // The profile a person has at every start after the first: the first start signed its guest
    // up; once the program stored that session (storedSessionAccount()), Venkal is ended with
    // SIGTERM and started again, and restores the guest from the keyring as a person's later
    // starts do. Empty, else why not.
    QString restartOnStoredGuest();
    // The account of the sign-in session the program keeps for its next start (its metadata in
    // the defaults document, its tokens in the keyring); empty before it stored one.
    QString storedSessionAccount() const;
    // The stored sign-in replaced by that of `uid`, one of the accounts the test backend knows
    // (Options::signedInAccount, otherSignedInAccounts), as a sign-in made elsewhere on the same
    // keyring replaces it; the readings of the account's stores follow it (the account signed in
    // already: its sign-in stored again, in both halves). Only while Venkal does
    // not run (after killVenkal()); restartVenkal() then starts it on that account. Empty, else
    // why not.
    QString switchStoredAccount(const QString& uid);
    // The settings' half of the stored sign-in put back to what `uid`'s session left there before
    // switchStoredAccount() moved on, while the keyring keeps the session stored since: two
    // profiles on one keyring, the other's sign-in replaced the keyring's item and this profile's
    // settings still name `uid`. The readings of the account's stores follow `uid`. Only while
    // Venkal does not run. Empty, else why not.
    QString nameStoredAccountOverTheKeyrings(const QString& uid);
    // A document of the program's file store for the session's account ("venkal.expression-history.v1"),
    // as the program names it; with `profile`, its copy in a profile saveProfile() kept there.
    QString storeDocumentPath(const QString& key, const QString& profile = {}) const;
    // The process of a well-known name on the desktop's session bus ("org.gnome.Gnote"); 0 when
    // none owns it.
    qint64 busNameOwnerProcess(const QString& name) const;
    // Where the session's test backend and identity service listen.
    QString backendOrigin() const { return m_backendOrigin; }
    QString identityOrigin() const { return m_identityOrigin; }
    // The backend's polish request log, one JSON object per request.
    QList<QJsonObject> polishRequests() const;

    // Activates the target's window and focuses a field; false with the reason.
    QString focusTarget(const QString& field);
    // The same for another target program a test started on the session's desktop.
    QString focusTarget(TargetApp& target, const QString& field);
    // Makes Venkal's main window (titled "Venkal") the active window, as a person who opens it
    // from the launcher has it, or another window of Venkal's by its whole title (a plain text,
    // used as a pattern), as a person who comes back to it; empty, else why not.
    QString activateVenkalWindow(const QString& title = QStringLiteral("Venkal"));
    // The X window of Venkal's shown window by its whole title (as above), or nothing and why.
    std::optional<quint64> venkalWindow(QString& why, const QString& title = QStringLiteral("Venkal"));
    // The keys, through XTest as a person presses them: the base shortcut (a double tap of
    // Control) and one Control tap. Returns the CLOCK_MONOTONIC time of the last press, in
    // microseconds, or -1 when xdotool failed.
    qint64 doubleTapControl();
    qint64 tapControl();
    qint64 pressKey(const QString& key);
    // The text typed key by key into whatever has the keyboard, as a hand types it; false when
    // xdotool failed.
    bool typeText(const QString& text);
    // Whether the recording HUD (window role "venkal-status-hud") is mapped.
    bool statusHudShown();
    // One dictation of the clip into whatever has the focus: the double tap, the words, the
    // stop tap. Empty on success, else the step that failed; `stopPressedAt` is the stop
    // press's CLOCK_MONOTONIC time in microseconds. The microphone is released after the stop.
    QString dictate(const SpokenClip& clip, qint64* stopPressedAt = nullptr);
    // The same with the custom assistant's own shortcut, which starts and stops its recording.
    QString dictateWithCustomAssistant(const SpokenClip& clip, qint64* stopPressedAt = nullptr);
    // The same with an assistant's shortcut as xdotool names its keys ("ctrl+alt" for the
    // voice translation's Ctrl+Alt chord), pressed to start and again to stop.
    QString dictateWithShortcut(const QString& keys, const SpokenClip& clip, qint64* stopPressedAt = nullptr);
    // One recording of the clip that `start` begins and `stop` ends, the words played once
    // `recording` holds (a recording without the status HUD, such as the Smart Actions panel's
    // spoken instruction, names its own sign); empty on success, else the step that failed.
    QString speakBetween(const std::function<qint64()>& start, const std::function<bool()>& recording,
        const std::function<qint64()>& stop, const SpokenClip& clip);
    // How the test backend's polish functions answer from now on (FakePolishFunctions'
    // scenarios: "ok", "slow", ...), and with `transcript` what they say; false when it refused
    // or did not answer.
    bool setBackendScenario(const QString& scenario, const std::optional<QString>& transcript = std::nullopt);
    // The test backend and its identity service restart on the same origins: every ID token,
    // refresh token and admission credential issued so far is unknown from now on
    // (POST /__forget_sessions); false when it did not answer.
    bool forgetBackendSessions();
    // The signed-in account of Options::signedInAccount signs in again after the backend forgot
    // it: Venkal ended (SIGTERM), the identity service knowing the account again
    // (POST /__sign_in_again) and its session stored as a sign-in stores it, then Venkal started
    // again on it. Empty once its window is on screen again, else why not.
    QString signInAgain();
    // The official catalog the test backend serves from now on (FakeOfficialCatalogFunction's
    // scenarios: "studio", "retired", ...); false when it refused or did not answer.
    bool setOfficialCatalogScenario(const QString& scenario);
    // The official catalog the test backend serves from now on, as it is; false when it refused
    // or did not answer.
    bool setOfficialCatalog(const QJsonObject& catalog);
    // The plan the backend's "create_preview" answers a voice command's recording with.
    bool setCreatedPreview(const QJsonObject& plan);
    // The backend's "create_preview" plans one ready note per title into the vault the
    // recording's capability snapshot offers, and confirms exactly those notes.
    bool setCreatedVaultNotes(const QStringList& titles);
    // How the backend answers the next recording's "create_preview" instead of with its plan,
    // by name (FakeVoiceWorkflowPlan::castScriptNamed: "unavailable", "held", ...).
    bool answerNextVoiceCommandPlanning(const QString& answer);
    // How the backend's planner answers a spoken instruction on selected content, and a
    // create request to a calendar, from now on (content_action_plans' scenarios: "note",
    // "timed_event", ...), with the titles of a scenario that takes them ("titled_events").
    bool setContentActionPlan(const QString& scenario, const QStringList& titles = {});
    // The voice-command assistant's default shortcut, the Shift+Alt chord, as a hand makes it.
    qint64 pressVoiceCommandChord();
    // One voice command: the chord, the words, the chord again.
    QString speakVoiceCommand(const SpokenClip& clip);
    // Whether a window of this role is mapped.
    bool windowWithRoleShown(const QByteArray& role);
    // Whether the input focus is in a window of this role: keys pressed now reach it.
    bool windowWithRoleFocused(const QByteArray& role);
    // The CLIPBOARD as an independent client reads it.
    std::optional<QString> readClipboard();
    void pause() const;

private:
    // POSTs the JSON body to the test backend's path; false when refused or unanswered.
    bool postToBackend(const QString& path, const QJsonObject& body, const char* what);
    QString startBackend();
    QString startVenkal();
    QString seedSettings();
    QString seedDictionary();
    QString seedSettingsDocument();
    // A kept profile's folders by their names in it, and where each is on this desktop.
    QList<std::pair<QString, QString>> profileFolders() const;
    // One of profileFolders() ("config", "data", "state"): the session's own, or its copy in `profile`.
    QString profileFolder(const QString& kept, const QString& profile) const;
    // Every file below `from` into `to`, the folders made for the user alone; nothing when
    // `from` is not there. Empty on success.
    static QString copyFolder(const QString& from, const QString& to);
    QString seedWorkspace();
    QString seedConnectors();
    QString seedSignedInAccount();
    // The suffix of the storage keys of the account a start adopts: the signed-in one, else the
    // fake identity service's first guest, "guest-1" (internal test mode keeps its data in the
    // ".test" scope).
    QString accountScopeSuffix() const;
    // The refresh token an account's stored session presents.
    static QString signedInRefreshToken(const QString& uid) { return QStringLiteral("refresh-seeded-") + uid; }
    QString startDataServer();
    QString saveConnectorToken(const QString& connectorID, const QString& token);
    // Venkal on the session's folders as they stand, its output in `logName`.
    QString launchVenkal(const QString& logName);
    // The environment every start of Venkal on this session gets.
    QProcessEnvironment venkalEnvironment() const;
    static QJsonObject customAssistantRecord(const Options::CustomAssistant& assistant);
    // The double tap or the assistant's shortcut starts, `stop` ends the recording; the words
    // go in once `recording` holds, or the status HUD is mapped without it.
    QString dictateBetween(const std::function<qint64()>& start, const std::function<qint64()>& stop, const SpokenClip& clip,
        qint64* stopPressedAt, const std::function<bool()>& recording = {});

    Options m_options;
    std::unique_ptr<TestDesktop> m_desktop;
    std::unique_ptr<PrivatePulseServer> m_pulse;
    std::unique_ptr<PrivateEvolutionDataServer> m_tasks;
    QMap<QString, QString> m_connectorIDs;
    // Each account's half of the stored sign-in in the settings, as switchStoredAccount() found it.
    QMap<QString, QByteArray> m_storedSessionSettings;
    std::unique_ptr<MicrophoneFeed> m_microphone;
    std::unique_ptr<LoggedChild> m_backend;
    std::unique_ptr<TargetApp> m_target;
    std::unique_ptr<ClipboardOwnerProcess> m_clipboardOwner;
    std::unique_ptr<LoggedChild> m_venkal;
    std::unique_ptr<DesktopWindows> m_windows;
    QString m_home;
    QString m_backendOrigin;
    QString m_identityOrigin;
    int m_restarts = 0;
    QStringList m_venkalLogPaths;
    int m_secondStarts = 0;
};

} // namespace venkal::testing
