// The program's own time in a spoken voice command, end to end on a private desktop with the
// real program (tests/support/desktop/dictation_session.h) and the seeded vault connector: the
// voice-command chord, the words, the test backend's "create_preview" plan of two notes, the
// preview panel, Return. Two spans per run, both ends on CLOCK_MONOTONIC:
// - the plan's last byte leaving the backend (its own line) to the panel's window mapped, as
//   the X server tells a client of the bench's own (MapNotify of the panel's frame);
// - Return, sent by the bench through XTEST, to the first file appearing in the vault (inotify,
//   stamped the moment the event is read).
// The backend's own time is out of both: the first starts when it is done; the second holds the
// confirmation's round trip, and the time the backend held that request (its own line) comes off. 20 runs by default (VENKAL_E2E_RUNS); the medians must
// stay under 150 ms and 100 ms in a release build. Printed per run and as medians with the
// bench's own fixed waits; never a CI assertion: a loaded machine says nothing about the code.
#include "bench/e2e_bench_figures.h"
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/desktop/test_desktop.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using venkal::testing::DictationSession;
using venkal::testing::monotonicMicroseconds;

constexpr const char* kPanelRole = "venkal-voice-command-preview-hud";

// The bench's own fixed waits, named where they are printed.
using VoiceBenchWait = venkal::bench::FixedWait;
// The words' tail reaches the recorder before the chord ends the recording (the session's own).
constexpr VoiceBenchWait kVoiceBenchTailWait { "after the words, before the closing chord (the session's)", 300 };
// With the panel shown: its rows are laid out and it holds the keyboard before Return.
constexpr VoiceBenchWait kVoiceBenchBeforeReturnWait { "with the panel shown, before Return", 500 };
// Between two commands: the closed panel's focus back on the target, the run's records written.
constexpr VoiceBenchWait kVoiceBenchSettleWait { "between two commands (panel closed, notes removed)", 1500 };

// MapNotify of every top-level window through a connection of the bench's own, stamped when the
// event is read; kept when the panel's window is at or below the mapped one.
class PanelMapWatcher {
public:
    explicit PanelMapWatcher(const QByteArray& display)
    {
        m_connection = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const char name[] = "WM_WINDOW_ROLE";
        xcb_intern_atom_reply_t* atom
            = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof(name) - 1, name), nullptr);
        if (!atom)
            return;
        m_roleAtom = atom->atom;
        std::free(atom);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error
            = xcb_request_check(m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask));
        if (error) {
            std::free(error);
            return;
        }
        m_ready = true;
        m_thread = std::thread([this] { run(); });
    }
    ~PanelMapWatcher()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }
    PanelMapWatcher(const PanelMapWatcher&) = delete;
    PanelMapWatcher& operator=(const PanelMapWatcher&) = delete;

    bool ready() const { return m_ready; }
    // The first map of the panel at or after `since`.
    std::optional<qint64> mappedSince(qint64 since) const
    {
        std::lock_guard lock(m_lock);
        for (qint64 at : m_maps) {
            if (at >= since)
                return at;
        }
        return std::nullopt;
    }

private:
    void run()
    {
        pollfd descriptor { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        while (!m_stop) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                if (xcb_connection_has_error(m_connection))
                    return;
                ::poll(&descriptor, 1, 50);
                continue;
            }
            const qint64 at = monotonicMicroseconds();
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (map->event == m_root && holdsPanel(map->window, 3)) {
                    std::lock_guard lock(m_lock);
                    m_maps.push_back(at);
                }
            }
            std::free(event);
        }
    }

    // The window manager's frame holds the panel a level or two down.
    bool holdsPanel(xcb_window_t window, int depth)
    {
        xcb_get_property_reply_t* role = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_roleAtom, XCB_ATOM_STRING, 0, 64), nullptr);
        bool found = false;
        if (role) {
            const int length = xcb_get_property_value_length(role);
            found = length == int(std::strlen(kPanelRole))
                && std::memcmp(xcb_get_property_value(role), kPanelRole, size_t(length)) == 0;
            std::free(role);
        }
        if (found || depth == 0)
            return found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
            found = holdsPanel(children[i], depth - 1);
        std::free(tree);
        return found;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_roleAtom = 0;
    bool m_ready = false;
    std::atomic<bool> m_stop { false };
    mutable std::mutex m_lock;
    std::vector<qint64> m_maps;
    std::thread m_thread;
};

