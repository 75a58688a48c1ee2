// The program's share of one dictation, end to end on a private desktop with the real program
// (tests/support/desktop/dictation_session.h): from the stop press (the Control tap) to the text's
// arrival in the target application, both on CLOCK_MONOTONIC, minus the test backend's time
// between the polish request and its answer. 20 dictations by default (VENKAL_E2E_RUNS); the
// median must stay under 150 ms in a release build (kE2eBenchShareBudgetMilliseconds). Prints every run split in its stages (the
// stop press to the polish request's arrival at the backend: the recording's end and the
// upload; the request to the text in the field: the answer, the route and the delivery up to
// the paste; the writeback's own duration from the receipt, which runs on after the text to
// confirm and settle), their medians, and the fixed waits of the bench itself (the target
// stamps the text's arrival, so a pause of the bench adds to no span). Not run by CI: a loaded
// machine says nothing about the code. The bench exits 1 when the median is over its budget, when
// a dictation never delivered its text or the bench stopped before its last run, and when a memory
// bound below is passed: a figure read from fewer dictations than asked, or over what it must
// stay within, is no figure for the table.
// It also reads the program's memory from /proc (resident and anonymous, kB, the anonymous memory
// split into the main heap, the allocator's thread arenas and the rest, the resident pages
// besides by whose they are: the sound server's and the X server's shared memory, the program's
// file, other files): once the program is idle after its start (before the first dictation),
// after each one, and once the live preview's
// decoder, held a minute after each recording, was released. The growth from the 20th
// dictation to the last, per dictation, in a run of at least 60 (and, in a run past History's
// bound, from the tenth after it), anonymous and resident (the servers' shared memory aside), must stay under
// kE2eBenchGrowthBoundKiB, and the idle program after the release within
// e2eBenchReleasedBoundMiB of its memory before the first dictation: past either the bench
// exits 1 (memory does not depend on the machine's load). VENKAL_E2E_RUNS=100 for the day's
// figure; VENKAL_E2E_RUNS=300 for the growth once History is full; VENKAL_E2E_HISTORY_MB=50 to start
// on a History as large as the program keeps.
#include "app/assistants/history/expression_history_store.h"
#include "bench/e2e_bench_figures.h"
#include "bench/history_bench_document.h"
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/desktop/target_app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using venkal::testing::DictationSession;

// The bench's own fixed waits, named where they are printed.
using E2eBenchWait = venkal::bench::FixedWait;
// After the clip went in and before the stop press: the recorder's last buffer is the clip's tail.
constexpr E2eBenchWait kE2eBenchTailWait { "after the words, before the stop press", 300 };
// After the stop press, before the microphone's pipe closes: silence rather than an ended device.
constexpr E2eBenchWait kE2eBenchReleaseWait { "after the stop press, before the microphone is released", 200 };
// Between two dictations: the clipboard is restored and the HUD gone.
constexpr E2eBenchWait kE2eBenchSettleWait { "between two dictations (clipboard restored, HUD gone)", 2600 };

