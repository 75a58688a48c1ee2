#include "insertion/selection/pasteboard_snapshot.h"
#include "tests/support/runner/build_tree.h"

#include "insertion/transport/pasteboard_promise_transport.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "tests/support/desktop/clipboard_owner_process.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/desktop/xcb_child_test.h"

#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace venkal {
namespace {

testing::TestDesktop* snapshotDesktop = nullptr;

// The real helper program of this build, whatever the test program's folder.
PasteboardSnapshot::ReadOperation builtHelperRead()
{
    return PasteboardSnapshot::helperReadOperation(venkal::testing::buildTreePath(QStringLiteral(VENKAL_CLIPBOARD_READER)));
}

ClipboardItemData sortedSnapshotItem(ClipboardItemData item)
{
    std::sort(item.begin(), item.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return item;
}

class PasteboardSnapshotDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            snapshotDesktop = new testing::TestDesktop(testing::TestDesktop::Options {.windowManager = false, .accessibility = false});
    }
    static void TearDownTestSuite()
    {
        delete snapshotDesktop;
        snapshotDesktop = nullptr;
    }
};

#define SNAPSHOT_RUN_IN_XCB_CHILD()                                                                    \
    if (!testing::isXcbTestChild()) {                                                                  \
        ASSERT_TRUE(snapshotDesktop->isRunning()) << snapshotDesktop->errorText().toStdString();       \
        testing::runCurrentTestInXcbChild(snapshotDesktop->environment());                             \
        return;                                                                                        \
    }                                                                                                  \
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))

// A payload of ours must read the same in process and through the helper, or no claim made
// in process is ever recognised by an out-of-process check.
TEST_F(PasteboardSnapshotDesktopTest, OurWritesReadTheSameInProcessAndThroughTheHelper)
{
    SNAPSHOT_RUN_IN_XCB_CHILD();
    X11Pasteboard pasteboard;
    const QList<ClipboardItemData> writes = {
        {{QStringLiteral("text/plain"), QByteArray("VENKAL_SELECTION_SENTINEL_1")}},
        {{QStringLiteral("UTF8_STRING"), QByteArray("h\xc3\xa9")}, {QStringLiteral("STRING"), QByteArray("h\xc3\xa9")},
            {QStringLiteral("TEXT"), QByteArray("h\xc3\xa9")}, {QStringLiteral("text/plain;charset=utf-8"), QByteArray("h\xc3\xa9")},
            {QStringLiteral("text/html"), QByteArray("<i>h\xc3\xa9</i>")}},
        {{QStringLiteral("image/png"), QByteArray("\x89PNG\x00\x01", 6)}, {QStringLiteral("text/plain"), QByteArray("alt \xc3\xa9")}},
        {},
    };
    for (const ClipboardItemData& write : writes) {
        SCOPED_TRACE(write.isEmpty() ? std::string("empty") : write.first().first.toStdString());
        ASSERT_TRUE(pasteboard.writeItem(write));
        const PasteboardStringObservation inProcess = PasteboardStringObservation::capture(pasteboard);
        EXPECT_TRUE(inProcess.representationsAreComplete);
        const std::optional<PasteboardStringObservation> outside =
            testing::resultOf(PasteboardStringObservation::captureBounded(pasteboard, 3.0, builtHelperRead()));
        ASSERT_TRUE(outside);
        EXPECT_TRUE(outside->representationsAreComplete);
        EXPECT_EQ(outside->captureStartChangeCount, inProcess.captureStartChangeCount);
        EXPECT_EQ(outside->string, inProcess.string);
        ASSERT_EQ(outside->snapshot.items.size(), inProcess.snapshot.items.size());
        if (!outside->snapshot.items.isEmpty()) {
            EXPECT_EQ(sortedSnapshotItem(outside->snapshot.items[0]), sortedSnapshotItem(inProcess.snapshot.items[0]));
        }
        EXPECT_EQ(outside->fingerprint, inProcess.fingerprint);
    }
}