// Files created in (or moved into) the vault, its folders too (the program files a note into a
// folder of its own, made with the first note), stamped when inotify's event is read. A file that
// came into a new folder before its watch did is stamped by the scan that follows the watch.
class VaultArrivals {
public:
    explicit VaultArrivals(const QString& folder)
    {
        m_descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_descriptor < 0 || !watch(folder, 0))
            return;
        m_ready = true;
        m_thread = std::thread([this] { run(); });
    }
    ~VaultArrivals()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    VaultArrivals(const VaultArrivals&) = delete;
    VaultArrivals& operator=(const VaultArrivals&) = delete;

    bool ready() const { return m_ready; }
    struct Arrival {
        qint64 at = 0;
        QString path;
    };
    qsizetype countSince(qint64 since) const
    {
        std::lock_guard lock(m_lock);
        return std::count_if(m_arrivals.begin(), m_arrivals.end(), [since](const Arrival& arrival) { return arrival.at >= since; });
    }
    std::optional<Arrival> firstSince(qint64 since) const
    {
        std::lock_guard lock(m_lock);
        for (const Arrival& arrival : m_arrivals) {
            if (arrival.at >= since)
                return arrival;
        }
        return std::nullopt;
    }

private:
    // Watches `folder` and, below the vault's own, takes in what is already in it.
    bool watch(const QString& folder, qint64 at)
    {
        const int watched = inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
        if (watched < 0)
            return false;
        m_folders[watched] = folder;
        if (at == 0)
            return true;
        const QDir dir(folder);
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.isDir())
                watch(entry.filePath(), monotonicMicroseconds());
            else
                arrived(at, entry.filePath());
        }
        return true;
    }

    void arrived(qint64 at, const QString& path)
    {
        std::lock_guard lock(m_lock);
        m_arrivals.push_back({ at, path });
    }

    void run()
    {
        pollfd descriptor { m_descriptor, POLLIN, 0 };
        alignas(inotify_event) char buffer[4096];
        while (!m_stop) {
            if (::poll(&descriptor, 1, 50) <= 0)
                continue;
            const ssize_t length = ::read(m_descriptor, buffer, sizeof buffer);
            const qint64 at = monotonicMicroseconds();
            for (ssize_t offset = 0; length > 0 && offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += ssize_t(sizeof(inotify_event)) + event->len;
                const auto folder = m_folders.find(event->wd);
                if (folder == m_folders.end() || event->len == 0)
                    continue;
                const QString path = folder->second + QLatin1Char('/') + QFile::decodeName(event->name);
                if (event->mask & IN_ISDIR)
                    watch(path, monotonicMicroseconds());
                else
                    arrived(at, path);
            }
        }
    }

    int m_descriptor = -1;
    bool m_ready = false;
    std::atomic<bool> m_stop { false };
    std::map<int, QString> m_folders; // the reading thread's own once it runs
    mutable std::mutex m_lock;
    std::vector<Arrival> m_arrivals;
    std::thread m_thread;
};