// Each look at whether the program is idle after its start: the CPU it used in this span.
constexpr E2eBenchWait kE2eBenchIdleWait { "while the program is idle after its start (each look)", 1000 };
constexpr int kE2eBenchIdleDeadlineMilliseconds = 120000;
// After the last dictation, for the live preview's decoder to be released: it is held 60 s
// after a recording (PocketSphinxSpeechService::kLingeringSeconds), then freed.
constexpr E2eBenchWait kE2eBenchReleaseOfTheDecoderWait { "after the last dictation, for the decoder's release", 65000 };
// Per dictation, from the 20th to the last, and once more from the tenth after History reached
// its bound, when the bench ran that far (each delivered dictation adds an entry to History, and
// the Home page, its list and the savings keep copies of what it holds: until it is full, that
// grows with every dictation). Over the first few dozen dictations the anonymous memory grows by
// more than the blocks kept, and by less with each: the pages the freed blocks of each
// dictation's passing work leave resident among the kept ones in the main heap, until later
// dictations reuse their holes. Over 60 dictations it grew some 140 KiB a dictation from the 2nd
// to the 10th, 21-31 from the 10th to the 20th, 13-15 from the 20th on, while heaptrack read the
// live heap at the 25th dictation only 29.7 KB over the 10th's (2 KB a dictation, most of it
// the font cache's glyphs; 2027-01-03). A verdict from the 10th over the 20 dictations of the
// timing's command read that settling as a leak, while runs of 100 held. A verdict needs a
// stretch of at least kE2eBenchGrowthSpan dictations; a shorter run prints its growth unjudged,
// and a leak of its own still passes the bound of the idle program after the release, which
// every run judges.
constexpr double kE2eBenchGrowthBoundKiB = 16;
constexpr size_t kE2eBenchGrowthFrom = 20;
constexpr size_t kE2eBenchGrowthSpan = 40;
constexpr size_t kE2eBenchFullHistoryFrom = size_t(venkal::ExpressionHistoryStore::maxEntries) + 10;
// The idle program once the decoder was released, over its memory before the first dictation,
// after up to kE2eBenchGrowthFrom dictations. Most of it is the first dictation's: a single one
// leaves +2.1-2.2 MiB with no decoder ever loaded (main heap +1.6: a few hundred KB of blocks it
// keeps, the rest freed space under the allocator's trim threshold; other +0.5: the audio path's libraries,
// loaded on the first recording, and the stacks of the threads it starts); 20 dictations +3.2-3.5
// (2027-01-03). Past the 20th each dictation may add what the growth bound allows, since History,
// the receipts and the savings ledger fill to their bounds there, and that growth is judged by
// its own bound: a bound fixed over every run length read 100 dictations (+4.0) at it and would
// fail a run of 240 with no leak. A leak of a MiB a dictation passes it by the second dictation.
constexpr double kE2eBenchReleasedBoundMiB = 4;
double e2eBenchReleasedBoundMiB(size_t dictations)
{
    const size_t pastTheSettling = dictations > kE2eBenchGrowthFrom ? dictations - kE2eBenchGrowthFrom : 0;
    return kE2eBenchReleasedBoundMiB + double(pastTheSettling) * kE2eBenchGrowthBoundKiB / 1024;
}
// The median of the program's share, from the stop press to the text in the field.
constexpr double kE2eBenchShareBudgetMilliseconds = 150;

struct E2eBenchMemory {
    double residentKiB = -1;
    double anonymousKiB = -1;
    // The anonymous memory split by where it lives: the main thread's heap, the heaps of the
    // allocator's thread arenas (the one the other threads share holds the live preview's
    // decoder), and the rest (large blocks mapped alone, thread stacks, the sound buffers).
    double mainHeapKiB = 0;
    double threadArenasKiB = 0;
    double otherAnonymousKiB = 0;
    // The resident pages that are not anonymous, by whose they are: the sound server's shared
    // memory (its pool and each connection's, mapped while a connection holds blocks of them),
    // the X server's shared memory (one segment for each window's backing store), the program's
    // own file (its code and data read back), and other files (the libraries, fonts, the
    // decoder's model); with the number of the servers' mappings.
    double soundServerSharedKiB = 0;
    int soundServerMappings = 0;
    double displayServerSharedKiB = 0;
    int displayServerMappings = 0;
    double programFileKiB = 0;
    double otherFileKiB = 0;
};

// The kinds of mapping the resident pages are split in.
enum class E2eBenchMapping { anonymous, soundServerShared, displayServerShared, programFile, otherFile };

E2eBenchMapping e2eBenchMappingOf(const QByteArray& name, const QByteArray& program)
{
    if (name.isEmpty() || name.startsWith('['))
        return E2eBenchMapping::anonymous;
    // The sound server shares its pools as memfds (or, with an older server, POSIX shared memory).
    if (name.startsWith("/memfd:pulseaudio") || name.startsWith("/dev/shm/pulse-shm"))
        return E2eBenchMapping::soundServerShared;
    // The X server's MIT-SHM segments: memfds it made (SHM 1.2) or System V segments.
    if (name.startsWith("/memfd:xorg") || name.startsWith("/SYSV"))
        return E2eBenchMapping::displayServerShared;
    return name == program ? E2eBenchMapping::programFile : E2eBenchMapping::otherFile;
}

