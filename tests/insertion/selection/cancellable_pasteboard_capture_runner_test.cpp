#include "insertion/selection/cancellable_pasteboard_capture_runner.h"

#include "insertion/selection/selected_text_reader.h"
#include "tests/support/runner/test_wait.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Steps that record what ran, with the ownership a string naming the payload held.
struct RecordedCaptureSteps {
    QStringList ran;
    bool begins = true;
    bool issues = true;
    bool settles = true;
    // Cancels the capture's token inside this step.
    QString cancelIn;
    CancellationToken token;
    std::shared_ptr<InputTransportTransactionCoordinator> coordinator;
    bool leaseHeldAtRestore = false;

    CancellablePasteboardCaptureSteps<QString, QString> steps()
    {
        CancellablePasteboardCaptureSteps<QString, QString> made;
        made.beginTemporaryOwnership = [this](CancellationToken) -> QCoro::Task<std::optional<QString>> {
            step(QStringLiteral("begin"));
            co_return begins ? std::optional<QString>(QStringLiteral("sentinel")) : std::nullopt;
        };
        made.waitForEffectReadiness = [this](CancellationToken) -> QCoro::Task<bool> {
            step(QStringLiteral("ready"));
            co_return true;
        };
        made.issueEffect = [this](QString, CancellationToken) -> QCoro::Task<bool> {
            step(QStringLiteral("issue"));
            co_return issues;
        };
        made.settleEffectResult = [this](QString) -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
            step(QStringLiteral("settle"));
            if (!settles)
                co_return std::nullopt;
            co_return std::make_pair(QStringLiteral("copied text"), QStringLiteral("copied payload"));
        };
        made.restoreIfStillOwned = [this](QString ownership) -> QCoro::Task<void> {
            step(QStringLiteral("restore ") + ownership);
            leaseHeldAtRestore = coordinator->state().activeRequestID.has_value();
            co_return;
        };
        return made;
    }

    void step(const QString& name)
    {
        ran.append(name);
        if (name == cancelIn)
            token.cancel();
    }
};

std::optional<QString> runRecordedCapture(RecordedCaptureSteps& recorded)
{
    recorded.coordinator = InputTransportTransactionCoordinator::create();
    std::optional<QString> output = testing::resultOf(CancellablePasteboardCaptureRunner::run<QString, QString>(
        recorded.coordinator, QUuid::createUuid(), recorded.steps(), recorded.token));
    EXPECT_FALSE(recorded.coordinator->state().activeRequestID.has_value()) << "the lease outlived the capture";
    return output;
}

TEST(CancellablePasteboardCaptureRunner, TheClipboardIsGivenBackOnEveryPathOnceItWasTaken)
{
    struct RunnerCase {
        const char* name;
        std::function<void(RecordedCaptureSteps&)> setUp;
        std::optional<QString> output;
        QStringList ran;
    };
    const QList<RunnerCase> cases = {
        {"success: restored over the copied payload", [](RecordedCaptureSteps&) { }, QStringLiteral("copied text"),
            {"begin", "ready", "issue", "settle", "restore copied payload"}},
        {"nothing taken: nothing restored", [](RecordedCaptureSteps& r) { r.begins = false; }, std::nullopt, {"begin"}},
        {"not issued: the sentinel is restored away", [](RecordedCaptureSteps& r) { r.issues = false; }, std::nullopt,
            {"begin", "ready", "issue", "restore sentinel"}},
        {"no copy: the sentinel is restored away", [](RecordedCaptureSteps& r) { r.settles = false; }, std::nullopt,
            {"begin", "ready", "issue", "settle", "restore sentinel"}},
        {"cancelled while waiting: still restored", [](RecordedCaptureSteps& r) { r.cancelIn = QStringLiteral("ready"); }, std::nullopt,
            {"begin", "ready", "restore sentinel"}},
        {"cancelled while settling: the copy is settled and restored, not returned",
            [](RecordedCaptureSteps& r) { r.cancelIn = QStringLiteral("settle"); }, std::nullopt,
            {"begin", "ready", "issue", "settle", "restore copied payload"}},
    };
    for (const RunnerCase& runnerCase : cases) {
        SCOPED_TRACE(runnerCase.name);
        RecordedCaptureSteps recorded;
        runnerCase.setUp(recorded);
        EXPECT_EQ(runRecordedCapture(recorded), runnerCase.output);
        EXPECT_EQ(recorded.ran, runnerCase.ran);
        if (recorded.ran.size() > 1) {
            EXPECT_TRUE(recorded.leaseHeldAtRestore);
        }
    }
}

TEST(CancellablePasteboardCaptureRunner, AnotherTransactionHoldingTheInputLongerThanTheDeadlineMeansNoCapture)
{
    RecordedCaptureSteps recorded;
    recorded.coordinator = InputTransportTransactionCoordinator::create();
    const std::optional<InputTransportTransactionCoordinator::Lease> paste = testing::resultOf(recorded.coordinator->acquire(
        QUuid::createUuid(), InputTransportTransactionPurpose::deliveryWrite, std::nullopt, CancellationToken()));
    ASSERT_TRUE(paste);
    const auto began = std::chrono::steady_clock::now();
    const std::optional<QString> output = testing::resultOf(CancellablePasteboardCaptureRunner::run<QString, QString>(
        recorded.coordinator, QUuid::createUuid(), recorded.steps(), recorded.token));
    EXPECT_EQ(output, std::nullopt);
    EXPECT_TRUE(recorded.ran.isEmpty());
    EXPECT_GE(std::chrono::steady_clock::now() - began, CancellablePasteboardCaptureRunner::leaseWaitDeadline - std::chrono::milliseconds(50));
    recorded.coordinator->release(*paste);
}

TEST(SelectedTextReaderClipboard, ACopyIsASelectionOnlyWhenItHoldsTextOtherThanTheSentinel)
{
    const QString sentinel = SelectedTextReader::makeSelectionSentinel();
    EXPECT_EQ(sentinel.size(), 62);
    EXPECT_TRUE(sentinel.startsWith(QStringLiteral("VENKAL_SELECTION_SENTINEL_")));
    EXPECT_EQ(sentinel.mid(26), sentinel.mid(26).toUpper());
    EXPECT_NE(sentinel, SelectedTextReader::makeSelectionSentinel());

    EXPECT_EQ(SelectedTextReader::normalizedClipboardSelection(QStringLiteral("  picked\n"), sentinel), std::optional<QString>(QStringLiteral("  picked\n")));
    EXPECT_EQ(SelectedTextReader::normalizedClipboardSelection(QStringLiteral(" \n\t "), sentinel), std::nullopt);
    EXPECT_EQ(SelectedTextReader::normalizedClipboardSelection(sentinel + QStringLiteral("\n"), sentinel), std::nullopt);
    EXPECT_EQ(SelectedTextReader::normalizedClipboardSelection(std::nullopt, sentinel), std::nullopt);
}

} // namespace
} // namespace venkal
