#include "voice-workflows/clarification/panel/voice_workflow_clarification_bundle_answer_policy.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_form_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_presentation.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_selection_policy.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_submission_gate.h"

#include <gtest/gtest.h>

namespace venkal {
namespace clarification_hud_policy_test {

using Presentation = VoiceWorkflowClarificationHUDPresentation;
using Option = Presentation::Option;
using BundleItem = Presentation::BundleItem;
using BundleAnswer = Presentation::BundleAnswer;

QList<Option> options(int count)
{
    QList<Option> list;
    for (int index = 0; index < count; ++index)
        list.append({ QStringLiteral("o%1").arg(index), QStringLiteral("Option %1").arg(index), QString() });
    return list;
}

BundleItem item(QString id, int optionCount, bool custom)
{
    BundleItem bundleItem;
    bundleItem.id = std::move(id);
    bundleItem.question = QStringLiteral("Which?");
    bundleItem.options = options(optionCount);
    bundleItem.allowsCustomInput = custom;
    return bundleItem;
}

TEST(VoiceWorkflowClarificationHUDPresentationTest, OffersTwoToFiveOptions)
{
    Presentation presentation;
    for (const auto& [count, offered] : std::initializer_list<std::pair<int, int>> { { 0, 0 }, { 1, 0 }, { 2, 2 }, { 5, 5 }, { 7, 5 } }) {
        presentation.options = options(count);
        EXPECT_EQ(presentation.selectableOptions().size(), offered) << count;
        EXPECT_EQ(presentation.selectableOptionCount(), offered) << count;
    }
    presentation.options = options(7);
    EXPECT_EQ(presentation.selectableOptions().last().id, QStringLiteral("o4"));
}

TEST(VoiceWorkflowClarificationHUDPresentationTest, ContentHeights)
{
    struct Case {
        const char* name;
        int optionCount;
        bool custom;
        QString question;
        std::optional<QString> validation;
        int height;
    };
    const QString q52(52, QLatin1Char('q'));
    const QString q53(53, QLatin1Char('q'));
    const std::vector<Case> cases {
        { "one option, nothing else", 1, false, QStringLiteral("When?"), std::nullopt, 148 },
        { "seven options cut to five", 7, false, QStringLiteral("When?"), std::nullopt, 436 },
        { "two options, custom, 53 characters", 2, true, q53, std::nullopt, 356 },
        { "two options, custom, 52 characters", 2, true, q52, std::nullopt, 334 },
        { "68-character message", 0, false, QString(), QString(68, QLatin1Char('v')), 176 },
        { "69-character message", 0, false, QString(), QString(69, QLatin1Char('v')), 192 },
        { "empty message", 0, false, QString(), QString(), 148 },
        // Counted as the user sees characters: 53 flags are 53, not 106 code units.
        { "53 flags", 0, false, QString::fromUtf8("\U0001F1EB\U0001F1F7").repeated(53), std::nullopt, 170 },
        { "every term", 5, true, q53, QString(69, QLatin1Char('v')), 556 },
    };
    for (const Case& c : cases) {
        Presentation presentation;
        presentation.options = options(c.optionCount);
        presentation.allowsCustomInput = c.custom;
        presentation.question = c.question;
        presentation.validationMessage = c.validation;
        EXPECT_EQ(presentation.contentHeight(), c.height) << c.name;
        EXPECT_EQ(presentation.panelHeight(), c.height + 32) << c.name;
    }
}

TEST(VoiceWorkflowClarificationHUDPresentationTest, BundleHeights)
{
    Presentation presentation;
    presentation.options = options(5);
    presentation.question = QString(80, QLatin1Char('q'));
    presentation.bundleItems = { item(QStringLiteral("a"), 2, true), item(QStringLiteral("b"), 3, false),
        item(QStringLiteral("c"), 0, true) };
    // The single question's terms do not count for a bundle.
    EXPECT_EQ(presentation.contentHeight(), 450);
    EXPECT_EQ(presentation.panelHeight(), 482);
    presentation.validationMessage = QStringLiteral("Refused");
    EXPECT_EQ(presentation.contentHeight(), 478);
    presentation.validationMessage.reset();
    // The form's own refusal keeps the same room.
    presentation.reservesValidationLine = true;
    EXPECT_EQ(presentation.contentHeight(), 478);
    presentation.reservesValidationLine = false;
    presentation.bundleItems.clear();
    for (int index = 0; index < 8; ++index)
        presentation.bundleItems.append(item(QString::number(index), 2, index < 3));
    EXPECT_EQ(presentation.contentHeight(), 580);
    EXPECT_EQ(presentation.panelHeight(), 612);
}

TEST(VoiceWorkflowClarificationHUDPresentationTest, TitlesAndLabels)
{
    EXPECT_EQ((Option { QStringLiteral("n"), QStringLiteral("Notes"), QStringLiteral("  ") }).accessibilityLabel(),
        QStringLiteral("Notes"));
    EXPECT_EQ((Option { QStringLiteral("n"), QStringLiteral(" Notes\n"), QStringLiteral("Personal") }).accessibilityLabel(),
        QStringLiteral("Notes, Personal"));
    EXPECT_EQ((Option { QStringLiteral("n"), QString(), QStringLiteral("Personal") }).accessibilityLabel(),
        QStringLiteral("Personal"));

    Presentation presentation;
    presentation.surfaceTitle = QStringLiteral("  Mail \n");
    EXPECT_EQ(presentation.resolvedSurfaceTitle(), QStringLiteral("Mail"));
    presentation.surfaceTitle = QStringLiteral(" \n");
    EXPECT_EQ(presentation.resolvedSurfaceTitle(),
        VoiceWorkflowPresentationAssets::displayName(presentation.surface, presentation.interfaceLanguage));
    EXPECT_FALSE(presentation.resolvedSurfaceTitle().trimmed().isEmpty());
}

TEST(VoiceWorkflowClarificationHUDSelectionPolicyTest, KeyboardModeAndSelection)
{
    using namespace VoiceWorkflowClarificationHUDSelectionPolicy;
    EXPECT_FALSE(initialChoiceListKeyboardMode(QString(), 1));
    EXPECT_TRUE(initialChoiceListKeyboardMode(QString(), 2));
    EXPECT_TRUE(initialChoiceListKeyboardMode(QStringLiteral("  \n"), 3));
    EXPECT_FALSE(initialChoiceListKeyboardMode(QStringLiteral("a"), 3));

    EXPECT_EQ(selectionAfterTextChange(QString(), 9, 3), 2);
    EXPECT_EQ(selectionAfterTextChange(QString(), -4, 3), 0);
    EXPECT_EQ(selectionAfterTextChange(QStringLiteral(" \t"), 1, 3), 1);
    EXPECT_EQ(selectionAfterTextChange(QStringLiteral("a"), 1, 3), -1);
    EXPECT_EQ(selectionAfterTextChange(QString(), 0, 0), -1);
}

TEST(VoiceWorkflowClarificationFormModelTest, InitialState)
{
    Presentation presentation;
    presentation.options = options(3);
    presentation.selectedIndex = 7;
    VoiceWorkflowClarificationFormModel clamped(presentation);
    EXPECT_EQ(clamped.selectedIndex(), 2);
    EXPECT_TRUE(clamped.choiceListKeyboardMode());
    EXPECT_FALSE(clamped.submissionGate.lifecycleID);
    EXPECT_FALSE(clamped.submissionGate.hasSubmitted);

    presentation.options = options(1);
    presentation.inputText = QStringLiteral("typed");
    VoiceWorkflowClarificationFormModel single(presentation);
    EXPECT_EQ(single.selectedIndex(), -1);
    EXPECT_FALSE(single.choiceListKeyboardMode());
    EXPECT_EQ(single.inputText(), QStringLiteral("typed"));

    presentation.bundleItems = { item(QStringLiteral("a"), 2, false), item(QStringLiteral("b"), 0, true) };
    VoiceWorkflowClarificationFormModel bundle(presentation);
    EXPECT_EQ(bundle.bundleInputs(), (QHash<QString, QString> { { QStringLiteral("a"), QString() }, { QStringLiteral("b"), QString() } }));
    EXPECT_EQ(bundle.bundleSelections(), (QHash<QString, QString> { { QStringLiteral("a"), QStringLiteral("o0") } }));
    EXPECT_FALSE(bundle.bundleValidationMessage());
}

TEST(VoiceWorkflowClarificationBundleAnswerPolicyTest, Answers)
{
    using VoiceWorkflowClarificationBundleAnswerPolicy::answers;
    const BundleItem city = item(QStringLiteral("city"), 2, true);
    const BundleItem fixed = item(QStringLiteral("fixed"), 2, false);
    const auto result = answers({ city, fixed },
        { { QStringLiteral("city"), QStringLiteral("  Paris \n") }, { QStringLiteral("fixed"), QStringLiteral("ignored") } },
        { { QStringLiteral("city"), QStringLiteral("o1") }, { QStringLiteral("fixed"), QStringLiteral("o1") } });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (QList<BundleAnswer> { { QStringLiteral("city"), std::nullopt, QStringLiteral("Paris") },
                           { QStringLiteral("fixed"), QStringLiteral("o1"), std::nullopt } }));

