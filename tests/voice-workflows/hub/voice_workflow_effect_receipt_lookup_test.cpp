#include "voice-workflows/hub/voice_workflow_effect_receipt_lookup.h"

#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using Lookup = VoiceWorkflowEffectReceiptLookup<QString>;
using ReadResult = Result<std::optional<QString>, QString>;

TEST(VoiceWorkflowEffectReceiptLookup, AFailingLedgerIsReadAgainAndEachFailureReportedOnce)
{
    QList<ReadResult> previewAnswers { Unexpected { QStringLiteral("locked") }, Unexpected { QStringLiteral("locked") },
        Unexpected { QStringLiteral("unreadable") }, std::optional<QString> { QStringLiteral("preview receipt") } };
    int previewReads = 0;
    int castReads = 0;
    QStringList reports;
    auto lookup = std::make_shared<Lookup>(QList<Lookup::Ledger>
        { { QStringLiteral("preview"),
              [&](QString) -> QCoro::Task<ReadResult> { co_return previewAnswers.at(previewReads++); } },
            { QStringLiteral("cast"),
                [&](QString key) -> QCoro::Task<ReadResult> {
                    ++castReads;
                    co_return key == QLatin1String("cast-key") ? std::optional<QString> { QStringLiteral("cast receipt") }
                                                               : std::optional<QString> {};
                } } },
        [&](const QString& ledger, const QString& failure) { reports << ledger + ": " + failure; });

    const auto find = [&](const QString& key) { return resultOf(Lookup::find(lookup, key)); };
    EXPECT_EQ(find(QStringLiteral("cast-key")), QStringLiteral("cast receipt"));
    EXPECT_EQ(find(QStringLiteral("other")), std::nullopt);
    EXPECT_EQ(find(QStringLiteral("other")), std::nullopt);
    // The preview ledger was asked every time and answers again once it reads.
    EXPECT_EQ(find(QStringLiteral("key")), QStringLiteral("preview receipt"));
    EXPECT_EQ(previewReads, 4);
    EXPECT_EQ(castReads, 3);
    EXPECT_EQ(reports, (QStringList { "preview: locked", "preview: unreadable" }));
}

} // namespace
} // namespace venkal
