#include "app/settings/app_settings.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "app/shortcuts/hotkey_registration_failure.h"
#include "tests/support/fakes/fake_hotkey_center.h"
#include "tests/app/hotkey_modifier_shorthands.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace venkal {
namespace {

using testing::FakeHotkeyCenter;


const Hotkey doubleTapCommand = Hotkey::doubleTapCommand();
const Hotkey commandOptionChord = Hotkey::modifierChord(cmd | opt);
const Hotkey shiftControlChord = Hotkey::modifierChord(shift | ctrl);
const Hotkey optionC { 8, opt };

const QUuid dictationID { QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001") };
const QUuid voiceTranslationID { QStringLiteral("A1E00002-4D2B-4A00-9000-000000000002") };
const QUuid retiredSmartReplyID { QStringLiteral("A1E00003-4D2B-4A00-9000-000000000003") };
const QUuid smartActionsID { QStringLiteral("A1E00004-4D2B-4A00-9000-000000000004") };
const QUuid writerID { QStringLiteral("{6f1c2a9e-0b7d-4e55-9a3c-2d8e4f6a7b10}") };
const QUuid editorID { QStringLiteral("{0aa0b1c2-d3e4-4f56-8789-9abcdef01234}") };

ExpressionAgent agent(const QUuid& id, const QString& name, const Hotkey& shortcut)
{
    ExpressionAgent result;
    result.id = id;
    result.name = name;
    result.shortcut = shortcut;
    return result;
}

HotkeyRegistrationIssue duplicate(const ShortcutValidationScope& scope, const QString& name, const Hotkey& hotkey)
{
    return { scope, name, hotkey, HotkeyRegistrationFailure::duplicateShortcut() };
}

// The hub as the registrar sees it: press-time state to set, and every operation a press
// or a gate change reaches, written down in order.
class RecordingHost final : public HotkeyRegistrar::Host {
public:
    Hotkey baseHotkey = Hotkey::doubleTapCommand();
    bool recording = false;
    bool recordingBuiltInMessagePolish = false;
    QStringList log;

    Hotkey currentBaseHotkey() const override { return baseHotkey; }
    bool isRecording() const override { return recording; }
    bool isRecordingBuiltInMessagePolish() const override { return recordingBuiltInMessagePolish; }

    void recordHotkeyInvocation(const HotkeyInvocation::Kind& kind) override
    {
        static const char* names[] = { "agent", "base", "voiceInput", "smartReply", "smartActions" };
        QString text = QStringLiteral("invocation ") + QLatin1String(names[static_cast<int>(kind.which())]);
        if (kind.which() == HotkeyInvocation::Kind::Case::agent)
            text += QLatin1Char(' ') + kind.agentID().toString(QUuid::WithoutBraces);
        log.append(text);
    }
    void suppressInteractionAnchorCapture(double seconds) override
    {
        log.append(QStringLiteral("suppress ") + QString::number(seconds));
    }
    void toggleBaseRecording() override { log.append(QStringLiteral("toggleBaseRecording")); }
    void toggleVoiceInputRecording() override { log.append(QStringLiteral("toggleVoiceInputRecording")); }
    void toggleTranslationRecording() override { log.append(QStringLiteral("toggleTranslationRecording")); }
    void toggleCommonTextPalette(const QString& entrySource) override
    {
        log.append(QStringLiteral("toggleCommonTextPalette ") + entrySource);
    }
    void toggleAgentRecording(const QUuid& agentID, const QString& analyticsEntrySource,
        const QString& analyticsSurface, VoiceCaptureInvocation invocation) override
    {
        log.append(QStringLiteral("toggleAgentRecording %1 %2 %3 %4")
                       .arg(agentID.toString(QUuid::WithoutBraces), analyticsEntrySource, analyticsSurface,
                           invocation == VoiceCaptureInvocation::other ? "other" : "baseModifierDoubleTap"));
    }
    void recordModifierDoubleTapPostActivationTapSuppressed(quint32 modifierMask) override
    {
        log.append(QStringLiteral("postActivationTapSuppressed ") + QString::number(modifierMask));
    }
    void armOnboardingVozudiRidiLifecycle(const QUuid& agentID) override
    {
        log.append(QStringLiteral("armLifecycle ") + agentID.toString(QUuid::WithoutBraces));
    }
    void resetOnboardingVozudiRidiLifecycle() override { log.append(QStringLiteral("resetLifecycle")); }
    void clearOnboardingSmartActionsHUDPhase() override { log.append(QStringLiteral("clearPanelPhase")); }
    void followSmartActionsPanelPhase(bool following) override
    {
        log.append(QStringLiteral("followPanelPhase ") + (following ? "true" : "false"));
    }
};

class HotkeyRegistrationTest : public ::testing::Test {
protected:
    FakeHotkeyCenter center;
    RecordingHost host;
    std::unique_ptr<HotkeyRegistrar> registrar = std::make_unique<HotkeyRegistrar>(center, host);
    AppSettings settings;

    // The assistants in display order, as listed.
    static ExpressionWorkspace workspaceOf(QList<ExpressionAgent> agents)
    {
        ExpressionWorkspace workspace;
        for (qsizetype i = 0; i < agents.size(); ++i)
            agents[i].sortOrder = i;
        workspace.agents = agents;
        return workspace;
    }

    void configure(const QList<ExpressionAgent>& agents = {})
    {
        registrar->configureHotkeys(settings, workspaceOf(agents));
    }

    QStringList pressAndLog(const Hotkey& hotkey)
    {
        host.log.clear();
        EXPECT_TRUE(center.press(hotkey)) << hotkey.displayString().toStdString();
        return host.log;
    }
};

TEST_F(HotkeyRegistrationTest, DefaultPassRegistersOwnersInOrderAndLeavesSmartReplyOut)
{
    configure({ agent(dictationID, QStringLiteral("AI Dictation"), doubleTapCommand),
        agent(writerID, QStringLiteral("Writer"), { 14, ctrl | shift }) });

    EXPECT_EQ(center.calls,
        QStringList({ "clearAll(true)", "register Ctrl Ctrl", "register Ctrl+Alt", "register Super+Shift",
            "register Alt+C", "register Super+Shift+E" }));
    EXPECT_EQ(center.registeredHotkeys(),
        QList<Hotkey>(
            { doubleTapCommand, commandOptionChord, shiftControlChord, optionC, Hotkey { 14, ctrl | shift } }));
    EXPECT_FALSE(center.registeredHotkeys().contains(settings.smartReplyModule.shortcut));
    EXPECT_TRUE(registrar->hotkeyRegistrationIssues().isEmpty());
    EXPECT_TRUE(center.modifierGestureMonitorsInstalled());
}

TEST_F(HotkeyRegistrationTest, RebuildingRemovesGestureMonitorsBeforeTheClearThatKeepsThem)
{
    configure();
    center.calls.clear();
    registrar->configureHotkeys(settings, ExpressionWorkspace {}, true);
    ASSERT_GE(center.calls.size(), 2);
    EXPECT_EQ(center.calls.mid(0, 2), QStringList({ "rebuildModifierGestureMonitors", "clearAll(true)" }));
}

TEST_F(HotkeyRegistrationTest, OwnersOfOneCombinationAreJudgedByLogicalOwner)
{
    struct Case {
        const char* name;
        QList<ExpressionAgent> agents;
        QList<HotkeyRegistrationIssue> issues;
        int registrations; // of the agents' shortcuts, beyond the four fixed owners
    };
    const Hotkey ctrlShiftE { 14, ctrl | shift };
    const Case cases[] = {
        { "built-ins share the shortcut of the setting they mirror",
            { agent(dictationID, "AI Dictation", doubleTapCommand),
                agent(voiceTranslationID, "Voice Translation", commandOptionChord),
                agent(smartActionsID, "Smart Actions", shiftControlChord) },
            {}, 0 },
        { "a built-in on another feature's shortcut is a duplicate",
            { agent(voiceTranslationID, "Voice Translation", doubleTapCommand) },
            { duplicate(ShortcutValidationScope::agent(voiceTranslationID), "Voice Translation", doubleTapCommand) },
            0 },
        { "the retired smart-reply assistant stands for smart reply, not for the base",
            { agent(retiredSmartReplyID, "Smart Reply", doubleTapCommand) },
            { duplicate(ShortcutValidationScope::agent(retiredSmartReplyID), "Smart Reply", doubleTapCommand) }, 0 },
        { "the palette keeps Option-C", { agent(writerID, "Writer", optionC) },
            { duplicate(ShortcutValidationScope::agent(writerID), "Writer", optionC) }, 0 },
        { "the earlier of two assistants keeps their shortcut",
            { agent(writerID, "Writer", ctrlShiftE), agent(editorID, "Editor", ctrlShiftE) },
            { duplicate(ShortcutValidationScope::agent(editorID), "Editor", ctrlShiftE) }, 1 },
        { "one assistant listed twice is one owner",
            { agent(writerID, "Writer", ctrlShiftE), agent(writerID, "Writer again", ctrlShiftE) }, {}, 1 },
        { "an assistant without a shortcut is skipped", { agent(writerID, "Writer", Hotkey::off()) }, {}, 0 },
        { "an unsafe assistant shortcut comes back from the center", { agent(writerID, "Writer", { 8, cmd }) },
            { { ShortcutValidationScope::agent(writerID), "Writer", Hotkey { 8, cmd },
                HotkeyRegistrationFailure::unsafeShortcut() } },
            0 },
        { "the owner name is trimmed", { agent(writerID, " Writer\n\t", optionC) },
            { duplicate(ShortcutValidationScope::agent(writerID), "Writer", optionC) }, 0 },
        { "a blank name stays as stored", { agent(writerID, "   ", optionC) },
            { duplicate(ShortcutValidationScope::agent(writerID), "   ", optionC) }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.agents);
        EXPECT_EQ(registrar->hotkeyRegistrationIssues(), c.issues);
        EXPECT_EQ(center.registrations().size(), 4 + c.registrations);
        // No combination reaches the center twice in one pass.
        QStringList registerCalls = center.calls.filter(QStringLiteral("register "));
        registerCalls.removeDuplicates();
        EXPECT_EQ(registerCalls.size(), center.calls.filter(QStringLiteral("register ")).size());
        center.calls.clear();
    }
}

TEST_F(HotkeyRegistrationTest, FailedRegistrationKeepsTheCombinationTaken)
{
    center.failRegistration(doubleTapCommand, HotkeyRegistrationFailure::accessibilityPermissionRequired());
    center.failRegistration(optionC, HotkeyRegistrationFailure::systemRegistrationFailed(-9878));

    configure({ agent(dictationID, "AI Dictation", doubleTapCommand), agent(writerID, "Writer", doubleTapCommand),
        agent(editorID, "Editor", optionC) });

    const QList<HotkeyRegistrationIssue> expected {
        { ShortcutValidationScope::base(), "Default shortcut", doubleTapCommand,
            HotkeyRegistrationFailure::accessibilityPermissionRequired() },
        { ShortcutValidationScope::commonTexts(), "Snippets", optionC,
            HotkeyRegistrationFailure::systemRegistrationFailed(-9878) },
        duplicate(ShortcutValidationScope::agent(writerID), "Writer", doubleTapCommand),
        duplicate(ShortcutValidationScope::agent(editorID), "Editor", optionC),
    };
    EXPECT_EQ(registrar->hotkeyRegistrationIssues(), expected);
    EXPECT_EQ(center.calls.count(QStringLiteral("register Ctrl Ctrl")), 1);
    EXPECT_EQ(center.calls.count(QStringLiteral("register Alt+C")), 1);
    EXPECT_EQ(center.registeredHotkeys(), QList<Hotkey>({ commandOptionChord, shiftControlChord }));
}

TEST_F(HotkeyRegistrationTest, DisplayOrderNotStoredOrderDecidesWhoKeepsAShortcut)
{
    const Hotkey ctrlShiftE { 14, ctrl | shift };
    ExpressionWorkspace workspace;
    ExpressionAgent editor = agent(editorID, "Editor", ctrlShiftE);
    editor.sortOrder = 1;
    ExpressionAgent writer = agent(writerID, "Writer", ctrlShiftE);
    writer.sortOrder = 0;
    workspace.agents = { editor, writer };

    registrar->configureHotkeys(settings, workspace);
    EXPECT_EQ(registrar->hotkeyRegistrationIssues(),
        QList<HotkeyRegistrationIssue>({ duplicate(ShortcutValidationScope::agent(editorID), "Editor", ctrlShiftE) }));
    host.log.clear();
    ASSERT_TRUE(center.press(ctrlShiftE));
    EXPECT_EQ(host.log.first(), "invocation agent " + writerID.toString(QUuid::WithoutBraces));
}

TEST_F(HotkeyRegistrationTest, OffSettingsShortcutIsSkippedAndFreesNothing)
{
    settings.voiceInputModule.shortcut = Hotkey::off();
    configure({ agent(writerID, "Writer", Hotkey::off()), agent(editorID, "Editor", Hotkey::off()) });
    EXPECT_EQ(center.registeredHotkeys(), QList<Hotkey>({ doubleTapCommand, shiftControlChord, optionC }));
    EXPECT_TRUE(registrar->hotkeyRegistrationIssues().isEmpty());
    EXPECT_EQ(center.calls.filter(QStringLiteral("Off")).size(), 0);
}

TEST_F(HotkeyRegistrationTest, EachPassReplacesTheIssueList)
{
    QSignalSpy changed(registrar.get(), &HotkeyRegistrar::hotkeyRegistrationIssuesChanged);
    configure();
    EXPECT_EQ(changed.count(), 0) << "an empty list staying empty is no change";

    configure({ agent(writerID, "Writer", optionC) });
    EXPECT_EQ(registrar->hotkeyRegistrationIssues().size(), 1);
    EXPECT_EQ(changed.count(), 1);

    configure();
    EXPECT_TRUE(registrar->hotkeyRegistrationIssues().isEmpty());
    EXPECT_EQ(changed.count(), 2);
    // The previous pass's registrations are gone, not added to.
    EXPECT_EQ(center.registrations().size(), 4);
}

TEST_F(HotkeyRegistrationTest, IssueIdentifiersNameScopeKeyCodeAndMask)
{
    struct Case {
        ShortcutValidationScope scope;
        Hotkey hotkey;
        const char* id;
    };
    const Case cases[] = {
        { ShortcutValidationScope::base(), doubleTapCommand, "base:4294967292:256" },
        { ShortcutValidationScope::voiceInput(), commandOptionChord, "voiceInput:4294967295:2304" },
        { ShortcutValidationScope::smartReply(), { 19, ctrl }, "smartReply:19:4096" },
        { ShortcutValidationScope::smartActions(), shiftControlChord, "smartActions:4294967295:4608" },
        { ShortcutValidationScope::commonTexts(), optionC, "commonTexts:8:2048" },
        { ShortcutValidationScope::agent(writerID), Hotkey::off(),
            "agent(6F1C2A9E-0B7D-4E55-9A3C-2D8E4F6A7B10):4294967294:0" },
    };
    for (const Case& c : cases) {
        const HotkeyRegistrationIssue issue { c.scope, "owner", c.hotkey, HotkeyRegistrationFailure::unsafeShortcut() };
        EXPECT_EQ(issue.id(), QString::fromUtf8(c.id));
    }
}

TEST_F(HotkeyRegistrationTest, LogicalOwnerOfScopes)
{
    using S = ShortcutValidationScope;
    EXPECT_EQ(S::agent(dictationID).logicalOwner(), S::base());
    EXPECT_EQ(S::agent(voiceTranslationID).logicalOwner(), S::voiceInput());
    EXPECT_EQ(S::agent(retiredSmartReplyID).logicalOwner(), S::smartReply());
    EXPECT_EQ(S::agent(smartActionsID).logicalOwner(), S::smartActions());
    const QUuid voiceCommandsID { QStringLiteral("A1E00005-4D2B-4A00-9000-000000000005") };
    EXPECT_EQ(S::agent(voiceCommandsID).logicalOwner(), S::agent(voiceCommandsID));
    EXPECT_EQ(S::agent(writerID).logicalOwner(), S::agent(writerID));
    EXPECT_NE(S::agent(writerID).logicalOwner(), S::agent(editorID).logicalOwner());
    EXPECT_EQ(S::commonTexts().logicalOwner(), S::commonTexts());
}

TEST_F(HotkeyRegistrationTest, OwnerNamesFollowTheInterfaceLanguage)
{
    // Every fixed owner fails, so each one's name shows in an issue.
    center.failRegistration(doubleTapCommand, HotkeyRegistrationFailure::eventMonitoringUnavailable());
    center.failRegistration(commandOptionChord, HotkeyRegistrationFailure::eventMonitoringUnavailable());
    center.failRegistration(shiftControlChord, HotkeyRegistrationFailure::eventMonitoringUnavailable());
    center.failRegistration(optionC, HotkeyRegistrationFailure::eventMonitoringUnavailable());

    const auto namesIn = [&](InterfaceLanguage language, LocalizedTextLookup catalog) {
        HotkeyRegistrar localized(center, host, std::move(catalog));
        settings.interfaceLanguage = language;
        localized.configureHotkeys(settings, ExpressionWorkspace {});
        QStringList names;
        for (const auto& issue : localized.hotkeyRegistrationIssues())
            names.append(issue.ownerName);
        return names;
    };
    const LocalizedTextLookup german
        = [](const QString& english, InterfaceLanguage language) -> std::optional<QString> {
        if (language == InterfaceLanguage::german && english == QStringLiteral("Default shortcut"))
            return QStringLiteral("Standardkürzel");
        return std::nullopt;
    };

    EXPECT_EQ(namesIn(InterfaceLanguage::english, {}),
        QStringList({ "Default shortcut", "Cloud Voice Input", "Smart Actions", "Snippets" }));
    EXPECT_EQ(
        namesIn(InterfaceLanguage::chinese, {}), QStringList({ "默认快捷键", "云端语音输入", "智能操作", "常用文本" }));
    EXPECT_EQ(namesIn(InterfaceLanguage::german, german),
        QStringList({ "Standardkürzel", "Cloud Voice Input", "KI-Aktionen", "Textbausteine" }));
    EXPECT_EQ(namesIn(InterfaceLanguage::spanish, {}).at(2), QStringLiteral("Acciones IA"));
    EXPECT_EQ(namesIn(InterfaceLanguage::french, {}).at(2), QStringLiteral("Actions IA"));
    EXPECT_EQ(namesIn(InterfaceLanguage::portuguese, {}).at(2), QStringLiteral("Ações IA"));
    EXPECT_EQ(namesIn(InterfaceLanguage::japanese, {}).at(2), QStringLiteral("AIアクション"));
    EXPECT_EQ(namesIn(InterfaceLanguage::korean, {}).at(2), QStringLiteral("스마트 액션"));
}

TEST(HotkeyRegistrationFailureGuidanceTest, SentencesCarryTheStatusAsReported)
{
    using F = HotkeyRegistrationFailure;
    struct Case {
        F failure;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        { F::eventHandlerInstallationFailed(-50),
            "The desktop's shortcut service failed to initialize (-50). Retry, or restart Venkal if it keeps failing.",
            "桌面快捷键服务初始化失败（-50）。请重试；若仍失败，请重启 Venkal。" },
        { F::systemRegistrationFailed(-9878),
            "The desktop or another app may already own this combination (-9878). Change it or close the conflicting "
            "app, then retry.",
            "这个组合可能被桌面或其他 App 占用（-9878）。请更换组合或关闭冲突 App 后重试。" },
        { F::unsafeShortcut(), "This combination does not meet the global shortcut safety rules. Choose another one.",
            "这个组合不符合全局快捷键安全规则，请重新设置。" },
        { F::duplicateShortcut(), "This combination is also assigned to another feature. Change one of the shortcuts.",
            "这个组合也分配给了其他功能，请为其中一个功能换一个快捷键。" },
        { F::accessibilityPermissionRequired(), "Turn on assistive technologies, then choose Retry registration.",
            "请先开启辅助技术，然后点“重试注册”。" },
        { F::eventMonitoringUnavailable(),
            "The desktop could not start the keyboard monitors. Retry, or restart Venkal if it keeps failing.",
            "桌面未能建立键盘监听。请重试；若仍失败，请重启 Venkal。" },
    };
    const LocalizedTextLookup noEntries
        = [](const QString&, InterfaceLanguage) -> std::optional<QString> { return std::nullopt; };
    for (const Case& c : cases) {
        EXPECT_EQ(
            hotkeyRegistrationFailureGuidance(c.failure, InterfaceLanguage::english), QString::fromUtf8(c.english));
        EXPECT_EQ(
            hotkeyRegistrationFailureGuidance(c.failure, InterfaceLanguage::chinese), QString::fromUtf8(c.chinese));
        // Without a catalog entry another language shows the English sentence.
        EXPECT_EQ(hotkeyRegistrationFailureGuidance(c.failure, InterfaceLanguage::korean, noEntries),
            QString::fromUtf8(c.english));
        // The shared catalog has every one of them, in every language, naming no other system and
        // keeping the status as reported.
        for (const InterfaceLanguage language : { InterfaceLanguage::spanish, InterfaceLanguage::german,
                 InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::japanese,
                 InterfaceLanguage::korean }) {
            const QString shown = hotkeyRegistrationFailureGuidance(c.failure, language);
            EXPECT_NE(shown, QString::fromUtf8(c.english)) << "every language has its own sentence";
            EXPECT_FALSE(shown.contains(QStringLiteral("macOS"))) << shown.toStdString();
            if (c.failure.kind() == F::Kind::systemRegistrationFailed) {
                EXPECT_TRUE(shown.contains(QStringLiteral("-9878"))) << "the status is kept";
            }
        }
    }

    // The catalog is asked for the sentence as composed, status included.
    QString asked;
    const LocalizedTextLookup catalog = [&](const QString& english, InterfaceLanguage) -> std::optional<QString> {
        asked = english;
        return QStringLiteral("traduit");
    };
    EXPECT_EQ(hotkeyRegistrationFailureGuidance(F::systemRegistrationFailed(7), InterfaceLanguage::french, catalog),
        QStringLiteral("traduit"));
    EXPECT_TRUE(asked.contains(QStringLiteral("combination (7).")));
    EXPECT_EQ(hotkeyRegistrationFailureGuidance(F::duplicateShortcut(), InterfaceLanguage::french, catalog),
        QStringLiteral("traduit"));
    EXPECT_EQ(asked, QStringLiteral("This combination is also assigned to another feature. Change one of the shortcuts."));
}

TEST_F(HotkeyRegistrationTest, PressesReachTheirOperations)
{
    configure({ agent(writerID, "Writer", { 14, ctrl | shift }) });
    const QString writer = writerID.toString(QUuid::WithoutBraces);

    EXPECT_EQ(
        pressAndLog(doubleTapCommand), QStringList({ "invocation base", "suppress 0.35", "toggleBaseRecording" }));
    EXPECT_EQ(pressAndLog(commandOptionChord),
        QStringList({ "invocation voiceInput", "suppress 0.35", "toggleVoiceInputRecording" }));
    EXPECT_EQ(pressAndLog(shiftControlChord),
        QStringList({ "invocation smartActions", "suppress 0.35", "toggleTranslationRecording" }));
    EXPECT_EQ(pressAndLog(optionC), QStringList({ "suppress 0.35", "toggleCommonTextPalette hotkey" }));
    EXPECT_EQ(pressAndLog({ 14, ctrl | shift }),
        QStringList({ "invocation agent " + writer, "suppress 0.35",
            "toggleAgentRecording " + writer + " hotkey global_hotkey other" }));
}

TEST_F(HotkeyRegistrationTest, DoubleTapBaseIsIgnoredDuringAnotherAssistantsRecording)
{
    configure();
    host.recording = true;
    EXPECT_TRUE(pressAndLog(doubleTapCommand).isEmpty()) << "not even recorded as an invocation";

    host.recordingBuiltInMessagePolish = true;
    EXPECT_EQ(pressAndLog(doubleTapCommand).last(), QStringLiteral("toggleBaseRecording"));

    // Only a double-tap base is held back: an ordinary key combination toggles as pressed.
    host.recordingBuiltInMessagePolish = false;
    host.baseHotkey = { 14, ctrl | shift };
    EXPECT_EQ(pressAndLog(doubleTapCommand).last(), QStringLiteral("toggleBaseRecording"));
}

TEST_F(HotkeyRegistrationTest, SingleTapFiresOnlyForBaseDuringBuiltInDictation)
{
    configure({ agent(writerID, "Writer", { 14, ctrl | shift }) });
    EXPECT_EQ(center.activatesOnSingleModifierTap(doubleTapCommand), false);
    host.recordingBuiltInMessagePolish = true;
    EXPECT_EQ(center.activatesOnSingleModifierTap(doubleTapCommand), true);
    for (const Hotkey& other : { commandOptionChord, shiftControlChord, optionC, Hotkey { 14, ctrl | shift } })
        EXPECT_EQ(center.activatesOnSingleModifierTap(other), false) << other.displayString().toStdString();
}

TEST_F(HotkeyRegistrationTest, PostActivationTapReachesTheHubWithItsModifier)
{
    configure();
    ASSERT_TRUE(center.reportPostActivationTapSuppressed(cmd));
    EXPECT_EQ(host.log, QStringList({ "postActivationTapSuppressed 256" }));
}

TEST_F(HotkeyRegistrationTest, ClosuresDoNothingOnceTheRegistrarIsGone)
{
    configure({ agent(writerID, "Writer", { 14, ctrl | shift }) });
    host.recordingBuiltInMessagePolish = true;
    registrar.reset();

    for (const Hotkey& hotkey : center.registeredHotkeys())
        EXPECT_TRUE(center.press(hotkey));
    EXPECT_EQ(center.activatesOnSingleModifierTap(doubleTapCommand), false);
    EXPECT_TRUE(center.reportPostActivationTapSuppressed(cmd));
    EXPECT_TRUE(host.log.isEmpty()) << host.log.join(", ").toStdString();
}

TEST_F(HotkeyRegistrationTest, GateLetsOnlyTheDemosShortcutAct)
{
    configure({ agent(writerID, "Writer", { 14, ctrl | shift }), agent(editorID, "Editor", { 14, opt | shift }) });
    const QString writer = writerID.toString(QUuid::WithoutBraces);
    const QString editor = editorID.toString(QUuid::WithoutBraces);

    registrar->setOnboardingHotkeyGate(OnboardingHotkeyGate::voiceWorkflowIntro());
    EXPECT_EQ(pressAndLog(doubleTapCommand), QStringList({ "invocation base" }));
    EXPECT_EQ(pressAndLog(commandOptionChord), QStringList({ "invocation voiceInput" }));
    EXPECT_EQ(pressAndLog(shiftControlChord), QStringList({ "invocation smartActions" }));
    EXPECT_EQ(pressAndLog({ 14, ctrl | shift }), QStringList({ "invocation agent " + writer }));
    EXPECT_TRUE(pressAndLog(optionC).isEmpty());

    registrar->setOnboardingHotkeyGate(OnboardingHotkeyGate::vozudiRidiDemo(writerID));
    EXPECT_EQ(
        pressAndLog({ 14, ctrl | shift }).last(), "toggleAgentRecording " + writer + " hotkey global_hotkey other");
    EXPECT_EQ(pressAndLog({ 14, opt | shift }), QStringList({ "invocation agent " + editor }));
    EXPECT_EQ(pressAndLog(doubleTapCommand), QStringList({ "invocation base" }));

    registrar->setOnboardingHotkeyGate(std::nullopt);
    EXPECT_EQ(pressAndLog(optionC).last(), QStringLiteral("toggleCommonTextPalette hotkey"));
}

// A shortcut the gate held back is kept for the Escape that follows it, as long as that Escape is
// the person's first press since, wherever on the desktop they pressed: the desktop's raw input
// tells the registrar of every press (in another application too), either before the window
// asking receives its Escape or only once the registrar settles the desktop's input at the ask.
// The raw input and the shortcut come by different ways: a press told after the shortcut may have
// been made before it, and only the desktop's times (which wrap) say so.
TEST_F(HotkeyRegistrationTest, AHeldBackPressWaitsForTheNextEscapeOnlyAsTheFirstPressSince)
{
    using Press = HotkeyCenter::PersonPress::Kind;
    // A press told after the shortcut, made this many milliseconds after it (before it when
    // negative); none: the desktop gave no time.
    struct Late {
        Press kind;
        std::optional<qint32> after;
    };
    struct Case {
        const char* name;
        std::vector<Press> before; // before the shortcut
        std::vector<Press> told; // after it, told before the Escape reaches the window
        std::vector<Press> settled; // told only when the registrar settles the desktop's input
        bool taken;
        std::vector<Late> late = {}; // told after the shortcut, before the others, with their time
    };
    const Case cases[] = {
        { "nothing between", {}, {}, {}, true },
        { "presses before the shortcut", { Press::key, Press::escape, Press::button }, {}, {}, true },
        { "its own Escape told first", {}, { Press::escape }, {}, true },
        { "its own Escape told at the ask", {}, {}, { Press::escape }, true },
        { "a key in another application", {}, { Press::key }, {}, false },
        { "a key in another application, told at the ask", {}, {}, { Press::key, Press::escape }, false },
        { "a click anywhere", {}, { Press::button }, {}, false },
        { "an Escape that went elsewhere, then its own", {}, { Press::escape, Press::escape }, {}, false },
        { "an Escape that went elsewhere, its own told at the ask", {}, { Press::escape }, { Press::escape }, false },
        { "a key and a click made before the shortcut, told after it", {}, {}, { Press::escape }, true,
            { { Press::key, -40 }, { Press::button, -1 } } },
        { "an Escape made before the shortcut, told after it", {}, { Press::escape }, {}, true, { { Press::escape, -3 } } },
        { "a key made after the shortcut, past the clock's wrap", {}, {}, {}, false, { { Press::key, 40 } } },
        { "a key made in the shortcut's millisecond", {}, {}, {}, false, { { Press::key, 0 } } },
        { "a key the desktop gave no time", {}, {}, {}, false, { { Press::key, std::nullopt } } },
    };
    // Near the end of the desktop's 32-bit clock: a press 40 ms later reads 0x18.
    constexpr quint32 shortcutAt = 0xfffffff0u;
    configure();
    registrar->setOnboardingHotkeyGate(OnboardingHotkeyGate::smartActionsDemo());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Press press : c.before) {
            ASSERT_TRUE(center.personPresses(press));
        }
        host.log.clear();
        ASSERT_TRUE(center.press(optionC, shortcutAt));
        EXPECT_TRUE(host.log.isEmpty()) << "the gate let Alt+C act";
        for (const Late& press : c.late) {
            ASSERT_TRUE(center.personPresses(press.kind, press.after ? shortcutAt + quint32(*press.after) : 0));
        }
        for (const Press press : c.told) {
            ASSERT_TRUE(center.personPresses(press));
        }
        center.settling = [&] {
            for (const Press press : c.settled)
                center.personPresses(press);
        };
        EXPECT_EQ(registrar->takeHeldBackPress(), c.taken);
        if (!c.settled.empty()) {
            EXPECT_FALSE(center.settling) << "the desktop's input was not settled before the answer";
        }
        // Asked, the press is used up: the next Escape is the window's own.
        EXPECT_FALSE(registrar->takeHeldBackPress());
    }
    registrar.reset();
    EXPECT_FALSE(center.personPresses(Press::key)) << "a gone registrar still hears the desktop";
}

