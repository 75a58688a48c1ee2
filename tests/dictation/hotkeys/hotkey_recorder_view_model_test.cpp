#include "dictation/hotkeys/hotkey_recorder_view_model.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Model = HotkeyRecorderViewModel;
using Tone = HotkeyRecorderViewModel::FeedbackTone;

constexpr quint32 kRecorderCmd = Hotkey::command;
constexpr quint32 kRecorderShift = Hotkey::shift;
constexpr quint32 kRecorderOpt = Hotkey::option;
constexpr quint32 kRecorderCtrl = Hotkey::control;
// Stored key codes of the keys the cases press.
constexpr quint32 kKeyK = 40;
constexpr quint32 kKeyC = 8;
constexpr quint32 kKeyEscape = 53;
constexpr quint32 kLeftCommand = 55;
constexpr quint32 kLeftShift = 56;
constexpr quint32 kLeftOption = 58;
constexpr quint32 kLeftControl = 59;
constexpr quint32 kCapsLock = 57;

// One event: a key down, or a modifier change with the mask held after it.
struct RecorderStep {
    bool keyDown;
    quint32 keyCode;
    quint32 held;
};
RecorderStep recorderDown(quint32 keyCode, quint32 held = 0)
{
    return { true, keyCode, held };
}
RecorderStep recorderFlags(quint32 keyCode, quint32 held)
{
    return { false, keyCode, held };
}

struct RecorderHarness {
    explicit RecorderHarness(bool allowsChord, Model::LayoutStyle layout = Model::LayoutStyle::inlineRow)
    {
        Model::Inputs inputs;
        inputs.title = QStringLiteral("Assistant shortcut");
        inputs.hotkey = [this] { return current; };
        inputs.setHotkey = [this](const Hotkey& hotkey) {
            current = hotkey;
            writes.append(hotkey);
        };
        inputs.allowsModifierChord = allowsChord;
        inputs.layoutStyle = layout;
        inputs.validationFeedbackProvider = [this](const Hotkey& candidate) -> std::optional<HotkeyValidationFeedback> {
            if (refused && *refused == candidate)
                return HotkeyValidationFeedback { QStringLiteral("Taken by Translate"), QStringLiteral("Pick another") };
            return std::nullopt;
        };
        model = std::make_unique<Model>(std::move(inputs));
        model->setBeep([this] { ++beeps; });
    }

    void play(const std::vector<RecorderStep>& steps)
    {
        for (const RecorderStep& step : steps) {
            const bool taken = step.keyDown ? model->handleKeyDown(step.keyCode, step.held)
                                            : model->handleModifiersChanged(step.keyCode, step.held);
            if (model->isCapturing() || !writes.isEmpty()) {
                EXPECT_TRUE(taken);
            }
        }
    }

    QString message() const { return model->recorderFeedback() ? model->recorderFeedback()->message : QString(); }

    Hotkey current { 12, kRecorderCmd | kRecorderOpt };
    QList<Hotkey> writes;
    std::optional<Hotkey> refused;
    int beeps = 0;
    std::unique_ptr<Model> model;
};