// glibc's thread arenas grow in heaps of their own, each reserved at an address aligned to their
// largest size (64 MiB on 64-bit systems): an anonymous mapping that starts on that boundary is one.
constexpr quint64 kE2eBenchArenaHeapAlignment = quint64(64) << 20;

// The program's resident and anonymous memory now; -1 where /proc gave none.
E2eBenchMemory e2eBenchMemoryOf(qint64 pid)
{
    E2eBenchMemory memory;
    const auto kibOf = [](const QByteArray& line) { return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble(); };
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            memory.residentKiB = kibOf(line);
        else if (line.startsWith("RssAnon:"))
            memory.anonymousKiB = kibOf(line);
    }
    QFile mappings(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!mappings.open(QIODevice::ReadOnly))
        return memory;
    const QByteArray program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().toLocal8Bit();
    double* kind = nullptr;
    double* residentKind = nullptr;
    for (const QByteArray& line : mappings.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        bool isHeader = false;
        const quint64 start = dash > 0 && dash < space ? line.left(dash).toULongLong(&isHeader, 16) : 0;
        if (isHeader) {
            // The header's sixth field names a file or "[heap]", "[stack]"; none for anonymous memory.
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QByteArray name = fields.value(5);
            switch (e2eBenchMappingOf(name, program)) {
            case E2eBenchMapping::anonymous:
                residentKind = nullptr;
                break;
            case E2eBenchMapping::soundServerShared:
                residentKind = &memory.soundServerSharedKiB;
                ++memory.soundServerMappings;
                break;
            case E2eBenchMapping::displayServerShared:
                residentKind = &memory.displayServerSharedKiB;
                ++memory.displayServerMappings;
                break;
            case E2eBenchMapping::programFile:
                residentKind = &memory.programFileKiB;
                break;
            case E2eBenchMapping::otherFile:
                residentKind = &memory.otherFileKiB;
                break;
            }
            if (name == "[heap]")
                kind = &memory.mainHeapKiB;
            else if (name.isEmpty() && start % kE2eBenchArenaHeapAlignment == 0)
                kind = &memory.threadArenasKiB;
            else
                kind = &memory.otherAnonymousKiB;
        } else if (kind && line.startsWith("Anonymous:")) {
            *kind += kibOf(line);
        } else if (residentKind && line.startsWith("Rss:")) {
            // A file's private copies (written data pages) are anonymous and counted there.
            *residentKind += kibOf(line);
        } else if (residentKind && line.startsWith("Anonymous:")) {
            *residentKind -= kibOf(line);
        }
    }
    return memory;
}

