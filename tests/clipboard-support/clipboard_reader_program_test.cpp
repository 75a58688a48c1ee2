#include "clipboard-support/clipboard_read_reply.h"
#include "clipboard-support/core/xcb_selection_pasteboard.h"
#include "tests/support/runner/build_tree.h"

#include "tests/support/desktop/clipboard_owner_process.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QElapsedTimer>
#include <QProcess>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace venkal {
namespace {

struct ReaderRun {
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    qint64 milliseconds = 0;
};

ReaderRun runClipboardReader(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess helper;
    helper.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    helper.start(venkal::testing::buildTreePath(QStringLiteral(VENKAL_CLIPBOARD_READER)), arguments);
    helper.closeWriteChannel();
    EXPECT_TRUE(helper.waitForFinished(20000)) << "the helper did not end";
    ReaderRun run;
    run.milliseconds = timer.elapsed();
    run.exitCode = helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    run.standardOutput = helper.readAllStandardOutput();
    run.standardError = helper.readAllStandardError();
    return run;
}

testing::TestDesktop* readerDesktop = nullptr;

class ClipboardReaderProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        readerDesktop = new testing::TestDesktop(testing::TestDesktop::Options {.windowManager = false, .accessibility = false});
    }
    static void TearDownTestSuite()
    {
        delete readerDesktop;
        readerDesktop = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(readerDesktop->isRunning()) << readerDesktop->errorText().toStdString(); }

    // The reply of one clipboard read on the desktop, after checking the program's contract.
    static ClipboardReadReply readClipboard(const QString& selection = QStringLiteral("CLIPBOARD"), qint64* milliseconds = nullptr)
    {
        const ReaderRun run = runClipboardReader({QLatin1String(ClipboardReadReply::argument), selection}, readerDesktop->environment());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();
        if (milliseconds)
            *milliseconds = run.milliseconds;
        const std::optional<ClipboardReadReply> reply = ClipboardReadReply::decode(run.standardOutput);
        EXPECT_TRUE(reply) << "undecodable reply of " << run.standardOutput.size() << " bytes";
        return reply.value_or(ClipboardReadReply {});
    }
};

