#include "smart-actions/panel/smart_processing_action.h"
#include "smart-actions/panel/smart_processing_hud_phase.h"

#include <gtest/gtest.h>

#include <QSet>

namespace venkal {
namespace smart_processing_vocabulary_test {

TEST(SmartProcessingActionTest, RawValuesRoundTripAndRejectCaseNames)
{
    const auto actions = allCases<SmartProcessingAction>();
    ASSERT_EQ(actions.size(), 6u);
    EXPECT_EQ(actions.front(), SmartProcessingAction::translate);
    EXPECT_EQ(actions.back(), SmartProcessingAction::voiceCommand);
    for (const SmartProcessingAction action : actions)
        EXPECT_EQ(fromRawValue<SmartProcessingAction>(rawValue(action)), action);
    EXPECT_EQ(fromRawValue<SmartProcessingAction>(u"save_to_notes"), SmartProcessingAction::saveToNotes);
    EXPECT_EQ(rawValue(SmartProcessingAction::voiceCommand), QStringLiteral("voice_command"));
    EXPECT_FALSE(fromRawValue<SmartProcessingAction>(u"saveToNotes"));
    EXPECT_FALSE(fromRawValue<SmartProcessingAction>(u"Translate"));
}

TEST(SmartProcessingActionTest, TitlesExistInEveryLanguageWithoutEnglishFallback)
{
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        QSet<QString> titles;
        for (const SmartProcessingAction action : allCases<SmartProcessingAction>()) {
            EXPECT_FALSE(title(action, language).isEmpty());
            EXPECT_FALSE(resultTitle(action, language).isEmpty());
            titles.insert(title(action, language));
            if (language != InterfaceLanguage::english && action != SmartProcessingAction::summarize
                && action != SmartProcessingAction::explain) {
                EXPECT_NE(title(action, language), title(action, InterfaceLanguage::english));
            }
        }
        // Spanish and Portuguese share "Resumir" for nothing but summarize; the others are distinct.
        EXPECT_EQ(titles.size(), 6);
    }
    EXPECT_EQ(resultTitle(SmartProcessingAction::rewrite, InterfaceLanguage::english),
        title(SmartProcessingAction::rewrite, InterfaceLanguage::english));
    EXPECT_EQ(resultTitle(SmartProcessingAction::rewrite, InterfaceLanguage::german), QStringLiteral("Umschreibung"));
    EXPECT_EQ(title(SmartProcessingAction::voiceCommand, InterfaceLanguage::english), QStringLiteral("Vozudi Ridi"));
    EXPECT_EQ(resultTitle(SmartProcessingAction::saveToNotes, InterfaceLanguage::korean), QStringLiteral("저장됨"));
}

TEST(AgentFlowKindVocabularyTest, ExchangedRawValuesAndTitles)
{
    EXPECT_EQ(flowKindRawValue(AgentFlowKind::input), QStringLiteral("ai_input_flow"));
    EXPECT_EQ(flowKindRawValue(AgentFlowKind::workflow), QStringLiteral("ai_workflow"));
    EXPECT_EQ(flowKindFromRawValue(u"ai_input_flow"), AgentFlowKind::input);
    EXPECT_EQ(flowKindFromRawValue(u"ai_workflow"), AgentFlowKind::workflow);
    EXPECT_FALSE(flowKindFromRawValue(u"input"));
    EXPECT_FALSE(flowKindFromRawValue(u"workflow"));
    EXPECT_EQ(title(AgentFlowKind::input, InterfaceLanguage::chinese), QStringLiteral("输入流"));
    EXPECT_EQ(title(AgentFlowKind::workflow, InterfaceLanguage::korean), QStringLiteral("워크플로"));
}

TEST(SmartProcessingHUDPhaseTest, LabelsPlaceValuesPerLanguage)
{
    using Case = SmartProcessingHUDPhase::Case;
    EXPECT_TRUE(SmartProcessingHUDPhase().label(InterfaceLanguage::english).isEmpty());
    struct Row {
        SmartProcessingHUDPhase phase;
        InterfaceLanguage language;
        const char* label;
    };
    const Row rows[] = {
        { Case::listeningCommand, InterfaceLanguage::english, "Listening for command" },
        { Case::loadingApps, InterfaceLanguage::french, "Apps connectées" },
        { SmartProcessingHUDPhase::writingCommand(QStringLiteral("Notes")), InterfaceLanguage::english,
            "Writing to Notes" },
        { SmartProcessingHUDPhase::writingCommand(QStringLiteral("Notes")), InterfaceLanguage::japanese,
            "Notes に書込中" },
        { SmartProcessingHUDPhase::commandSucceeded(QStringLiteral("Todo")), InterfaceLanguage::german,
            "In Todo gespeichert" },
        { SmartProcessingHUDPhase::commandSucceeded(QStringLiteral("Todo")), InterfaceLanguage::korean,
            "Todo에 저장됨" },
        { SmartProcessingHUDPhase::workflowSucceeded(1), InterfaceLanguage::english, "Completed 1 actions" },
        { SmartProcessingHUDPhase::workflowSucceeded(3), InterfaceLanguage::chinese, "已完成 3 个动作" },
        // A destination that looks like a placeholder is shown as it stands.
        { SmartProcessingHUDPhase::writingCommand(QStringLiteral("{0}")), InterfaceLanguage::english,
            "Writing to {0}" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.phase.label(row.language), QString::fromUtf8(row.label)) << row.label;
    EXPECT_NE(SmartProcessingHUDPhase::writingCommand(QStringLiteral("A")),
        SmartProcessingHUDPhase::writingCommand(QStringLiteral("B")));
    EXPECT_TRUE(SmartProcessingHUDPhase::workflowSucceeded(2).carriesValue());
    EXPECT_FALSE(SmartProcessingHUDPhase(Case::processingCommand).carriesValue());
}

} // namespace smart_processing_vocabulary_test
} // namespace venkal