// The growth a dictation from the fromth dictation to the last, printed; true within the bound.
bool e2eBenchGrowthHeld(const std::vector<E2eBenchMemory>& memoryAfter, size_t from, const char* when)
{
    const E2eBenchMemory& first = memoryAfter[from - 1];
    const E2eBenchMemory& last = memoryAfter.back();
    const double dictations = double(memoryAfter.size() - from);
    const double residentGrowth = (last.residentKiB - first.residentKiB) / dictations;
    const double anonymousGrowth = (last.anonymousKiB - first.anonymousKiB) / dictations;
    // The servers' shared memory is theirs: the sound server's pool is mapped while a connection
    // holds blocks of it and is as resident here as the blocks the server handed out in it, the
    // X server's segments are one for each window while it exists. Neither is what a dictation
    // keeps, and a read that falls while the recording's connection is still open counts the
    // pool's pages whole: the bound is on the program's own resident pages.
    const double serversGrowth = (last.soundServerSharedKiB - first.soundServerSharedKiB
                                     + last.displayServerSharedKiB - first.displayServerSharedKiB)
        / dictations;
    const double ownResidentGrowth = residentGrowth - serversGrowth;
    const bool held = ownResidentGrowth <= kE2eBenchGrowthBoundKiB && anonymousGrowth <= kE2eBenchGrowthBoundKiB;
    std::printf("memory from the %zuth to the %zuth dictation%s: resident %+.1f KiB (the servers' shared memory aside %+.1f), "
                "anonymous %+.1f KiB a dictation (bound %.0f KiB): %s\n",
        from, memoryAfter.size(), when, residentGrowth, ownResidentGrowth, anonymousGrowth, kE2eBenchGrowthBoundKiB,
        held ? "held" : "OVER");
    std::printf("  of the anonymous memory a dictation: main heap %+.1f KiB, thread arenas %+.1f KiB, other %+.1f KiB\n",
        (last.mainHeapKiB - first.mainHeapKiB) / dictations, (last.threadArenasKiB - first.threadArenasKiB) / dictations,
        (last.otherAnonymousKiB - first.otherAnonymousKiB) / dictations);
    std::printf("  of the resident memory besides, a dictation: the sound server's shared memory %+.1f KiB (%d mapping(s), then %d), "
                "the X server's %+.1f KiB (%d segment(s), then %d), the program's file %+.1f KiB, other files %+.1f KiB\n",
        (last.soundServerSharedKiB - first.soundServerSharedKiB) / dictations, first.soundServerMappings,
        last.soundServerMappings, (last.displayServerSharedKiB - first.displayServerSharedKiB) / dictations,
        first.displayServerMappings, last.displayServerMappings, (last.programFileKiB - first.programFileKiB) / dictations,
        (last.otherFileKiB - first.otherFileKiB) / dictations);
    return held;
}

// The program's CPU time (user and system) so far, in clock ticks; -1 once it has ended.
long long e2eBenchCpuTicksOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command's name, in parentheses, may hold spaces: the fields are counted after it, where
    // the user and the system time are the 12th and the 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// Waits until the program is idle after its start: its settle has run (its trace's mark: the
// start's freed pages given back) and it then used at most one clock tick of CPU in a whole
// second (the stores read, the window painted). Its memory before that is what the start still
// works with, not what it keeps: read a second after the window showed, a profile with a large
// History counted the History being read as the dictations' growth. False past the deadline.
bool e2eBenchWaitUntilIdleAfterStart(DictationSession& session, int deadlineMs)
{
    QElapsedTimer waited;
    waited.start();
    if (!QTest::qWaitFor([&] { return session.venkal().output().contains("start-up settled"); }, deadlineMs))
        return false;
    const qint64 pid = session.venkal().pid();
    long long ticks = e2eBenchCpuTicksOf(pid);
    while (ticks >= 0 && waited.elapsed() < deadlineMs) {
        QTest::qWait(kE2eBenchIdleWait.milliseconds);
        const long long now = e2eBenchCpuTicksOf(pid);
        if (now >= 0 && now - ticks <= 1)
            return true;
        ticks = now;
    }
    return false;
}

// The growth of a run too short for a verdict, printed as such.
void e2eBenchGrowthShown(const std::vector<E2eBenchMemory>& memoryAfter, size_t from)
{
    const double dictations = double(memoryAfter.size() - from);
    std::printf("memory from the %zuth to the %zuth dictation: anonymous %+.1f KiB a dictation, not judged (the bound of "
                "%.0f KiB needs %zu dictations past the %zuth: VENKAL_E2E_RUNS=%zu or more)\n",
        from, memoryAfter.size(), (memoryAfter.back().anonymousKiB - memoryAfter[from - 1].anonymousKiB) / dictations,
        kE2eBenchGrowthBoundKiB, kE2eBenchGrowthSpan, kE2eBenchGrowthFrom, kE2eBenchGrowthFrom + kE2eBenchGrowthSpan);
}

// A History of `megabytes` MB at `path`, as the program keeps it: its folders and the file its
// user's alone. Empty, else why not.
QString e2eBenchStoreHistory(const QString& path, int megabytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make ") + folder;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(venkal::bench::historyDocumentOf(megabytes)) < 0
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.commit())
        return QStringLiteral("cannot write ") + path;
    return {};
}