TEST(HotkeyRecorderViewModel, CaptureSequences)
{
    const struct {
        const char* name;
        bool allowsChord;
        std::vector<RecorderStep> steps;
        QList<Hotkey> writes;
        QString message;
        int beeps;
        bool capturing;
        std::optional<quint32> pending;
    } cases[] = {
        { "Control+Option+K is written and ends the capture", false,
            { recorderFlags(kLeftControl, kRecorderCtrl), recorderFlags(kLeftOption, kRecorderCtrl | kRecorderOpt),
                recorderDown(kKeyK, kRecorderCtrl | kRecorderOpt) },
            { Hotkey { kKeyK, 0x1800 } }, {}, 0, false, std::nullopt },
        { "Command+Shift+K conflicts and the capture goes on", false, { recorderDown(kKeyK, kRecorderCmd | kRecorderShift) }, {},
            QStringLiteral("Conflicts with common shortcuts"), 1, true, std::nullopt },
        { "Command+C conflicts", false, { recorderDown(kKeyC, kRecorderCmd) }, {}, QStringLiteral("Conflicts with common shortcuts"),
            1, true, std::nullopt },
        { "a plain letter needs a modifier, then a good chord still records", false,
            { recorderDown(kKeyK), recorderDown(kKeyK, kRecorderCtrl | kRecorderOpt) }, { Hotkey { kKeyK, 0x1800 } }, {}, 1, false,
            std::nullopt },
        { "Escape ends the capture, even with Command held", false, { recorderDown(kKeyEscape, kRecorderCmd) }, {}, {}, 0, false,
            std::nullopt },
        { "Control alone asks for a real key", false, { recorderFlags(kLeftControl, kRecorderCtrl) }, {},
            QStringLiteral("Now press a real key."), 0, true, std::nullopt },
        { "chord: Control then Option, Option released first, then Control", true,
            { recorderFlags(kLeftControl, kRecorderCtrl), recorderFlags(kLeftOption, kRecorderCtrl | kRecorderOpt),
                recorderFlags(kLeftOption, kRecorderCtrl), recorderFlags(kLeftControl, 0) },
            { Hotkey::modifierChord(0x1800) }, {}, 0, false, std::nullopt },
        { "chord: three modifiers refused, releasing Shift pends Control+Option again", true,
            { recorderFlags(kLeftControl, kRecorderCtrl), recorderFlags(kLeftOption, kRecorderCtrl | kRecorderOpt),
                recorderFlags(kLeftShift, kRecorderCtrl | kRecorderOpt | kRecorderShift),
                recorderFlags(kLeftShift, kRecorderCtrl | kRecorderOpt), recorderFlags(kLeftControl, kRecorderOpt), recorderFlags(kLeftOption, 0) },
            { Hotkey::modifierChord(0x1800) }, {}, 1, false, std::nullopt },
        { "chord: three modifiers released at once write nothing", true,
            { recorderFlags(kLeftControl, kRecorderCtrl), recorderFlags(kLeftOption, kRecorderCtrl | kRecorderOpt),
                recorderFlags(kLeftShift, kRecorderCtrl | kRecorderOpt | kRecorderShift), recorderFlags(kLeftShift, 0) },
            {}, QStringLiteral("Use exactly two modifiers"), 1, true, std::nullopt },
        { "chord: Command with Shift is refused", true,
            { recorderFlags(kLeftCommand, kRecorderCmd), recorderFlags(kLeftShift, kRecorderCmd | kRecorderShift) }, {},
            QStringLiteral("Use exactly two modifiers"), 1, true, std::nullopt },
        { "chord: Command with Option is pending", true,
            { recorderFlags(kLeftCommand, kRecorderCmd), recorderFlags(kLeftOption, kRecorderCmd | kRecorderOpt) }, {},
            QStringLiteral("Release now to save Ctrl+Alt."), 0, true, 0x900 },
        { "chord: a key press in between clears the pending chord", true,
            { recorderFlags(kLeftControl, kRecorderCtrl), recorderFlags(kLeftOption, kRecorderCtrl | kRecorderOpt),
                recorderDown(kKeyK, kRecorderCtrl | kRecorderOpt) },
            { Hotkey { kKeyK, 0x1800 } }, {}, 0, false, std::nullopt },
        { "no chords: Control then Option, released, writes nothing", false,
            { recorderFlags(kLeftControl, kRecorderCtrl), recorderFlags(kLeftOption, kRecorderCtrl | kRecorderOpt),
                recorderFlags(kLeftOption, kRecorderCtrl), recorderFlags(kLeftControl, 0) },
            {}, QStringLiteral("Now press a real key."), 0, true, std::nullopt },
        { "Caps Lock with nothing held changes nothing visible", true, { recorderFlags(kCapsLock, 0) }, {}, {}, 0, true,
            std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderHarness harness(c.allowsChord);
        harness.model->recordButtonPressed();
        harness.play(c.steps);
        EXPECT_EQ(harness.writes, c.writes);
        EXPECT_EQ(harness.message(), c.message);
        EXPECT_EQ(harness.beeps, c.beeps);
        EXPECT_EQ(harness.model->isCapturing(), c.capturing);
        EXPECT_EQ(harness.model->pendingModifierChord(), c.pending);
        if (c.writes.isEmpty()) {
            EXPECT_EQ(harness.current, (Hotkey { 12, kRecorderCmd | kRecorderOpt })) << "the old shortcut stays";
        }
    }
}

TEST(HotkeyRecorderViewModel, ChordMessagesFollowTheHeldModifiers)
{
    RecorderHarness harness(true);
    harness.model->recordButtonPressed();
    harness.play({ recorderFlags(kLeftControl, kRecorderCtrl) });
    EXPECT_EQ(harness.model->recorderFeedback()->guidance,
        QStringLiteral("Add another modifier, or press a letter/number to complete the shortcut."));
    harness.play({ recorderFlags(kLeftOption, kRecorderCtrl | kRecorderOpt) });
    EXPECT_EQ(harness.message(), QStringLiteral("Release now to save Super+Alt."));
    EXPECT_EQ(harness.model->recorderFeedback()->tone, Tone::neutral);
    harness.play({ recorderFlags(kLeftOption, kRecorderCtrl) });
    EXPECT_EQ(harness.message(), QStringLiteral("Release the remaining modifier to save Super+Alt."));
    EXPECT_EQ(harness.model->recorderFeedback()->guidance, std::nullopt);

    RecorderHarness noChords(false);
    noChords.model->recordButtonPressed();
    noChords.play({ recorderFlags(kLeftControl, kRecorderCtrl) });
    EXPECT_EQ(noChords.model->recorderFeedback()->guidance, QStringLiteral("Add a letter or number to complete the shortcut."));

    RecorderHarness chinese(true);
    chinese.model->setLanguage(InterfaceLanguage::chinese);
    chinese.model->recordButtonPressed();
    chinese.play({ recorderFlags(kLeftControl, kRecorderCtrl), recorderFlags(kLeftOption, kRecorderCtrl | kRecorderOpt) });
    EXPECT_EQ(chinese.message(), QStringLiteral("现在松开即可保存 Super+Alt。"));
}

TEST(HotkeyRecorderViewModel, OwnerRefusalsBeepAndKeepCapturing)
{
    for (const bool chord : { false, true }) {
        SCOPED_TRACE(chord ? "chord" : "key");
        RecorderHarness harness(true);
        harness.refused = chord ? Hotkey::modifierChord(0x1800) : Hotkey { kKeyK, 0x1800 };
        harness.model->recordButtonPressed();
        if (chord)
            harness.play({ recorderFlags(kLeftControl, kRecorderCtrl), recorderFlags(kLeftOption, kRecorderCtrl | kRecorderOpt) });
        else
            harness.play({ recorderDown(kKeyK, kRecorderCtrl | kRecorderOpt) });
        EXPECT_EQ(harness.message(), QStringLiteral("Taken by Translate"));
        EXPECT_EQ(harness.model->recorderFeedback()->guidance, QStringLiteral("Pick another"));
        EXPECT_EQ(harness.model->recorderFeedback()->tone, Tone::warning);
        EXPECT_EQ(harness.beeps, 1);
        EXPECT_TRUE(harness.model->isCapturing());
        EXPECT_EQ(harness.model->pendingModifierChord(), std::nullopt);
        EXPECT_TRUE(harness.writes.isEmpty());
    }
}

// A chord refused from the desktop's side (a global shortcut's grab, another program's) may be
// read before this window's own press of its modifiers: that late modifier press leaves the
// refusal shown; letting go, or another modifier joining, goes on as before.
TEST(HotkeyRecorderViewModel, ARefusalOvertakingItsOwnModifierPressStaysShown)
{
    for (const bool otherProgram : { false, true }) {
        SCOPED_TRACE(otherProgram ? "another program" : "another assistant");
        RecorderHarness harness(true);
        const Hotkey chord { kKeyK, kRecorderOpt };
        harness.refused = chord;
        harness.model->recordButtonPressed();
        if (otherProgram)
            harness.model->heldByAnotherProgram(chord);
        else
            harness.play({ recorderDown(kKeyK, kRecorderOpt) });
        const QString refusal = harness.message();
        ASSERT_FALSE(refusal.isEmpty());
        harness.play({ recorderFlags(kLeftOption, kRecorderOpt) });
        EXPECT_EQ(harness.message(), refusal);
        EXPECT_EQ(harness.model->recorderFeedback()->tone, Tone::warning);
        // Another modifier joining is a new chord being pressed.
        harness.play({ recorderFlags(kLeftControl, kRecorderOpt | kRecorderCtrl) });
        EXPECT_NE(harness.message(), refusal);
        EXPECT_TRUE(harness.model->isCapturing());
        EXPECT_TRUE(harness.writes.isEmpty());
    }
}

TEST(HotkeyRecorderViewModel, EventsOutsideACaptureAreLeftAlone)
{
    RecorderHarness harness(true);
    EXPECT_FALSE(harness.model->handleKeyDown(kKeyK, kRecorderCtrl | kRecorderOpt));
    EXPECT_FALSE(harness.model->handleModifiersChanged(kLeftControl, kRecorderCtrl));
    EXPECT_TRUE(harness.writes.isEmpty());

    // A written shortcut ends the capture: the next key is no longer taken, and written once.
    harness.model->recordButtonPressed();
    harness.play({ recorderDown(kKeyK, kRecorderCtrl | kRecorderOpt) });
    EXPECT_FALSE(harness.model->handleKeyDown(kKeyC, kRecorderCtrl | kRecorderOpt));
    EXPECT_EQ(harness.writes.size(), 1);

    // The button restarts a capture and forgets its message and pending chord.
    harness.model->recordButtonPressed();
    harness.play({ recorderFlags(kLeftControl, kRecorderCtrl), recorderFlags(kLeftOption, kRecorderCtrl | kRecorderOpt) });
    harness.model->recordButtonPressed();
    EXPECT_EQ(harness.model->recorderFeedback(), std::nullopt);
    EXPECT_EQ(harness.model->pendingModifierChord(), std::nullopt);
    harness.play({ recorderFlags(kLeftControl, 0) });
    EXPECT_EQ(harness.writes.size(), 1);
}

TEST(HotkeyRecorderViewModel, ButtonTitles)
{
    const struct {
        const char* name;
        Model::LayoutStyle layout;
        QString title;
        bool prefersTitle;
        Hotkey hotkey;
        InterfaceLanguage language;
        QString expected;
    } cases[] = {
        { "inline, off, titled", Model::LayoutStyle::inlineRow, QStringLiteral("Translate"), false, Hotkey::off(),
            InterfaceLanguage::english, QStringLiteral("Off") },
        { "inline, off, Chinese", Model::LayoutStyle::inlineRow, QStringLiteral("Translate"), false, Hotkey::off(),
            InterfaceLanguage::chinese, QStringLiteral("未设置") },
        { "button only, off, titled", Model::LayoutStyle::buttonOnly, QStringLiteral("  Translate \n"), false,
            Hotkey::off(), InterfaceLanguage::english, QStringLiteral("Translate") },
        { "stacked, off, blank title", Model::LayoutStyle::stacked, QStringLiteral(" \n "), false, Hotkey::off(),
            InterfaceLanguage::english, QStringLiteral("Off") },
        { "set, title preferred", Model::LayoutStyle::stacked, QStringLiteral(" Translate "), true,
            Hotkey { kKeyK, 0x1800 }, InterfaceLanguage::english, QStringLiteral("Translate") },
        { "set, title preferred but blank", Model::LayoutStyle::stacked, QStringLiteral("  "), true,
            Hotkey { kKeyK, 0x1800 }, InterfaceLanguage::english, Hotkey { kKeyK, 0x1800 }.displayString() },
        { "set, shortcut shown", Model::LayoutStyle::inlineRow, QStringLiteral("Translate"), false,
            Hotkey { kKeyK, 0x1800 }, InterfaceLanguage::english, Hotkey { kKeyK, 0x1800 }.displayString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model::Inputs inputs;
        inputs.title = c.title;
        inputs.hotkey = [hotkey = c.hotkey] { return hotkey; };
        inputs.layoutStyle = c.layout;
        inputs.prefersActionTitleWhenSet = c.prefersTitle;
        inputs.language = c.language;
        Model model(std::move(inputs));
        EXPECT_EQ(model.buttonTitle(), c.expected);
        model.recordButtonPressed();
        EXPECT_EQ(model.buttonTitle(),
            c.language == InterfaceLanguage::chinese ? QStringLiteral("按下快捷键...") : QStringLiteral("Press shortcut..."));
    }
}

TEST(HotkeyRecorderViewModel, VisibleFeedbackByLayoutAndState)
{
    const std::optional<HotkeyValidationFeedback> report
        = HotkeyValidationFeedback { QStringLiteral("Could not register"), QStringLiteral("Another app holds it") };
    for (const auto layout : { Model::LayoutStyle::inlineRow, Model::LayoutStyle::stacked, Model::LayoutStyle::buttonOnly }) {
        for (const bool reported : { false, true }) {
            SCOPED_TRACE(::testing::Message() << "layout " << int(layout) << " reported " << reported);
            Model::Inputs inputs;
            inputs.hotkey = [] { return Hotkey { kKeyK, 0x1800 }; };
            inputs.layoutStyle = layout;
            inputs.allowsModifierChord = true;
            if (reported)
                inputs.registrationFeedbackProvider = [&](const Hotkey&) { return report; };
            Model model(std::move(inputs));
            const bool isInline = layout == Model::LayoutStyle::inlineRow;

            const auto idle = model.visibleFeedback();
            if (reported) {
                ASSERT_TRUE(idle);
                EXPECT_EQ(idle->message, QStringLiteral("Could not register"));
                EXPECT_EQ(idle->tone, Tone::warning);
            } else if (isInline) {
                ASSERT_TRUE(idle);
                EXPECT_EQ(idle->message, QStringLiteral("Record a dedicated shortcut."));
                EXPECT_EQ(idle->guidance, QStringLiteral("Use two modifiers, or a letter/number with modifier keys."));
            } else {
                EXPECT_EQ(idle, std::nullopt);
            }

            // The report is hidden while capturing.
            model.recordButtonPressed();
            const auto capturing = model.visibleFeedback();
            if (isInline) {
                ASSERT_TRUE(capturing);
                EXPECT_EQ(capturing->message, QStringLiteral("Press the shortcut you want to use."));
                EXPECT_EQ(capturing->tone, Tone::neutral);
            } else {
                EXPECT_EQ(capturing, std::nullopt);
            }
        }
    }
}

TEST(HotkeyRecorderViewModel, ValidChords)
{
    EXPECT_TRUE(Model::isValidModifierChord(kRecorderCtrl | kRecorderOpt));
    EXPECT_TRUE(Model::isValidModifierChord(kRecorderShift | kRecorderCtrl));
    EXPECT_TRUE(Model::isValidModifierChord(kRecorderCmd | kRecorderOpt));
    EXPECT_FALSE(Model::isValidModifierChord(kRecorderCmd | kRecorderShift));
    EXPECT_FALSE(Model::isValidModifierChord(kRecorderCmd | kRecorderCtrl));
    EXPECT_FALSE(Model::isValidModifierChord(kRecorderCtrl));
    EXPECT_FALSE(Model::isValidModifierChord(kRecorderCtrl | kRecorderOpt | kRecorderShift));
}

} // namespace
} // namespace venkal
