// The draft's source operations: what a new source discards and what the same one keeps.

#include "smart-actions/flow/smart_actions_draft.h"

#include "insertion/selection/writing_check_native_target.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

namespace draft_ops = smart_actions_draft;

class CountingWritingCheckTarget final : public WritingCheckNativeTarget {
public:
    bool isValid() const override { return invalidations == 0; }
    void invalidate() override { ++invalidations; }
    QCoro::Task<bool> matchesCapture(QString) override { co_return true; }
    QCoro::Task<bool> prepare(QString) override { co_return true; }
    QCoro::Task<WritingCheckMutationOutcome> replace(QString, AccessibilityRange, QString) override
    {
        co_return WritingCheckMutationOutcome::stale;
    }
    int invalidations = 0;
};

TEST(SmartActionsDraftTest, ANewSourceDiscardsTheOldOneAndTheSameOneKeepsTheChoices)
{
    SmartTranslateDraftState draft = draft_ops::opened(QUuid::createUuid());
    auto target = std::make_shared<CountingWritingCheckTarget>();
    ContentActionSourceRepresentation first = ContentActionSourceRepresentation::fromText(QStringLiteral("  First  "));
    first.writingCheckTarget = target;
    draft_ops::applySourceRepresentation(draft, first, QStringLiteral("First"));
    EXPECT_EQ(draft.sourceSnapshotID, first.id);
    ASSERT_TRUE(draft_ops::currentSourceRepresentation(draft));
    draft_ops::setPendingOfficialParameters(draft, { { QStringLiteral("official.mail"), { { QStringLiteral("tone"), QStringLiteral("warm") } } } });

    // The same representation again only replaces what is stored.
    draft_ops::applySourceRepresentation(draft, first, QStringLiteral("First"));
    EXPECT_EQ(draft_ops::pendingOfficialParameters(draft).size(), 1);
    EXPECT_EQ(target->invalidations, 0);

    // Editing the text alone leaves the stored representation without standing for the text.
    draft.sourceText = QStringLiteral("First, edited");
    EXPECT_FALSE(draft_ops::currentSourceRepresentation(draft));
    EXPECT_TRUE(draft.sourceRepresentation);

    // Another id: the old target is invalidated and the official choices go.
    const ContentActionSourceRepresentation second = ContentActionSourceRepresentation::fromText(QStringLiteral("Second"));
    draft_ops::applySourceRepresentation(draft, second, QStringLiteral("Second"));
    EXPECT_EQ(target->invalidations, 1);
    EXPECT_TRUE(draft_ops::pendingOfficialParameters(draft).isEmpty());
    EXPECT_EQ(draft.sourceSnapshotID, second.id);
    EXPECT_EQ(draft.representedText, QStringLiteral("Second"));
}

TEST(SmartActionsDraftTest, TheOpaqueFieldsCompareByValue)
{
    SmartTranslateDraftState a = draft_ops::opened(QUuid::createUuid());
    SmartTranslateDraftState b = a;
    EXPECT_EQ(a, b);
    draft_ops::setAction(b, SmartProcessingAction::summarize);
    EXPECT_NE(a, b);
    draft_ops::setAction(b, SmartProcessingAction::translate);
    EXPECT_EQ(a, b);
    ContentActionParameterValues tone;
    tone.tone = RewriteTone::direct;
    draft_ops::setPendingParameters(b, { { QStringLiteral("builtin.rewrite"), tone } });
    EXPECT_NE(a, b);
    draft_ops::setPhase(a, SmartProcessingHUDPhase::writingCommand(QStringLiteral("Notes")));
    EXPECT_FALSE(a.isPhaseReady);
    EXPECT_TRUE(a.isInVoiceInstructionFlow());
    EXPECT_EQ(draft_ops::phase(a).destination(), QStringLiteral("Notes"));
}

} // namespace
} // namespace venkal