bool e2eBenchHudShown(DictationSession& session)
{
    for (const auto& window : session.windows().windowsWithRole("venkal-status-hud")) {
        if (window.viewable)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = venkal::bench::runs();

    // The end-to-end tests' own session: this build's program, test backend and loopback origins.
    DictationSession::Options options = venkal::testing::e2eBuildSessionOptions();
    if (const QString missing = DictationSession::missingLoopbackOrigins(options); !missing.isEmpty()) {
        std::fprintf(stderr, "skipped: %s\n", qPrintable(missing));
        return 0;
    }
    // The start-up trace's mark of its settle: the "before" is read once the program is idle.
    options.environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("venkal.startup.debug=true"));
    // VENKAL_E2E_HISTORY_MB=N: the program starts on a History as large as it keeps, of N MB (a
    // profile of the bench's own), which its start reads before it is idle.
    const int historyMegabytes = qEnvironmentVariableIntValue("VENKAL_E2E_HISTORY_MB");
    QTemporaryDir historyProfile;
    if (historyMegabytes > 0)
        options.profile = historyProfile.path();
    DictationSession session(options);
    if (historyMegabytes > 0) {
        const QString path = session.storeDocumentPath(venkal::ExpressionHistoryStore::storageKey(), historyProfile.path());
        if (const QString error = e2eBenchStoreHistory(path, historyMegabytes); !error.isEmpty()) {
            std::fprintf(stderr, "the History to start on: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("starting on a History of %d entries, %.1f MB\n", int(venkal::ExpressionHistoryStore::maxEntries),
            double(QFileInfo(path).size()) / 1e6);
    }
    if (const QString error = session.start(); !error.isEmpty()) {
        std::fprintf(stderr, "cannot start the session: %s\n", qPrintable(error));
        return 1;
    }
    const auto clip = venkal::testing::SpokenClip::make(QStringLiteral("hello from venkal"), session.logDirectory());
    if (!clip.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(clip.error));
        return 1;
    }
    const QString expected = QStringLiteral("Note: ") + options.transcript;
    static const QRegularExpression receiptPattern(QStringLiteral("delivery receipt (\\{.*\\})"));

    const qint64 venkalPid = session.venkal().pid();
    if (!e2eBenchWaitUntilIdleAfterStart(session, kE2eBenchIdleDeadlineMilliseconds)) {
        std::fprintf(stderr, "the program was not idle within %d s of its start (no settle, or busy): no memory before to "
                             "measure from; logs kept in %s\n",
            kE2eBenchIdleDeadlineMilliseconds / 1000, qPrintable(session.keepLogs()));
        return 1;
    }
    const E2eBenchMemory before = e2eBenchMemoryOf(venkalPid);
    std::printf("memory before the first dictation: resident %.1f MiB, anonymous %.1f MiB (main heap %.1f, thread arenas %.1f, "
                "other %.1f)\n",
        before.residentKiB / 1024, before.anonymousKiB / 1024, before.mainHeapKiB / 1024, before.threadArenasKiB / 1024,
        before.otherAnonymousKiB / 1024);
    std::vector<E2eBenchMemory> memoryAfter;
    std::vector<double> shares;
    std::vector<double> uploads;
    std::vector<double> answersToText;
    std::vector<double> writebacks;
    // Dictations whose text never reached the field (on a loaded machine a writeback can be
    // refused and its text offered in the fallback panel): the program worked through them all
    // the same, so their memory is read and the next one follows; the logs are kept at the end,
    // since keeping them ends the program.
    int undelivered = 0;
    bool stoppedEarly = false;
    for (int run = 0; run < runs; ++run) {
        venkal::testing::TargetApp& target = session.target();
        if (!target.setText(QStringLiteral("singleLine"), QStringLiteral("Note: ")) || !session.focusTarget(QStringLiteral("singleLine")).isEmpty()) {
            std::fprintf(stderr, "run %d: cannot reset the target\n", run + 1);
            stoppedEarly = true;
            break;
        }
        target.mark();
        const qsizetype receiptsBefore = session.venkal().output().count("delivery receipt");
        const qsizetype requestsBefore = session.polishRequests().size();
        session.doubleTapControl();
        if (!QTest::qWaitFor([&] { return e2eBenchHudShown(session); }, 20000)) {
            std::fprintf(stderr, "run %d: no recording HUD\n", run + 1);
            stoppedEarly = true;
            break;
        }
        session.microphone().play(clip.samples);
        (void)QTest::qWaitFor([&] { return session.microphone().idle(); }, 20000);
        QTest::qWait(kE2eBenchTailWait.milliseconds);
        const qint64 stopAt = session.tapControl();
        QTest::qWait(kE2eBenchReleaseWait.milliseconds);
        session.microphone().release();
        const auto arrived = target.waitForFieldText(QStringLiteral("singleLine"), expected);
        if (!arrived) {
            std::fprintf(stderr, "run %d: the text never arrived\n", run + 1);
            ++undelivered;
            QTest::qWait(kE2eBenchSettleWait.milliseconds);
            memoryAfter.push_back(e2eBenchMemoryOf(venkalPid));
            continue;
        }
        const qint64 arrivedAt = arrived->value("monotonicMicroseconds").toInteger();
        // The fake answers the polish request the moment it has read it; its share is the time
        // from the request's arrival to the answer, which it does not log apart: none.
        const QList<QJsonObject> requests = session.polishRequests();
        const double backendMilliseconds = 0;
        const double share = double(arrivedAt - stopAt) / 1000.0 - backendMilliseconds;
        shares.push_back(share);
        // The backend notes when a request had arrived whole, on the same clock.
        double upload = -1;
        double answerToText = -1;
        if (requests.size() > requestsBefore) {
            const qint64 receivedAt = requests.last().value("received_monotonic_us").toInteger(-1);
            if (receivedAt > 0) {
                upload = double(receivedAt - stopAt) / 1000.0;
                answerToText = double(arrivedAt - receivedAt) / 1000.0 - backendMilliseconds;
            }
        }
        uploads.push_back(upload);
        answersToText.push_back(answerToText);
        (void)QTest::qWaitFor([&] { return session.venkal().output().count("delivery receipt") > receiptsBefore; }, 10000);
        double writeback = -1;
        const QList<QByteArray> lines = session.venkal().output().split('\n');
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const auto match = receiptPattern.match(QString::fromUtf8(*line));
            if (match.hasMatch()) {
                writeback = QJsonDocument::fromJson(match.captured(1).toUtf8()).object().value("durationMilliseconds").toDouble();
                break;
            }
        }
        writebacks.push_back(writeback);
        std::printf("run %2d: %7.1f ms from the stop press to the text = %6.1f ms stop and upload + %6.1f ms answer to the text"
                    " (%lld polish request(s)); writeback %5.0f ms\n",
            run + 1, share, upload, answerToText, static_cast<long long>(requests.size() - requestsBefore), writeback);
        QTest::qWait(kE2eBenchSettleWait.milliseconds);
        memoryAfter.push_back(e2eBenchMemoryOf(venkalPid));
        const E2eBenchMemory& after = memoryAfter.back();
        std::printf("        memory after it: resident %.1f MiB, anonymous %.1f MiB (main heap %.1f, thread arenas %.1f, "
                    "other %.1f); shared: sound server %.0f KiB in %d, X server %.0f KiB in %d\n",
            after.residentKiB / 1024, after.anonymousKiB / 1024, after.mainHeapKiB / 1024, after.threadArenasKiB / 1024,
            after.otherAnonymousKiB / 1024, after.soundServerSharedKiB, after.soundServerMappings, after.displayServerSharedKiB,
            after.displayServerMappings);
        std::fflush(stdout);
    }
    if (undelivered > 0 || stoppedEarly)
        std::printf("%d of %zu dictations never delivered their text%s\n", undelivered, memoryAfter.size(),
            stoppedEarly ? "; the bench stopped before its last run" : "");
    if (shares.empty()) {
        std::fprintf(stderr, "logs in %s\n", qPrintable(session.keepLogs()));
        return 1;
    }
    const double medianShare = venkal::bench::median(shares);
    const bool withinBudget = medianShare <= kE2eBenchShareBudgetMilliseconds;
    std::printf("program's share over %zu runs: median %.1f ms (budget %.0f ms): %s\n", shares.size(), medianShare,
        kE2eBenchShareBudgetMilliseconds, withinBudget ? "held" : "OVER");
    std::printf("  stop press to the polish request at the backend (recording's end, upload): median %.1f ms\n",
        venkal::bench::median(uploads));
    std::printf("  polish request to the text in the field (answer, route, delivery): median %.1f ms\n", venkal::bench::median(answersToText));
    std::printf("  the test backend's own time: 0 ms (it answers the moment it has read the request)\n");
    std::printf("  writeback from its start to its receipt (confirmation and settlement included): median %.0f ms\n",
        venkal::bench::median(writebacks));
    bool memoryHeld = true;
    if (memoryAfter.size() >= kE2eBenchGrowthFrom + kE2eBenchGrowthSpan)
        memoryHeld = e2eBenchGrowthHeld(memoryAfter, kE2eBenchGrowthFrom, "");
    else if (memoryAfter.size() >= 2)
        e2eBenchGrowthShown(memoryAfter, std::min(kE2eBenchGrowthFrom, memoryAfter.size() / 2));
    // Past History's bound its rows, their copies and the caches they fill are replaced, not added to.
    if (memoryAfter.size() >= kE2eBenchFullHistoryFrom + kE2eBenchGrowthSpan)
        memoryHeld = e2eBenchGrowthHeld(memoryAfter, kE2eBenchFullHistoryFrom, ", History at its bound") && memoryHeld;
    if (!memoryAfter.empty()) {
        QTest::qWait(kE2eBenchReleaseOfTheDecoderWait.milliseconds);
        const E2eBenchMemory idle = e2eBenchMemoryOf(venkalPid);
        const double overMiB = (idle.anonymousKiB - before.anonymousKiB) / 1024;
        // A program that has ended has no memory to read, which is no figure within the bound.
        const double boundMiB = e2eBenchReleasedBoundMiB(memoryAfter.size());
        const bool released = idle.anonymousKiB >= 0 && overMiB <= boundMiB;
        memoryHeld = memoryHeld && released;
        if (idle.anonymousKiB < 0) {
            std::printf("memory once the decoder was released: not read, the program has ended\n");
        } else {
            std::printf("memory once the decoder was released: resident %.1f MiB, anonymous %.1f MiB, %+.1f MiB anonymous "
                        "over the memory before the first dictation (bound %.1f MiB): %s\n",
                idle.residentKiB / 1024, idle.anonymousKiB / 1024, overMiB, boundMiB, released ? "held" : "OVER");
            std::printf("  of it: main heap %+.1f MiB, thread arenas %+.1f MiB, other %+.1f MiB\n",
                (idle.mainHeapKiB - before.mainHeapKiB) / 1024, (idle.threadArenasKiB - before.threadArenasKiB) / 1024,
                (idle.otherAnonymousKiB - before.otherAnonymousKiB) / 1024);
        }
    }
    venkal::bench::printFixedWaits("its own pauses: the target stamps the text's arrival itself, so none adds to a span",
        { kE2eBenchIdleWait, kE2eBenchTailWait, kE2eBenchReleaseWait, kE2eBenchSettleWait, kE2eBenchReleaseOfTheDecoderWait });
    if (undelivered > 0 || stoppedEarly)
        std::printf("logs kept in %s\n", qPrintable(session.keepLogs()));
    else
        std::printf("logs in %s\n", qPrintable(session.logDirectory()));
    const bool allDelivered = undelivered == 0 && !stoppedEarly;
    return memoryHeld && withinBudget && allDelivered ? 0 : 1;
}
