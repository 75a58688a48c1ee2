#include "insertion/selection/clipboard_read_process.h"

#include "clipboard-support/clipboard_read_reply.h"
#include "tests/support/services/shell_script_program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace venkal {
namespace {

using ReadProcessClock = std::chrono::steady_clock;

// Helpers played by shell scripts in a folder of the test's own.
class ClipboardReadProcessTest : public ::testing::Test {
protected:
    QString script(const QString& name, const QByteArray& body)
    {
        return testing::writeShellScriptProgram(m_folder, name, body);
    }
    QString pidFile() const { return m_folder.filePath(QStringLiteral("child.pid")); }
    // Whether the helper whose shell wrote its pid is gone (reaped or never there).
    bool helperIsGone() const
    {
        QFile file(pidFile());
        if (!file.open(QIODevice::ReadOnly))
            return true;
        const pid_t pid = pid_t(file.readAll().trimmed().toInt());
        return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH);
    }

    QTemporaryDir m_folder;
};

TEST_F(ClipboardReadProcessTest, OutputIsTakenOnlyFromAHelperThatExitsCleanlyWithinTheLimit)
{
    const QString exact = script(QStringLiteral("exact"), "head -c 1000 /dev/zero");
    EXPECT_EQ(ClipboardReadProcess::run({}, exact, 2.0, 1000), std::optional<QByteArray>(QByteArray(1000, '\0')));
    EXPECT_EQ(ClipboardReadProcess::run({}, exact, 2.0, 999), std::nullopt);

    const QString echoArguments = script(QStringLiteral("echo-arguments"), "printf '%s|' \"$@\"");
    EXPECT_EQ(ClipboardReadProcess::run({QStringLiteral("--a"), QStringLiteral("b c")}, echoArguments, 2.0, 100),
        std::optional<QByteArray>("--a|b c|"));

    const QString failing = script(QStringLiteral("failing"), "printf 'reply'; exit 1");
    EXPECT_EQ(ClipboardReadProcess::run({}, failing, 2.0, 100), std::nullopt);

    const QString stdinReader = script(QStringLiteral("stdin"), "cat");
    EXPECT_EQ(ClipboardReadProcess::run({}, stdinReader, 2.0, 100), std::optional<QByteArray>(QByteArray()));

    const auto began = ReadProcessClock::now();
    EXPECT_EQ(ClipboardReadProcess::run({}, m_folder.filePath(QStringLiteral("missing")), 5.0, 100), std::nullopt);
    EXPECT_LT(ReadProcessClock::now() - began, std::chrono::seconds(1));

    for (const double timeout : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(ClipboardReadProcess::run({}, exact, timeout, 1000), std::nullopt) << timeout;
}

// Replies past a megabyte take the reserved-room path: every byte arrives in order, the limit
// holds exactly there too, and the returned buffer gives its spare room back.
TEST_F(ClipboardReadProcessTest, LargeRepliesArriveWholeUpToTheLimit)
{
    constexpr qsizetype kLargeReply = 3 * 1024 * 1024 + 123;
    QByteArray expected(kLargeReply, '\0');
    for (qsizetype i = 0; i < kLargeReply; ++i)
        expected[i] = char('A' + (i * 7 + i / 65536) % 26);
    QFile payload(m_folder.filePath(QStringLiteral("large.bin")));
    ASSERT_TRUE(payload.open(QIODevice::WriteOnly));
    payload.write(expected);
    payload.close();
    const QString large = script(QStringLiteral("large"), "cat '" + payload.fileName().toLocal8Bit() + "'");

    const std::optional<QByteArray> whole = ClipboardReadProcess::run({}, large, 5.0, kLargeReply);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(*whole == expected);
    EXPECT_LT(whole->capacity(), kLargeReply + 2 * 1024 * 1024);
    EXPECT_EQ(ClipboardReadProcess::run({}, large, 5.0, kLargeReply - 1), std::nullopt);
}

TEST_F(ClipboardReadProcessTest, HelpersThatOverstayAreEndedAndReaped)
{
    struct OverstayCase {
        const char* name;
        QByteArray body;
    };
    const QList<OverstayCase> cases = {
        {"sleeps", "echo $$ > '" + pidFile().toUtf8() + "'; exec sleep 30"},
        {"answers and stays", "echo $$ > '" + pidFile().toUtf8() + "'; printf 'reply'; exec sleep 30"},
        {"ignores SIGTERM", "trap '' TERM; echo $$ > '" + pidFile().toUtf8() + "'; while :; do sleep 0.05; done"},
        {"floods", "echo $$ > '" + pidFile().toUtf8() + "'; exec cat /dev/zero"},
    };
    for (const OverstayCase& overstay : cases) {
        SCOPED_TRACE(overstay.name);
        QFile::remove(pidFile());
        const QString helper = script(QString::fromLatin1(overstay.name).replace(QLatin1Char(' '), QLatin1Char('-')), overstay.body);
        const auto began = ReadProcessClock::now();
        EXPECT_EQ(ClipboardReadProcess::run({}, helper, 0.3, 1 << 20), std::nullopt);
        const auto took = ReadProcessClock::now() - began;
        EXPECT_LT(took, std::chrono::milliseconds(300) + ClipboardReadProcess::terminationGrace + std::chrono::milliseconds(700));
        EXPECT_TRUE(QFile::exists(pidFile()));
        EXPECT_TRUE(helperIsGone());
    }
}

// A read its caller gave up ends the helper at once, whatever the helper is doing then; a token
// cancelled before the read starts no helper at all.
TEST_F(ClipboardReadProcessTest, ACancelledReadEndsItsHelperAtOnce)
{
    const QByteArray writesPid = "echo $$ > '" + pidFile().toUtf8() + "'; ";
    const CancellationToken early;
    early.cancel();
    QFile::remove(pidFile());
    EXPECT_EQ(
        ClipboardReadProcess::run({}, script(QStringLiteral("never"), writesPid + "printf 'reply'"), 5.0, 100, early),
        std::nullopt);
    EXPECT_FALSE(QFile::exists(pidFile())) << "a helper ran for a read cancelled before it began";

    struct CancelCase {
        const char* name;
        QByteArray body;
    };
    const QList<CancelCase> cases = {
        { "waits for the owner", writesPid + "exec sleep 30" },
        { "is sending its reply", writesPid + "while :; do printf 'part of a long reply'; sleep 0.01; done" },
        { "has answered and not left", writesPid + "printf 'reply'; exec sleep 30" },
    };
    for (const CancelCase& during : cases) {
        SCOPED_TRACE(during.name);
        QFile::remove(pidFile());
        const QString helper
            = script(QString::fromLatin1(during.name).replace(QLatin1Char(' '), QLatin1Char('-')), during.body);
        const CancellationToken cancellation;
        std::thread canceller([cancellation] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cancellation.cancel();
        });
        const auto began = ReadProcessClock::now();
        EXPECT_EQ(ClipboardReadProcess::run({}, helper, 10.0, 1 << 20, cancellation), std::nullopt);
        const auto took = ReadProcessClock::now() - began;
        canceller.join();
        // Well before the 10 s time-out: the helper left on SIGTERM.
        EXPECT_LT(took,
            std::chrono::milliseconds(200) + ClipboardReadProcess::terminationGrace + std::chrono::milliseconds(1500));
        EXPECT_TRUE(QFile::exists(pidFile()));
        EXPECT_TRUE(helperIsGone());
    }
}

TEST_F(ClipboardReadProcessTest, RepliesAreDecodedAsTheirType)
{
    ClipboardReadReply written;
    written.items = {{{QStringLiteral("UTF8_STRING"), QByteArray("one")}}, {}, {{QStringLiteral("text/html"), QByteArray("<i>3</i>")}}};
    written.complete = false;
    written.start = 10;
    written.end = 11;
    const QString replyFile = m_folder.filePath(QStringLiteral("reply.plist"));
    QFile file(replyFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*written.encoded());
    file.close();
    const QString helper = script(QStringLiteral("reply"), "cat '" + replyFile.toUtf8() + "'");
    EXPECT_EQ(ClipboardReadProcess::read<ClipboardReadReply>({}, helper, 2.0, ClipboardReadProcess::clipboardReplyByteLimit),
        std::optional<ClipboardReadReply>(written));
    EXPECT_EQ(ClipboardReadProcess::read<FocusedApplicationReadReply>({}, script(QStringLiteral("garbage"), "printf 'bplist00 nonsense'"),
                  2.0, ClipboardReadProcess::focusedApplicationReplyByteLimit),
        std::nullopt);
}

} // namespace
} // namespace venkal
