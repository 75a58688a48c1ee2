#include "voice-workflows/hub/voice_workflow_effect_receipt_lookup.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Lookup = VoiceWorkflowEffectReceiptLookup<QString>;
using ReadResult = Result<std::optional<QString>, QString>;

TEST(VoiceWorkflowEffectReceiptLookup, AFailingLedgerIsReadAgainAndEachFailureReportedOnce)
{
    QList<ReadResult> previewAnswers { Unexpected { QStringLiteral("locked") }, Unexpected { QStringLiteral("locked") },
        Unexpected { QStringLiteral("unreadable") }, std::optional<QString> { QStringLiteral("preview receipt") } };
    int previewReads = 0;
    int castReads = 0;
    QStringList reports;
    Lookup lookup(
        { { QStringLiteral("preview"),
              [&](const QString&) -> ReadResult { return previewAnswers.at(previewReads++); } },
            { QStringLiteral("cast"),
                [&](const QString& key) -> ReadResult {
                    ++castReads;
                    return key == QLatin1String("cast-key") ? std::optional<QString> { QStringLiteral("cast receipt") }
                                                            : std::optional<QString> {};
                } } },
        [&](const QString& ledger, const QString& failure) { reports << ledger + ": " + failure; });

    EXPECT_EQ(lookup(QStringLiteral("cast-key")), QStringLiteral("cast receipt"));
    EXPECT_EQ(lookup(QStringLiteral("other")), std::nullopt);
    EXPECT_EQ(lookup(QStringLiteral("other")), std::nullopt);
    // The preview ledger was asked every time and answers again once it reads.
    EXPECT_EQ(lookup(QStringLiteral("key")), QStringLiteral("preview receipt"));
    EXPECT_EQ(previewReads, 4);
    EXPECT_EQ(castReads, 3);
    EXPECT_EQ(reports, (QStringList { "preview: locked", "preview: unreadable" }));
}

} // namespace
} // namespace venkal