    // A blank text leaves the choice standing; a choice that is no option, or nothing, is no answer.
    const auto blank = answers({ city }, { { QStringLiteral("city"), QStringLiteral("  ") } }, { { QStringLiteral("city"), QStringLiteral("o0") } });
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->first().selectedOptionID, QStringLiteral("o0"));
    EXPECT_FALSE(answers({ city, fixed }, {}, { { QStringLiteral("city"), QStringLiteral("o0") }, { QStringLiteral("fixed"), QStringLiteral("gone") } }));
    EXPECT_FALSE(answers({ city }, {}, {}));
    EXPECT_FALSE(answers({ fixed }, { { QStringLiteral("fixed"), QStringLiteral("typed") } }, {}));
    const auto none = answers({}, {}, {});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

TEST(VoiceWorkflowClarificationHUDSubmissionGateTest, OncePerLifecycle)
{
    VoiceWorkflowClarificationHUDSubmissionGate gate;
    EXPECT_TRUE(gate.accept(QStringLiteral("L")));
    EXPECT_FALSE(gate.accept(QStringLiteral("L")));
    EXPECT_TRUE(gate.accept(QStringLiteral("M")));
    EXPECT_EQ(gate.lifecycleID, QStringLiteral("M"));
    EXPECT_FALSE(gate.accept(QStringLiteral("M")));
    // Reopening another lifecycle changes nothing; its own lets one more submission pass.
    gate.reopen(QStringLiteral("L"));
    EXPECT_FALSE(gate.accept(QStringLiteral("M")));
    gate.reopen(QStringLiteral("M"));
    EXPECT_TRUE(gate.accept(QStringLiteral("M")));
    EXPECT_FALSE(gate.accept(QStringLiteral("M")));
}

} // namespace clarification_hud_policy_test
} // namespace venkal