TEST(OnboardingHotkeyGateTest, BlockingRuleOfEachGate)
{
    using G = OnboardingHotkeyGate;
    using K = HotkeyInvocation::Kind;
    const QUuid demoAgent = QUuid::createUuid();
    const QList<K> kinds { K::agent(demoAgent), K::agent(QUuid::createUuid()), K::base(), K::voiceInput(),
        K::smartReply(), K::smartActions() };
    struct Case {
        std::optional<G> gate;
        QList<bool> allowed; // per kind above
        const char* name;
    };
    const Case cases[] = {
        { std::nullopt, { true, true, true, true, true, true }, "none" },
        { G::vozudiRidiDemo(demoAgent), { true, false, false, false, false, false }, "vozudiRidiDemo" },
        { G::voiceDemo(), { false, false, true, false, false, false }, "voiceDemo" },
        { G::translationDemo(), { false, false, false, true, false, false }, "translationDemo" },
        { G::voiceWorkflowIntro(), { false, false, false, false, false, false }, "voiceWorkflowIntro" },
        { G::smartActionsDemo(), { false, false, false, false, false, true }, "smartActionsDemo" },
    };
    for (const Case& c : cases) {
        for (int i = 0; i < kinds.size(); ++i)
            EXPECT_EQ(G::blocks(c.gate, kinds[i]), !c.allowed[i]) << c.name << " kind " << i;
    }
}