TEST_F(ClipboardReaderProgramTest, UnknownArgumentListsAreUsageErrorsWithoutOutput)
{
    const QList<QStringList> cases = {
        {},
        {QStringLiteral("--venkal-read-clipboard")},
        {QStringLiteral("--venkal-read-clipboard"), QStringLiteral("CLIPBOARD"), QStringLiteral("extra")},
        {QStringLiteral("--Venkal-Read-Clipboard"), QStringLiteral("CLIPBOARD")},
        {QStringLiteral("--venkal-read-focused-application"), QStringLiteral("CLIPBOARD")},
        {QStringLiteral("--venkal-read-focused-application"), QStringLiteral("")},
        {QStringLiteral("--help")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ReaderRun run = runClipboardReader(arguments, readerDesktop->environment());
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_TRUE(run.standardOutput.isEmpty());
        EXPECT_TRUE(run.standardError.isEmpty());
    }
}

TEST_F(ClipboardReaderProgramTest, AnOwnersTargetsAreOneItemWithoutTheProtocolTargets)
{
    const ClipboardReadReply empty = readClipboard();
    EXPECT_TRUE(empty.complete);
    EXPECT_TRUE(empty.items.isEmpty());
    EXPECT_EQ(empty.string, std::nullopt);

    testing::ClipboardOwnerProcess owner({QStringLiteral("--text"), QStringLiteral("h\u00e9llo"), QStringLiteral("--html"),
                                             QStringLiteral("<b>h\u00e9llo</b>"), QStringLiteral("--image")},
        readerDesktop->environment());
    ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
    const ClipboardReadReply reply = readClipboard();
    EXPECT_TRUE(reply.complete);
    EXPECT_EQ(reply.start, reply.end);
    ASSERT_EQ(reply.items.size(), 1);
    QStringList types;
    for (const auto& entry : reply.items[0]) {
        types.append(entry.first);
        if (entry.first == QLatin1String("UTF8_STRING")) {
            EXPECT_EQ(entry.second, QStringLiteral("h\u00e9llo").toUtf8());
        }
        if (entry.first == QLatin1String("text/html")) {
            EXPECT_EQ(entry.second, QStringLiteral("<b>h\u00e9llo</b>").toUtf8());
        }
    }
    for (const char* type : {"UTF8_STRING", "text/html", "image/png"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << types.join(QLatin1Char(',')).toStdString();
    for (const char* type : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE"})
        EXPECT_FALSE(types.contains(QLatin1String(type))) << type;
    EXPECT_EQ(reply.string, std::optional<QString>(QStringLiteral("h\u00e9llo")));
    // Only listing and data requests reached the owner: no side-effect target was converted.
    for (const QJsonObject& request : owner.events(QStringLiteral("request")))
        EXPECT_NE(request.value(QStringLiteral("target")).toString(), QStringLiteral("MULTIPLE"));

    // A selection whose name no client ever made has no owner (and the name is not made).
    const ClipboardReadReply unnamed = readClipboard(QStringLiteral("VENKAL_NEVER_MADE_SELECTION"));
    EXPECT_TRUE(unnamed.complete);
    EXPECT_TRUE(unnamed.items.isEmpty());
}

TEST_F(ClipboardReaderProgramTest, IncrementalTransfersArriveWholeAndOversizedOnesStopEarly)
{
    {
        testing::ClipboardOwnerProcess owner({QStringLiteral("--incr"), QStringLiteral("200000")}, readerDesktop->environment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        const ClipboardReadReply reply = readClipboard();
        EXPECT_TRUE(reply.complete);
        ASSERT_EQ(reply.items.size(), 1);
        ASSERT_FALSE(reply.items[0].isEmpty());
        for (const auto& entry : reply.items[0])
            EXPECT_EQ(entry.second.size(), 200000) << entry.first.toStdString();
        ASSERT_TRUE(reply.string);
        EXPECT_EQ(reply.string->size(), 200000);
    }
    {
        // 70 MiB announced: more than a capture keeps, refused on the size hint.
        testing::ClipboardOwnerProcess owner({QStringLiteral("--incr"), QStringLiteral("73400320")}, readerDesktop->environment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        qint64 milliseconds = 0;
        const ClipboardReadReply reply = readClipboard(QStringLiteral("CLIPBOARD"), &milliseconds);
        EXPECT_FALSE(reply.complete);
        EXPECT_EQ(reply.string, std::nullopt);
        ASSERT_EQ(reply.items.size(), 1);
        EXPECT_TRUE(reply.items[0].isEmpty());
        EXPECT_LT(milliseconds, 5000);
    }
}

// 70 MiB from xclip: more than a capture keeps, sent by INCR without a size hint. Whatever
// makes a reader give the transfer up (the cap, a deadline), the rest of it is taken before the
// reader is done: xclip serves one transfer at a time and drops every other request while one
// runs, so a transfer left half-way kept the user's clipboard from every later reader.
TEST_F(ClipboardReaderProgramTest, AGivenUpTransferLeavesItsOwnerServingTheNextReader)
{
    ASSERT_TRUE(testing::TestDesktop::missingProgram({QStringLiteral("xclip")}).isEmpty());
    constexpr qint64 kOversized = 73'400'320;
    const QByteArray bytes = QByteArray("abcdefghijklmnopqrstuvwxyz").repeated(kOversized / 26 + 1).left(kOversized);
    struct GiveUpCase {
        const char* name;
        std::function<bool()> readIsComplete;
    };
    const GiveUpCase cases[] = {
        {"the helper, at its byte cap", [] { return readClipboard().complete; }},
        {"in process, at the reader's own deadline",
            [] {
                XcbSelectionPasteboard pasteboard("CLIPBOARD", readerDesktop->displayName().toStdString());
                pasteboard.setDeadline(pasteboard.uptimeSeconds() + 0.1);
                return captureClipboard(pasteboard, false).complete;
            }},
    };
    for (const GiveUpCase& giveUp : cases) {
        SCOPED_TRACE(giveUp.name);
        testing::XclipClipboardOwner owner(bytes, readerDesktop->environment());
        ASSERT_TRUE(owner.waitUntilOwned()) << owner.transcript().toStdString();
        EXPECT_FALSE(giveUp.readIsComplete());
        EXPECT_EQ(testing::xclipClipboardByteCount(readerDesktop->environment(), std::chrono::seconds(15)), std::optional<qint64>(kOversized))
            << owner.transcript().toStdString();
    }
}

// A stop request from another thread (the descriptor of a read its caller gave up) ends the
// conversion at once, also while the owner is between chunks; the rest of the transfer is still
// taken before the reader lets go of its window.
TEST_F(ClipboardReaderProgramTest, AStopRequestEndsAConversionAtOnceAndItsTransferIsStillFinished)
{
    // 4 chunks of 256 KiB, 600 ms apart: the wait for the first one outlasts the stop.
    testing::ClipboardOwnerProcess owner({ QStringLiteral("--incr"), QStringLiteral("1048576"),
                                             QStringLiteral("--incr-chunk-ms"), QStringLiteral("600") },
        readerDesktop->environment());
    ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(stop, 0);
    {
        XcbSelectionPasteboard pasteboard("CLIPBOARD", readerDesktop->displayName().toStdString());
        pasteboard.setStopDescriptor(stop);
        std::thread stopper([stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::uint64_t one = 1;
            EXPECT_EQ(::write(stop, &one, sizeof one), ssize_t(sizeof one));
        });
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(captureClipboard(pasteboard, false).complete);
        const qint64 took = timer.elapsed();
        stopper.join();
        // The owner's first chunk comes after 600 ms, the conversion's own deadline after 750.
        EXPECT_LT(took, 450) << "the conversion did not stop on the request";
        EXPECT_TRUE(pasteboard.hasUnfinishedTransfer());
        EXPECT_TRUE(owner.events(QStringLiteral("incr_done")).isEmpty());
    }
    ::close(stop);
    // The pasteboard finished the transfer as it went.
    EXPECT_TRUE(owner.waitForEvent(QStringLiteral("incr_done"))) << owner.transcript().toStdString();
}

// The helper hands the owner's bytes on untouched (no text conversion of the data), its string
// reads as the application's string type reads those bytes, and a target named in Latin-1
// keeps its name.
TEST_F(ClipboardReaderProgramTest, BytesThatAreNoUtf8PassByteForByte)
{
    static const char raw[] = "ok \xc3\x28 \xff\xfe nul\0 \xe2\x82 end \xef\xbb\xbf";
    const QByteArray bytes(raw, sizeof raw - 1);
    const QByteArray latin1Name("application/x-caf\xe9-\xff");
    testing::ClipboardOwnerProcess owner({QStringLiteral("--hex-text"), QString::fromLatin1(bytes.toHex()), QStringLiteral("--hex-target"),
                                             QString::fromLatin1(latin1Name.toHex())},
        readerDesktop->environment());
    ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
    const ClipboardReadReply reply = readClipboard();
    EXPECT_TRUE(reply.complete);
    ASSERT_EQ(reply.items.size(), 1);
    int checked = 0;
    bool latin1Found = false;
    for (const auto& [type, data] : reply.items[0]) {
        SCOPED_TRACE(type.toStdString());
        if (type == QString::fromLatin1(latin1Name)) {
            latin1Found = true;
            EXPECT_EQ(data, QByteArray("named in Latin-1"));
            continue;
        }
        EXPECT_EQ(data.toHex(), bytes.toHex());
        ++checked;
    }
    EXPECT_TRUE(latin1Found);
    EXPECT_EQ(checked, 4);
    EXPECT_EQ(reply.string, std::optional<QString>(QString::fromUtf8(bytes)));
}

// INCR chunks are gathered into one buffer sized from the owner's hint; an owner whose hint is
// too small makes it grow, a hint past the limit is refused before any chunk, chunks that pass
// the limit are refused, and data exactly at the limit is kept.
TEST_F(ClipboardReaderProgramTest, IncrementalChunksAreGatheredWhateverTheHintSays)
{
    constexpr int kSent = 600000;
    QByteArray expected(kSent, '\0');
    for (int i = 0; i < kSent; ++i)
        expected[i] = char('a' + i % 26);
    struct HintCase {
        const char* name;
        long hint;
        std::int64_t limit;
        bool kept;
    };
    const HintCase cases[] = {
        {"hint too small", 1000, ClipboardReadReply::maximumSnapshotBytes, true},
        {"no hint", 0, kSent, true},
        {"hint larger than what comes", 5000000, ClipboardReadReply::maximumSnapshotBytes, true},
        {"hint past the limit", kSent, kSent - 1, false},
        {"chunks past the limit", 1000, kSent - 1, false},
    };
    for (const HintCase& hint : cases) {
        SCOPED_TRACE(hint.name);
        testing::ClipboardOwnerProcess owner({QStringLiteral("--incr"), QString::number(kSent), QStringLiteral("--incr-hint"), QString::number(hint.hint)},
            readerDesktop->environment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        XcbSelectionPasteboard pasteboard("CLIPBOARD", readerDesktop->displayName().toStdString());
        const auto types = pasteboard.itemTypes();
        ASSERT_TRUE(types && types->size() == 1);
        const auto utf8 = std::find(types->front().begin(), types->front().end(), "UTF8_STRING");
        ASSERT_NE(utf8, types->front().end());
        const std::optional<ClipboardBytes> data = pasteboard.data(0, int(utf8 - types->front().begin()), hint.limit);
        ASSERT_EQ(data.has_value(), hint.kept);
        if (data) {
            EXPECT_TRUE(QByteArray(data->data, qsizetype(data->size)) == expected);
        }
    }
}

TEST_F(ClipboardReaderProgramTest, HostileOwnersGiveAnIncompleteReplyNeverAHang)
{
    struct HostileCase {
        const char* name;
        QStringList arguments;
    };
    const QList<HostileCase> cases = {
        {"hung", {QStringLiteral("--hung")}},
        {"changing while read", {QStringLiteral("--changing"), QStringLiteral("5"), QStringLiteral("--slow"), QStringLiteral("40")}},
    };
    for (const HostileCase& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        testing::ClipboardOwnerProcess owner(hostile.arguments, readerDesktop->environment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        qint64 milliseconds = 0;
        const ClipboardReadReply reply = readClipboard(QStringLiteral("CLIPBOARD"), &milliseconds);
        EXPECT_FALSE(reply.complete);
        EXPECT_EQ(reply.string, std::nullopt);
        EXPECT_LT(milliseconds, 5000);
    }
    {
        SCOPED_TRACE("slow but steady");
        testing::ClipboardOwnerProcess owner({QStringLiteral("--slow"), QStringLiteral("30")}, readerDesktop->environment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        EXPECT_TRUE(readClipboard().complete);
    }
}

// An atom's name has at most 65,535 bytes: a longer selection name is no selection at all, never
// the selection its first bytes happen to name.
TEST_F(ClipboardReaderProgramTest, ASelectionNameTooLongForAnAtomHasNoOwner)
{
    testing::ClipboardOwnerProcess owner({QStringLiteral("--text"), QStringLiteral("owned")}, readerDesktop->environment());
    ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
    EXPECT_EQ(readClipboard().items.size(), 1);
    const QString overlong = QStringLiteral("CLIPBOARD") + QString(65536, QLatin1Char('x'));
    const ClipboardReadReply reply = readClipboard(overlong);
    EXPECT_TRUE(reply.complete);
    EXPECT_TRUE(reply.items.isEmpty());
}

TEST_F(ClipboardReaderProgramTest, WithoutAFocusedClientTheFocusedApplicationIsUnknown)
{
    const ReaderRun run = runClipboardReader({QLatin1String(FocusedApplicationReadReply::argument)}, readerDesktop->environment());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.standardError.isEmpty());
    const std::optional<FocusedApplicationReadReply> reply = FocusedApplicationReadReply::decode(run.standardOutput);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->processID, std::nullopt);
}

// Under a window manager and with no client window, the focus sits on the manager's own window
// (openbox gives it to its supporting window), which is no application; a focused client
// window is reported as its process.
TEST(ClipboardReaderFocusUnderAWindowManager, TheManagersOwnWindowIsNoApplication)
{
    const testing::TestDesktop desktop(testing::TestDesktop::Options {.windowManager = true, .accessibility = false});
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    const auto focusedProcess = [&desktop]() -> std::optional<std::int32_t> {
        const ReaderRun run = runClipboardReader({QLatin1String(FocusedApplicationReadReply::argument)}, desktop.environment());
        EXPECT_EQ(run.exitCode, 0);
        const std::optional<FocusedApplicationReadReply> reply = FocusedApplicationReadReply::decode(run.standardOutput);
        EXPECT_TRUE(reply);
        return reply ? reply->processID : std::nullopt;
    };
    EXPECT_EQ(focusedProcess(), std::nullopt);

    testing::TargetApp app(desktop, testing::TargetApp::Options {.accessibility = false});
    ASSERT_TRUE(app.start()) << app.errorText().toStdString();
    ASSERT_TRUE(app.focus(QStringLiteral("singleLine"))) << app.errorText().toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return focusedProcess() == std::optional<std::int32_t>(std::int32_t(app.pid())); },
        "the target application's window taking the focus"));
}

} // namespace
} // namespace venkal