// Another program's clipboard, borrowed and given back: every captured target byte for byte.
TEST_F(PasteboardSnapshotDesktopTest, AnotherOwnersClipboardComesBackWhole)
{
    SNAPSHOT_RUN_IN_XCB_CHILD();
    X11Pasteboard pasteboard;
    testing::ClipboardOwnerProcess owner({QStringLiteral("--text"), QStringLiteral("user's text"), QStringLiteral("--html"),
                                             QStringLiteral("<b>user's text</b>"), QStringLiteral("--image")},
        QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
    ASSERT_TRUE(testing::waitUntil([&] { return pasteboard.changeCount() >= 1; }, "the owner change"));

    const std::optional<ClipboardReadReply> before = testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 3.0, builtHelperRead()));
    ASSERT_TRUE(before);
    const PasteboardSnapshot snapshot = PasteboardSnapshot::fromReply(*before);
    ASSERT_TRUE(snapshot.isRestorable());
    ASSERT_EQ(snapshot.items.size(), 1);

    const std::optional<std::int64_t> sentinelCount = pasteboard.writeItem({{QStringLiteral("text/plain"), QByteArray("SENTINEL")}});
    ASSERT_EQ(sentinelCount, std::optional<std::int64_t>(snapshot.captureStartChangeCount + 1));
    const PasteboardOwnershipClaim claim {*sentinelCount, PasteboardStringObservation::capture(pasteboard).fingerprint};
    EXPECT_TRUE(claim.stillOwns(pasteboard));
    EXPECT_TRUE(testing::resultOf(claim.stillOwnsBounded(pasteboard, 3.0, builtHelperRead())));

    EXPECT_EQ(testing::resultOf(snapshot.restoreBounded(pasteboard, claim, builtHelperRead())), PasteboardRestorationResult::restored);
    EXPECT_EQ(pasteboard.changeCount(), *sentinelCount + 1);
    const std::optional<ClipboardReadReply> after = testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 3.0, builtHelperRead()));
    ASSERT_TRUE(after);
    ASSERT_EQ(after->items.size(), 1);
    EXPECT_EQ(sortedSnapshotItem(after->items[0]), sortedSnapshotItem(snapshot.items[0]));
    EXPECT_EQ(after->string, std::optional<QString>(QStringLiteral("user's text")));
}