TEST_F(HotkeyRegistrationTest, SettingTheGateArmsOrResetsTheDemo)
{
    QSignalSpy changed(registrar.get(), &HotkeyRegistrar::onboardingHotkeyGateChanged);
    const QString writer = writerID.toString(QUuid::WithoutBraces);

    registrar->setOnboardingHotkeyGate(OnboardingHotkeyGate::vozudiRidiDemo(writerID));
    EXPECT_EQ(host.log, QStringList({ "armLifecycle " + writer, "clearPanelPhase", "followPanelPhase false" }));

    host.log.clear();
    registrar->setOnboardingHotkeyGate(OnboardingHotkeyGate::vozudiRidiDemo(writerID));
    EXPECT_TRUE(host.log.isEmpty()) << "the same gate again leaves the demo alone";
    EXPECT_EQ(changed.count(), 1);

    registrar->setOnboardingHotkeyGate(OnboardingHotkeyGate::vozudiRidiDemo(editorID));
    EXPECT_EQ(host.log.first(), "armLifecycle " + editorID.toString(QUuid::WithoutBraces));

    host.log.clear();
    registrar->setOnboardingHotkeyGate(OnboardingHotkeyGate::voiceDemo());
    EXPECT_EQ(host.log, QStringList({ "resetLifecycle", "clearPanelPhase", "followPanelPhase false" }));

    host.log.clear();
    registrar->setOnboardingHotkeyGate(OnboardingHotkeyGate::smartActionsDemo());
    EXPECT_EQ(host.log, QStringList({ "resetLifecycle", "clearPanelPhase", "followPanelPhase true" }));

    host.log.clear();
    registrar->setOnboardingHotkeyGate(std::nullopt);
    EXPECT_EQ(host.log, QStringList({ "resetLifecycle", "clearPanelPhase", "followPanelPhase false" }));
    EXPECT_FALSE(registrar->onboardingHotkeyGate().has_value());
    EXPECT_EQ(changed.count(), 5);
}

} // namespace
} // namespace venkal
