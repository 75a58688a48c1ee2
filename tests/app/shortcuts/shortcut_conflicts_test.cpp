#include "app/shortcuts/shortcut_conflicts.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/settings/app_settings.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "tests/app/hotkey_modifier_shorthands.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QUuid conflictsDictationAgentID { QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001") };
const QUuid conflictsCustomAgentID { QStringLiteral("0F000000-0000-4000-8000-0000000000AA") };
const QUuid conflictsBlankAgentID { QStringLiteral("0F000000-0000-4000-8000-0000000000BB") };

class ShortcutConflictsTest : public ::testing::Test {
protected:
    ShortcutConflictsTest()
    {
        settings.baseHotkey = { 40, ctrl | opt };
        settings.voiceInputModule.shortcut = { 41, ctrl | opt };
        settings.translationModule.shortcut = { 42, ctrl | opt };
        ExpressionAgent dictation;
        dictation.id = conflictsDictationAgentID;
        dictation.name = QStringLiteral("AI Dictation");
        dictation.isBuiltIn = true;
        dictation.shortcut = settings.baseHotkey;
        ExpressionAgent custom;
        custom.id = conflictsCustomAgentID;
        custom.name = QStringLiteral("  Letters  ");
        custom.shortcut = { 43, ctrl | opt };
        ExpressionAgent blank;
        blank.id = conflictsBlankAgentID;
        blank.name = QStringLiteral("   ");
        blank.shortcut = { 44, ctrl | opt };
        workspace.agents = { dictation, custom, blank };
    }

    std::optional<QString> conflict(const Hotkey& hotkey, std::optional<ShortcutValidationScope> excluding = {})
    {
        return shortcut_conflicts::shortcutConflictDisplayName(hotkey, excluding, settings, workspace);
    }

    AppSettings settings;
    ExpressionWorkspace workspace;
};

TEST_F(ShortcutConflictsTest, NamesTheFirstOwnerInTheFixedOrder)
{
    EXPECT_EQ(conflict({ 40, ctrl | opt }), QStringLiteral("Default shortcut"));
    EXPECT_EQ(conflict({ 41, ctrl | opt }), QStringLiteral("Cloud Voice Input"));
    EXPECT_EQ(conflict({ 42, ctrl | opt }), QStringLiteral("Smart Actions"));
    EXPECT_EQ(conflict({ 43, ctrl | opt }), QStringLiteral("Letters")) << "the name is trimmed";
    EXPECT_EQ(conflict({ 44, ctrl | opt }), QStringLiteral("   ")) << "a blank name stays as stored";
    EXPECT_EQ(conflict({ 45, ctrl | opt }), std::nullopt);
    EXPECT_EQ(conflict(Hotkey::off()), std::nullopt);

    settings.interfaceLanguage = InterfaceLanguage::german;
    EXPECT_EQ(conflict({ 42, ctrl | opt }), QStringLiteral("KI-Aktionen"));
}

TEST_F(ShortcutConflictsTest, LeavesOutTheExcludedFeatureButNeverTheCommonTexts)
{
    // The dictation assistant stands for the base shortcut: neither is reported.
    EXPECT_EQ(conflict({ 40, ctrl | opt }, ShortcutValidationScope::agent(conflictsDictationAgentID)), std::nullopt);
    EXPECT_EQ(conflict({ 41, ctrl | opt }, ShortcutValidationScope::voiceInput()), std::nullopt);
    EXPECT_EQ(conflict({ 43, ctrl | opt }, ShortcutValidationScope::agent(conflictsCustomAgentID)), std::nullopt);
    EXPECT_EQ(conflict(HotkeyRegistrar::commonTextsHotkey, ShortcutValidationScope::commonTexts()),
        QStringLiteral("Snippets"));
    // A switched-off setting owns nothing, even a combination stored with it.
    settings.voiceInputModule.shortcut = Hotkey::off();
    EXPECT_EQ(conflict(Hotkey::off()), std::nullopt);
}

TEST_F(ShortcutConflictsTest, RegistrationFeedbackNeedsTheSameKeysAndTheSameOwner)
{
    const Hotkey taken { 40, ctrl | opt };
    const QList<HotkeyRegistrationIssue> issues {
        { ShortcutValidationScope::voiceInput(), QStringLiteral("Cloud Voice Input"), { 41, ctrl | opt },
            HotkeyRegistrationFailure::duplicateShortcut() },
        { ShortcutValidationScope::base(), QStringLiteral("Default shortcut"), taken,
            HotkeyRegistrationFailure::systemRegistrationFailed(10) },
    };
    const auto feedback = [&](const Hotkey& hotkey, const ShortcutValidationScope& scope) {
        return shortcut_conflicts::hotkeyRegistrationFeedback(issues, hotkey, scope, InterfaceLanguage::english);
    };

    const auto found = feedback(taken, ShortcutValidationScope::agent(conflictsDictationAgentID));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->message, QStringLiteral("Shortcut registration failed"));
    EXPECT_EQ(found->guidance,
        hotkeyRegistrationFailureGuidance(HotkeyRegistrationFailure::systemRegistrationFailed(10), InterfaceLanguage::english));

    EXPECT_EQ(feedback(taken, ShortcutValidationScope::voiceInput()), std::nullopt) << "another owner's failure";
    EXPECT_EQ(feedback({ 40, ctrl }, ShortcutValidationScope::base()), std::nullopt);
    EXPECT_EQ(shortcut_conflicts::hotkeyRegistrationFeedback({}, taken, ShortcutValidationScope::base(),
                  InterfaceLanguage::english),
        std::nullopt);
    EXPECT_EQ(shortcut_conflicts::hotkeyRegistrationFeedback(issues, taken, ShortcutValidationScope::base(),
                  InterfaceLanguage::chinese)
                  ->message,
        QStringLiteral("快捷键注册失败"));
}

} // namespace
} // namespace venkal