// Return as a hand presses it, through XTEST on a connection of the bench's own, so that the
// stamp is the moment the press goes to the server (xdotool's own start-up is no part of it).
class ReturnKey {
public:
    explicit ReturnKey(const QByteArray& display)
    {
        m_connection = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr);
        if (!mapping)
            return;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        constexpr xcb_keysym_t returnSymbol = 0xff0d;
        for (int i = 0; i < count * mapping->keysyms_per_keycode; ++i) {
            if (symbols[i] == returnSymbol) {
                m_keycode = uint8_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
                break;
            }
        }
        std::free(mapping);
    }
    ~ReturnKey() { xcb_disconnect(m_connection); }
    ReturnKey(const ReturnKey&) = delete;
    ReturnKey& operator=(const ReturnKey&) = delete;

    bool ready() const { return m_keycode != 0; }
    // The press's time, once the server has taken press and release.
    qint64 press()
    {
        const qint64 at = monotonicMicroseconds();
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, m_keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, m_keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        return at;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    uint8_t m_keycode = 0;
};

void removeVaultFiles(const QString& folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
}

QString vaultListing(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    return entries.isEmpty() ? QStringLiteral("nothing") : entries.join(QStringLiteral(", "));
}

qsizetype outputCount(DictationSession& session, const QByteArray& text) { return session.backend().output().count(text); }

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = venkal::bench::runs();

    // The end-to-end tests' own session: this build's program, test backend and loopback origins.
    DictationSession::Options options = venkal::testing::e2eBuildSessionOptions();
    options.vaultConnector = true;
    if (const QString missing = DictationSession::missingLoopbackOrigins(options); !missing.isEmpty()) {
        std::fprintf(stderr, "skipped: %s\n", qPrintable(missing));
        return 0;
    }
    DictationSession session(options);
    if (const QString error = session.start(); !error.isEmpty()) {
        std::fprintf(stderr, "cannot start the session: %s\n", qPrintable(error));
        return 1;
    }
    const auto clip = venkal::testing::SpokenClip::make(
        QStringLiteral("note the shopping list and note the packing list"), session.logDirectory());
    if (!clip.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(clip.error));
        return 1;
    }
    if (!session.setCreatedVaultNotes({ QStringLiteral("Shopping list"), QStringLiteral("Packing list") })) {
        std::fprintf(stderr, "the test backend did not take the notes\n");
        return 1;
    }
    PanelMapWatcher maps(session.desktop().displayName());
    VaultArrivals arrivals(session.vaultFolder());
    ReturnKey returnKey(session.desktop().displayName());
    if (!maps.ready() || !arrivals.ready() || !returnKey.ready()) {
        std::fprintf(stderr, "cannot watch the display (%d), the vault (%d) or press Return (%d)\n", maps.ready(), arrivals.ready(),
            returnKey.ready());
        return 1;
    }
    static const QRegularExpression heldLine(QStringLiteral("confirm_preview held the backend (\\d+) us"));
    static const QRegularExpression writtenLine(QStringLiteral("create_preview answer written at monotonic_us=(\\d+)"));

    std::vector<double> toPanel;
    std::vector<double> toWrite;
    for (int run = 0; run < runs; ++run) {
        const qsizetype answersBefore = outputCount(session, "create_preview answer written at");
        const qsizetype confirmsBefore = outputCount(session, "confirm_preview");
        const qsizetype heldBefore = outputCount(session, "confirm_preview held the backend");
        if (const QString spoken = session.speakVoiceCommand(clip); !spoken.isEmpty()) {
            std::fprintf(stderr, "run %d: %s (logs in %s)\n", run + 1, qPrintable(spoken), qPrintable(session.keepLogs()));
            break;
        }
        if (!QTest::qWaitFor([&] { return outputCount(session, "create_preview answer written at") > answersBefore; }, 20000)) {
            std::fprintf(stderr, "run %d: the backend never answered the plan (logs in %s)\n", run + 1, qPrintable(session.keepLogs()));
            break;
        }
        const QString backendOutput = QString::fromUtf8(session.backend().output());
        QRegularExpressionMatch written;
        for (QRegularExpressionMatchIterator it = writtenLine.globalMatch(backendOutput); it.hasNext();)
            written = it.next();
        const qint64 planWrittenAt = written.captured(1).toLongLong();
        std::optional<qint64> mappedAt;
        if (!QTest::qWaitFor([&] { return (mappedAt = maps.mappedSince(planWrittenAt)).has_value(); }, 10000)) {
            std::fprintf(stderr, "run %d: no map of the preview panel after the plan (logs in %s)\n", run + 1, qPrintable(session.keepLogs()));
            break;
        }
        const double panelMilliseconds = double(*mappedAt - planWrittenAt) / 1000.0;
        QTest::qWait(kVoiceBenchBeforeReturnWait.milliseconds);

        const qint64 returnAt = returnKey.press();
        std::optional<VaultArrivals::Arrival> first;
        if (!QTest::qWaitFor([&] { return (first = arrivals.firstSince(returnAt)).has_value(); }, 10000)) {
            std::fprintf(stderr, "run %d: no file in the vault after Return; it holds: %s (logs in %s)\n", run + 1,
                qPrintable(vaultListing(session.vaultFolder())), qPrintable(session.keepLogs()));
            break;
        }
        // The confirmation's round trip lies inside this span: its time in the backend comes off.
        (void)QTest::qWaitFor([&] { return outputCount(session, "confirm_preview held the backend") > heldBefore; }, 5000);
        double backendMilliseconds = 0;
        for (QRegularExpressionMatchIterator it = heldLine.globalMatch(QString::fromUtf8(session.backend().output())); it.hasNext();)
            backendMilliseconds = it.next().captured(1).toDouble() / 1000.0;
        const double writeMilliseconds = double(first->at - returnAt) / 1000.0 - backendMilliseconds;
        toPanel.push_back(panelMilliseconds);
        toWrite.push_back(writeMilliseconds);
        std::printf("run %2d: plan's last byte to the panel mapped %6.1f ms; Return to the first vault file (%s) %6.1f ms"
                    " (the confirmation's %.2f ms in the backend taken out)\n",
            run + 1, panelMilliseconds, qPrintable(QDir(session.vaultFolder()).relativeFilePath(first->path)), writeMilliseconds,
            backendMilliseconds);
        std::fflush(stdout);

        // The result's Done closes the panel; the notes go so that the next run writes the same names.
        (void)QTest::qWaitFor([&] { return outputCount(session, "confirm_preview") > confirmsBefore; }, 10000);
        (void)QTest::qWaitFor([&] { return arrivals.countSince(returnAt) >= 2; }, 10000);
        QTest::qWait(300);
        returnKey.press();
        if (!QTest::qWaitFor([&] { return !session.windowWithRoleShown(kPanelRole); }, 10000)) {
            std::fprintf(stderr, "run %d: the panel stayed after Done (logs in %s)\n", run + 1, qPrintable(session.keepLogs()));
            break;
        }
        QTest::qWait(kVoiceBenchSettleWait.milliseconds);
        removeVaultFiles(session.vaultFolder());
    }
    if (toPanel.empty())
        return 1;
    std::printf("over %zu runs (the backend's own time taken out of both spans):\n", toPanel.size());
    std::printf("  the plan's last byte to the panel mapped: median %.1f ms (budget 150 ms), %.1f-%.1f ms\n", venkal::bench::median(toPanel),
        *std::min_element(toPanel.begin(), toPanel.end()), *std::max_element(toPanel.begin(), toPanel.end()));
    std::printf("  Return to the first note file in the vault: median %.1f ms (budget 100 ms), %.1f-%.1f ms\n", venkal::bench::median(toWrite),
        *std::min_element(toWrite.begin(), toWrite.end()), *std::max_element(toWrite.begin(), toWrite.end()));
    venkal::bench::printFixedWaits("outside both spans", { kVoiceBenchTailWait, kVoiceBenchBeforeReturnWait, kVoiceBenchSettleWait });
    std::printf("logs in %s\n", qPrintable(session.logDirectory()));
    return 0;
}