// Owners the snapshot must give back exactly: Latin-1 text, a plain-text target alone, a
// non-ASCII target name, many targets with binary data, and text large enough for INCR.
TEST_F(PasteboardSnapshotDesktopTest, EveryKindOfClipboardIsRestoredByteForByte)
{
    SNAPSHOT_RUN_IN_XCB_CHILD();
    ASSERT_TRUE(testing::TestDesktop::missingProgram({QStringLiteral("xclip")}).isEmpty());
    struct OwnerCase {
        const char* name;
        QStringList xclipArguments; // empty: the owner tool
        QByteArray xclipInput;
        QStringList ownerArguments;
    };
    const OwnerCase cases[] = {
        {"Latin-1 STRING", {QStringLiteral("-t"), QStringLiteral("STRING")}, QByteArray("caf\xe9 cr\xe8me"), {}},
        {"plain text alone", {QStringLiteral("-t"), QStringLiteral("text/plain")}, QByteArray("only text/plain"), {}},
        {"non-ASCII target name", {QStringLiteral("-t"), QStringLiteral("application/x-caf\u00e9")}, QByteArray("named"), {}},
        {"many targets", {}, {},
            {QStringLiteral("--text"), QStringLiteral("d\u00e9j\u00e0"), QStringLiteral("--html"), QStringLiteral("<i>x</i>"),
                QStringLiteral("--image"), QStringLiteral("--targets"), QStringLiteral("6")}},
        {"INCR text", {}, {}, {QStringLiteral("--incr"), QStringLiteral("600000")}},
    };
    X11Pasteboard pasteboard;
    for (const OwnerCase& ownerCase : cases) {
        SCOPED_TRACE(ownerCase.name);
        const std::int64_t start = pasteboard.changeCount();
        QProcess xclip;
        std::unique_ptr<testing::ClipboardOwnerProcess> tool;
        if (!ownerCase.xclipArguments.isEmpty()) {
            xclip.start(QStringLiteral("xclip"),
                QStringList {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")}
                    + ownerCase.xclipArguments);
            ASSERT_TRUE(xclip.waitForStarted());
            xclip.write(ownerCase.xclipInput);
            xclip.closeWriteChannel();
        } else {
            tool = std::make_unique<testing::ClipboardOwnerProcess>(ownerCase.ownerArguments, QProcessEnvironment::systemEnvironment());
            ASSERT_TRUE(tool->waitForEvent(QStringLiteral("owned"))) << tool->transcript().toStdString();
        }
        ASSERT_TRUE(testing::waitUntil([&] { return pasteboard.changeCount() > start; }, "the owner taking the clipboard"));

        const std::optional<ClipboardReadReply> before = testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 3.0, builtHelperRead()));
        ASSERT_TRUE(before);
        const PasteboardSnapshot snapshot = PasteboardSnapshot::fromReply(*before);
        ASSERT_TRUE(snapshot.isRestorable());
        ASSERT_EQ(snapshot.items.size(), 1);
        ASSERT_FALSE(snapshot.items[0].isEmpty());

        const std::optional<std::int64_t> sentinelCount = pasteboard.writeItem({{QStringLiteral("text/plain"), QByteArray("SENTINEL")}});
        ASSERT_EQ(sentinelCount, std::optional<std::int64_t>(snapshot.captureStartChangeCount + 1));
        const PasteboardOwnershipClaim claim {*sentinelCount, PasteboardStringObservation::capture(pasteboard).fingerprint};
        EXPECT_EQ(testing::resultOf(snapshot.restoreBounded(pasteboard, claim, builtHelperRead())), PasteboardRestorationResult::restored);

        const std::optional<ClipboardReadReply> after = testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 3.0, builtHelperRead()));
        ASSERT_TRUE(after);
        EXPECT_TRUE(after->complete);
        ASSERT_EQ(after->items.size(), 1);
        EXPECT_EQ(sortedSnapshotItem(after->items[0]), sortedSnapshotItem(snapshot.items[0]));
        EXPECT_EQ(after->string, before->string);
        if (xclip.state() != QProcess::NotRunning) {
            xclip.kill();
            xclip.waitForFinished();
        }
    }
}

// The application ends an overdue helper with SIGTERM. A slow owner's INCR transfer that the
// helper was in the middle of (given up at its conversion deadline, then being taken to its
// end) is still finished, by a child of the helper's: otherwise the owner would wait for the
// helper's window for ever and serve nobody again.
TEST_F(PasteboardSnapshotDesktopTest, AHelperEndedDuringATransferStillFinishesIt)
{
    SNAPSHOT_RUN_IN_XCB_CHILD();
    struct EndCase {
        const char* name;
        double timeout;
        std::optional<std::chrono::milliseconds> cancelledAfter;
    };
    const EndCase cases[] = {
        { "at the read's time-out", 2.0, std::nullopt },
        // Left alone, the helper would give the conversion up after its own deadline and take
        // the rest of the transfer before leaving: seconds after the read was given up.
        { "when the read is cancelled", 10.0, std::chrono::milliseconds(300) },
    };
    for (const EndCase& end : cases) {
        SCOPED_TRACE(end.name);
        // 16 chunks of 256 KiB, 200 ms apart: longer than the helper's conversion deadline and
        // than the read's time-out.
        testing::ClipboardOwnerProcess owner({ QStringLiteral("--incr"), QStringLiteral("4194304"),
                                                 QStringLiteral("--incr-chunk-ms"), QStringLiteral("200") },
            QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        const CancellationToken cancellation;
        std::thread canceller;
        if (end.cancelledAfter) {
            canceller = std::thread([cancellation, after = *end.cancelledAfter] {
                std::this_thread::sleep_for(after);
                cancellation.cancel();
            });
        }
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(builtHelperRead()(QStringLiteral("CLIPBOARD"), {}, end.timeout, cancellation));
        const auto took = std::chrono::steady_clock::now() - began;
        if (canceller.joinable())
            canceller.join();
        if (end.cancelledAfter) {
            EXPECT_LT(took, *end.cancelledAfter + std::chrono::milliseconds(1200))
                << "the helper went on after its read was cancelled";
        }
        ASSERT_TRUE(owner.events(QStringLiteral("incr_done")).isEmpty()) << "the transfer ended before the helper did";
        EXPECT_TRUE(owner.waitForEvent(QStringLiteral("incr_done"))) << owner.transcript().toStdString();
    }
}

// What an independent reader finds on CLIPBOARD: the TARGETS an owner lists, or none when
// xclip finds no owner to ask.
std::optional<QByteArray> clipboardTargetsAsXclip()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("TARGETS")});
    if (!xclip.waitForFinished(5000)) {
        xclip.kill();
        xclip.waitForFinished();
        return QByteArray("xclip hung");
    }
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
        return std::nullopt;
    return xclip.readAllStandardOutput();
}

