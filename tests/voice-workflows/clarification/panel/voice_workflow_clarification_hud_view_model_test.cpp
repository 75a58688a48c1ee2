#include "voice-workflows/clarification/panel/voice_workflow_clarification_form_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_model.h"

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace clarification_hud_view_model_test {

using Presentation = VoiceWorkflowClarificationHUDPresentation;
using ViewModel = VoiceWorkflowClarificationHUDViewModel;
using Key = ViewModel::Key;

// Every callback the panel makes, in order, as text ("text:", "change:2", "select:2", "submit").
struct Recorder {
    QStringList calls;
    QList<QList<Presentation::BundleAnswer>> bundles;
};

Presentation question(int optionCount, bool custom, Recorder& recorder)
{
    Presentation presentation;
    presentation.question = QStringLiteral("Which list?");
    for (int index = 0; index < optionCount; ++index)
        presentation.options.append({ QStringLiteral("o%1").arg(index), QStringLiteral("List %1").arg(index), QString() });
    presentation.allowsCustomInput = custom;
    presentation.lifecycleID = QStringLiteral("voice_workflow_field_clarification_RUN_step_0");
    presentation.cancelTitle = QStringLiteral("Cancel");
    presentation.continueTitle = QStringLiteral("Continue");
    presentation.onOptionSelect = [&recorder](int index) { recorder.calls.append(QStringLiteral("select:%1").arg(index)); };
    presentation.onSelectionChange = [&recorder](int index) { recorder.calls.append(QStringLiteral("change:%1").arg(index)); };
    presentation.onTextChange = [&recorder](const QString& text) { recorder.calls.append(QStringLiteral("text:") + text); };
    presentation.onSubmit = [&recorder] { recorder.calls.append(QStringLiteral("submit")); };
    presentation.onCancel = [&recorder] { recorder.calls.append(QStringLiteral("cancel")); };
    return presentation;
}

struct Panel {
    explicit Panel(const Presentation& presentation)
        : form(presentation), model(std::make_unique<ViewModel>(presentation, form))
    {
    }
    VoiceWorkflowClarificationFormModel form;
    std::unique_ptr<ViewModel> model;
};

TEST(VoiceWorkflowClarificationHUDViewModelTest, ArrowsWrapAround)
{
    Recorder recorder;
    Presentation presentation = question(3, true, recorder);
    presentation.selectedIndex = 2;
    Panel panel(presentation);
    ASSERT_TRUE(panel.form.choiceListKeyboardMode());
    EXPECT_TRUE(panel.model->handleChoiceKeyPress(Key::down, QString()));
    EXPECT_EQ(panel.form.selectedIndex(), 0);
    EXPECT_TRUE(panel.model->handleChoiceKeyPress(Key::up, QString()));
    EXPECT_EQ(panel.form.selectedIndex(), 2);
    EXPECT_EQ(recorder.calls, (QStringList { "text:", "change:0", "text:", "change:2" }));

    for (const auto& [step, expected] : std::initializer_list<std::pair<int, int>> { { 1, 0 }, { -1, 2 } }) {
        Recorder fresh;
        Presentation typed = question(3, true, fresh);
        typed.inputText = QStringLiteral("Groceries");
        Panel field(typed);
        ASSERT_EQ(field.form.selectedIndex(), 0);
        field.form.setSelectedIndex(-1);
        ASSERT_FALSE(field.form.choiceListKeyboardMode());
        // Up and Down in the field: the text goes, the highlight and the keys return to the list.
        field.model->moveSelection(step);
        EXPECT_EQ(field.form.selectedIndex(), expected) << step;
        EXPECT_TRUE(field.form.inputText().isEmpty());
        EXPECT_TRUE(field.form.choiceListKeyboardMode());
        EXPECT_TRUE(field.model->choiceListHasFocus());
        EXPECT_EQ(fresh.calls, (QStringList { "text:", QStringLiteral("change:%1").arg(expected) }));
    }
}

TEST(VoiceWorkflowClarificationHUDViewModelTest, DigitsChooseByNumericValue)
{
    struct Case {
        const char* name;
        int optionCount;
        QString characters;
        Qt::KeyboardModifiers modifiers;
        QStringList calls;
    };
    const std::vector<Case> cases {
        { "ascii 3", 3, QStringLiteral("3"), Qt::NoModifier, { "text:", "change:2", "select:2" } },
        { "full-width 3", 3, QString::fromUtf8("３"), Qt::NoModifier, { "text:", "change:2", "select:2" } },
        { "circled 2", 3, QString::fromUtf8("②"), Qt::NoModifier, { "text:", "change:1", "select:1" } },
        { "keypad 1", 3, QStringLiteral("1"), Qt::KeypadModifier, { "text:", "change:0", "select:0" } },
        { "above the options", 3, QStringLiteral("4"), Qt::NoModifier, {} },
        { "zero", 3, QStringLiteral("0"), Qt::NoModifier, {} },
        { "six of seven offered five", 7, QStringLiteral("6"), Qt::NoModifier, {} },
        { "five of seven", 7, QStringLiteral("5"), Qt::NoModifier, { "text:", "change:4", "select:4" } },
        { "two characters", 3, QStringLiteral("12"), Qt::NoModifier, {} },
        { "a command chord", 3, QStringLiteral("2"), Qt::ControlModifier, {} },
        { "a letter", 3, QStringLiteral("a"), Qt::NoModifier, {} },
    };
    for (const Case& c : cases) {
        Recorder recorder;
        Panel panel(question(c.optionCount, false, recorder));
        const bool handled = panel.model->handleChoiceKeyPress(Key::other, c.characters, c.modifiers);
        EXPECT_EQ(handled, !c.calls.isEmpty()) << c.name;
        EXPECT_EQ(recorder.calls, c.calls) << c.name;
    }
}

TEST(VoiceWorkflowClarificationHUDViewModelTest, CardKeysOnlyInKeyboardMode)
{
    Recorder recorder;
    Presentation presentation = question(3, true, recorder);
    presentation.inputText = QStringLiteral("typed");
    Panel typing(presentation);
    EXPECT_FALSE(typing.model->handleChoiceKeyPress(Key::other, QStringLiteral("1")));
    EXPECT_FALSE(typing.model->handleChoiceKeyPress(Key::returnKey, QString()));
    Panel noOptions(question(0, true, recorder));
    noOptions.form.setChoiceListKeyboardMode(true);
    EXPECT_FALSE(noOptions.model->handleChoiceKeyPress(Key::down, QString()));
    EXPECT_TRUE(recorder.calls.isEmpty());

    // A held modifier passes an arrow or Return on.
    Panel list(question(3, false, recorder));
    EXPECT_FALSE(list.model->handleChoiceKeyPress(Key::down, QString(), Qt::ShiftModifier));
    EXPECT_FALSE(list.model->handleChoiceKeyPress(Key::returnKey, QString(), Qt::MetaModifier));
    EXPECT_TRUE(list.model->handleChoiceKeyPress(Key::returnKey, QString(), Qt::KeypadModifier));
    EXPECT_EQ(recorder.calls, (QStringList { "change:0", "submit" }));
}

TEST(VoiceWorkflowClarificationHUDViewModelTest, TypingClearsAndRestoresTheHighlight)
{
    Recorder recorder;
    Presentation presentation = question(3, true, recorder);
    presentation.selectedIndex = 1;
    Panel panel(presentation);
    panel.model->editFreeText(QStringLiteral("a"));
    EXPECT_EQ(panel.form.selectedIndex(), -1);
    EXPECT_FALSE(panel.form.choiceListKeyboardMode());
    EXPECT_EQ(panel.model->fieldOutline(), ViewModel::FieldOutline::brand);
    panel.model->editFreeText(QString());
    EXPECT_EQ(panel.form.selectedIndex(), 1);
    EXPECT_FALSE(panel.form.choiceListKeyboardMode());
    EXPECT_EQ(panel.model->fieldOutline(), ViewModel::FieldOutline::quiet);
    EXPECT_EQ(recorder.calls, (QStringList { "text:a", "change:1", "text:" }));
}

TEST(VoiceWorkflowClarificationHUDViewModelTest, SubmitsOncePerLifecycle)
{
    {
        Recorder recorder;
        Panel panel(question(3, true, recorder));
        panel.model->handleChoiceKeyPress(Key::returnKey, QString());
        panel.model->handleChoiceKeyPress(Key::returnKey, QString());
        panel.model->submit();
        EXPECT_EQ(recorder.calls, (QStringList { "change:0", "submit" })) << "double Return";
    }
    {
        Recorder recorder;
        Panel panel(question(3, true, recorder));
        panel.model->submitOptionOnce(1);
        panel.model->submit();
        panel.model->submitOptionOnce(2);
        EXPECT_EQ(recorder.calls, (QStringList { "text:", "change:1", "select:1" })) << "click then Continue";
    }
    {
        Recorder recorder;
        Presentation presentation = question(3, true, recorder);
        presentation.skipTitle = QStringLiteral("Skip this field");
        presentation.onSkip = [&recorder] { recorder.calls.append(QStringLiteral("skip")); };
        presentation.removeTitle = QStringLiteral("Remove this");
        presentation.onRemove = [&recorder] { recorder.calls.append(QStringLiteral("remove")); };
        Panel panel(presentation);
        EXPECT_TRUE(panel.model->showsSkip());
        EXPECT_TRUE(panel.model->showsRemove());
        panel.model->editFreeText(QStringLiteral("Groceries"));
        panel.model->submit();
        panel.model->skip();
        panel.model->remove();
        panel.model->cancel();
        panel.model->cancel();
        EXPECT_EQ(recorder.calls, (QStringList { "text:Groceries", "submit", "cancel", "cancel" }))
            << "typed text submits alone; skip and remove share the gate; cancel never waits for it";
    }
    {
        Recorder recorder;
        Presentation presentation = question(3, false, recorder);
        presentation.skipTitle = QStringLiteral("Skip this field");
        Panel panel(presentation);
        EXPECT_FALSE(panel.model->showsSkip()) << "a title without its callback is no button";
        panel.model->skip();
        panel.form.setSelectedIndex(-1);
        panel.model->submit();
        EXPECT_EQ(recorder.calls, (QStringList { "submit" })) << "no highlight: submit alone";
    }
}

TEST(VoiceWorkflowClarificationHUDViewModelTest, AnswerAreaFieldStateAndTexts)
{
    Recorder recorder;
    Presentation presentation = question(0, true, recorder);
    presentation.validationMessage = QStringLiteral("   ");
    Panel blanks(presentation);
    EXPECT_EQ(blanks.model->answerArea(), ViewModel::AnswerArea::standaloneField);
    EXPECT_TRUE(blanks.model->fieldAutoFocus());
    EXPECT_FALSE(blanks.model->cardAcceptsFocus());
    // Blanks show no line, yet the field warns: that test is not trimmed.
    EXPECT_TRUE(blanks.model->validationLineText().isEmpty());
    EXPECT_TRUE(blanks.model->fieldIsWarning());
    EXPECT_EQ(blanks.model->fieldOutline(), ViewModel::FieldOutline::danger);
    blanks.form.setInputText(QStringLiteral("x"));
    EXPECT_EQ(blanks.model->fieldOutline(), ViewModel::FieldOutline::dangerStrong);

    presentation = question(2, false, recorder);
    presentation.validationMessage = QStringLiteral("  Enter a valid date. ");
    presentation.interfaceLanguage = InterfaceLanguage::chinese;
    Panel list(presentation);
    EXPECT_EQ(list.model->answerArea(), ViewModel::AnswerArea::optionList);
    EXPECT_FALSE(list.model->showsFreeTextField());
    EXPECT_EQ(list.model->validationLineText(), QStringLiteral("Enter a valid date."));
    EXPECT_EQ(list.model->rowAccessibilityValue(0), QStringLiteral("已选择"));
    EXPECT_EQ(list.model->rowAccessibilityValue(1), QString());

    // No options and no field: the empty box; Continue still submits.
    Panel empty(question(1, false, recorder));
    EXPECT_EQ(empty.model->answerArea(), ViewModel::AnswerArea::optionList);
    EXPECT_EQ(empty.model->optionCount(), 0);
    recorder.calls.clear();
    empty.model->submit();
    EXPECT_EQ(recorder.calls, (QStringList { "submit" }));
}

TEST(VoiceWorkflowClarificationHUDViewModelTest, HoverNeverMovesTheSelection)
{
    Recorder recorder;
    Panel panel(question(3, false, recorder));
    panel.model->pointerEntered(0);
    EXPECT_FALSE(panel.model->isRowHovered(0)) << "the selected look wins";
    panel.model->pointerEntered(2);
    EXPECT_TRUE(panel.model->isRowHovered(2));
    panel.model->pointerLeft(1);
    EXPECT_EQ(panel.model->hoveredIndex(), 2) << "leaving another row keeps the hover";
    panel.model->pointerLeft(2);
    EXPECT_FALSE(panel.model->hoveredIndex());
    EXPECT_EQ(panel.form.selectedIndex(), 0);
    EXPECT_TRUE(recorder.calls.isEmpty());
}

Presentation bundle(Recorder& recorder)
{
    Presentation presentation = question(0, false, recorder);
    Presentation::BundleItem list;
    list.id = QStringLiteral("list");
    list.question = QStringLiteral("Which list?");
    for (int index = 0; index < 3; ++index)
        list.options.append({ QStringLiteral("l%1").arg(index), QStringLiteral("List %1").arg(index), QString() });
    Presentation::BundleItem city;
    city.id = QStringLiteral("city");
    city.question = QStringLiteral("Which city?");
    city.allowsCustomInput = true;
    presentation.bundleItems = { list, city };
    presentation.onBundleSubmit = [&recorder](const QList<Presentation::BundleAnswer>& answers) {
        recorder.calls.append(QStringLiteral("bundle"));
        recorder.bundles.append(answers);
    };
    return presentation;
}

TEST(VoiceWorkflowClarificationHUDViewModelTest, BundleSubmitsCompleteFormsOnce)
{
    Recorder recorder;
    Panel panel(bundle(recorder));
    EXPECT_EQ(panel.model->answerArea(), ViewModel::AnswerArea::bundleForm);
    panel.model->submit();
    EXPECT_EQ(panel.form.bundleValidationMessage(), QStringLiteral("Complete every required detail."));
    EXPECT_EQ(panel.model->validationLineText(), QStringLiteral("Complete every required detail."));
    EXPECT_FALSE(panel.form.submissionGate.hasSubmitted) << "a refused form can be sent once completed";
    panel.model->editBundleText(QStringLiteral("city"), QStringLiteral("Paris"));
    EXPECT_FALSE(panel.form.bundleValidationMessage());
    panel.model->submit();
    panel.model->submit();
    EXPECT_EQ(recorder.calls, (QStringList { "bundle" }));
    ASSERT_EQ(recorder.bundles.size(), 1);
    EXPECT_EQ(recorder.bundles.first(), (QList<Presentation::BundleAnswer> {
                                            { QStringLiteral("list"), QStringLiteral("l0"), std::nullopt },
                                            { QStringLiteral("city"), std::nullopt, QStringLiteral("Paris") } }));
    EXPECT_FALSE(panel.form.bundleValidationMessage()) << "a dropped second submission shows nothing";
}

TEST(VoiceWorkflowClarificationHUDViewModelTest, BundleTypingAndChoosingExcludeEachOther)
{
    Recorder recorder;
    Presentation presentation = bundle(recorder);
    presentation.bundleItems[0].allowsCustomInput = true;
    presentation.interfaceLanguage = InterfaceLanguage::chinese;
    Panel panel(presentation);
    const Presentation::BundleItem& list = presentation.bundleItems[0];
    panel.model->editBundleText(list.id, QStringLiteral("   "));
    EXPECT_EQ(panel.form.bundleSelections().value(list.id), QStringLiteral("l0")) << "blanks keep the choice";
    panel.model->editBundleText(list.id, QStringLiteral("Errands"));
    EXPECT_FALSE(panel.form.bundleSelections().contains(list.id));
    EXPECT_EQ(panel.model->bundleMenuSelection(list), QStringLiteral("l0")) << "the menu still shows the first option";
    panel.model->editBundleText(list.id, QString());
    panel.model->editBundleText(QStringLiteral("city"), QStringLiteral("Paris"));
    panel.model->submit();
    EXPECT_EQ(panel.form.bundleValidationMessage(), QStringLiteral("请补齐每一项必要信息。")) << "erased text leaves no answer";
    panel.model->chooseBundleOption(list.id, QStringLiteral("l2"));
    EXPECT_FALSE(panel.form.bundleValidationMessage());
    EXPECT_EQ(panel.form.bundleInputs().value(list.id), QString());
    panel.model->editBundleText(list.id, QStringLiteral("Errands"));
    panel.model->chooseBundleOption(list.id, QStringLiteral("l1"));
    EXPECT_TRUE(panel.form.bundleInputs().value(list.id).isEmpty()) << "choosing empties the field";
    panel.model->submit();
    ASSERT_EQ(recorder.bundles.size(), 1);
    EXPECT_EQ(recorder.bundles.first().first().selectedOptionID, QStringLiteral("l1"));

    // Without a receiver every submission is refused.
    Presentation deaf = bundle(recorder);
    deaf.onBundleSubmit = nullptr;
    Panel nobody(deaf);
    nobody.model->editBundleText(QStringLiteral("city"), QStringLiteral("Paris"));
    nobody.model->submit();
    EXPECT_TRUE(nobody.form.bundleValidationMessage());
}

TEST(VoiceWorkflowClarificationHUDViewModelTest, WholeNumberValues)
{
    EXPECT_EQ(ViewModel::wholeNumberValue(QStringLiteral("7")), 7);
    EXPECT_EQ(ViewModel::wholeNumberValue(QString::fromUtf8("９")), 9);
    EXPECT_EQ(ViewModel::wholeNumberValue(QString::fromUtf8("①")), 1);
    // A digit outside the basic plane is one character of two code units.
    EXPECT_EQ(ViewModel::wholeNumberValue(QString::fromUtf8("\U0001D7D1")), 3);
    EXPECT_FALSE(ViewModel::wholeNumberValue(QString()));
    EXPECT_FALSE(ViewModel::wholeNumberValue(QStringLiteral("x")));
}

} // namespace clarification_hud_view_model_test
} // namespace venkal