// The user had nothing on the clipboard: after our borrow (a copy another client made at our
// request, or a promise of ours) the clipboard has no owner again, as an outside reader sees,
// with the count one past the claim. An owner of ours offering nothing would still answer
// TARGETS, and clipboard managers keep it as the user's last copy.
TEST_F(PasteboardSnapshotDesktopTest, AnEmptyClipboardIsLeftWithNoOwner)
{
    SNAPSHOT_RUN_IN_XCB_CHILD();
    ASSERT_TRUE(testing::TestDesktop::missingProgram({QStringLiteral("xclip")}).isEmpty());
    X11Pasteboard pasteboard;
    ASSERT_EQ(clipboardTargetsAsXclip(), std::nullopt) << "the test desktop starts with an empty clipboard";
    for (const bool promise : {false, true}) {
        SCOPED_TRACE(promise ? "a promise of ours" : "another client's copy after our sentinel");
        const std::optional<ClipboardReadReply> before = testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 3.0, builtHelperRead()));
        ASSERT_TRUE(before);
        const PasteboardSnapshot snapshot = PasteboardSnapshot::fromReply(*before);
        ASSERT_TRUE(snapshot.isRestorable());
        ASSERT_TRUE(snapshot.items.isEmpty());
        const std::int64_t start = snapshot.captureStartChangeCount;

        if (promise) {
            const PasteboardPromisePublication publication = PasteboardPromiseTransport::publish(QStringLiteral("result"), pasteboard, snapshot);
            ASSERT_TRUE(publication.ownership);
            ASSERT_EQ(publication.ownership->changeCount, start + 1);
            EXPECT_EQ(PasteboardPromiseTransport::restore(snapshot, pasteboard, *publication.ownership), PasteboardRestorationResult::restored);
            EXPECT_EQ(pasteboard.changeCount(), start + 2);
        } else {
            ASSERT_EQ(pasteboard.writeItem({{QStringLiteral("text/plain"), QByteArray("SENTINEL")}}), std::optional<std::int64_t>(start + 1));
            QProcess copy;
            copy.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
            ASSERT_TRUE(copy.waitForStarted());
            copy.write("the selection");
            copy.closeWriteChannel();
            ASSERT_TRUE(testing::waitUntil([&] { return pasteboard.changeCount() == start + 2; }, "xclip taking the clipboard"));
            const std::optional<PasteboardStringObservation> copied =
                testing::resultOf(PasteboardStringObservation::captureBounded(pasteboard, 3.0, builtHelperRead()));
            ASSERT_TRUE(copied);
            ASSERT_EQ(copied->string, std::optional<QString>(QStringLiteral("the selection")));
            const PasteboardOwnershipClaim claim {start + 2, copied->fingerprint};
            EXPECT_EQ(testing::resultOf(snapshot.restoreBounded(pasteboard, claim, builtHelperRead())), PasteboardRestorationResult::restored);
            EXPECT_EQ(pasteboard.changeCount(), start + 3);
            EXPECT_TRUE(copy.waitForFinished(5000)) << "xclip lost the clipboard and ends";
        }
        EXPECT_EQ(clipboardTargetsAsXclip(), std::nullopt);
        const std::optional<ClipboardReadReply> after = testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 3.0, builtHelperRead()));
        ASSERT_TRUE(after);
        EXPECT_TRUE(after->complete);
        EXPECT_TRUE(after->items.isEmpty());
        EXPECT_FALSE(pasteboard.ownsContents());
    }
}

} // namespace
} // namespace venkal
