#include "insertion/focus/common_text_reader.h"
#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/target_identity_tokens.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "platform/fake/scripted_desktop_session.h"
#include "tests/support/fakes/scripted_focus_workspace.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace venkal;

namespace {

const QDateTime kCommonTextLaunch = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);

AccessibilityElement commonTextElement(const char* path)
{
    return AccessibilityElement { QStringLiteral(":1.30"), QString::fromLatin1(path) };
}

// The frontmost editor with one wide text area, the GUI thread's desktop session and a
// worker that runs the read at once.
struct CommonTextDesk {
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    std::shared_ptr<venkal::testing::ScriptedFocusWorkspace> workspace = std::make_shared<venkal::testing::ScriptedFocusWorkspace>();
    ScriptedDesktopSession session;
    RunningApplication editor { 812, QStringLiteral("org.example.Editor"), kCommonTextLaunch, QStringLiteral("Editor") };
    AccessibilityElement app = commonTextElement("/root");
    AccessibilityElement window = commonTextElement("/window");
    AccessibilityElement field = commonTextElement("/body");
    bool secure = false;
    std::function<void()> duringRead;
    std::unique_ptr<CommonTextReader> reader;

    CommonTextDesk()
    {
        workspace->setFrontmost(editor);
        session.setFrontmostApplication(editor);
        client->setApplication(812, app);
        client->setValue(app, QStringLiteral("AXRole"), QStringLiteral("AXApplication"));
        client->setValue(app, QStringLiteral("AXFocusedWindow"), window);
        client->setValue(window, QStringLiteral("AXRole"), QStringLiteral("AXWindow"));
        client->setChildren(window, { field });
        client->setValue(field, QStringLiteral("AXRole"), QStringLiteral("AXTextArea"));
        client->setValue(field, QStringLiteral("AXValue"), QStringLiteral("Dear team,"));
        client->setValue(field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 10, 0 });
        client->setValue(field, QStringLiteral("AXPosition"), QPointF(20, 40));
        client->setValue(field, QStringLiteral("AXSize"), QSizeF(600, 300));
        client->setSettable(field, QStringLiteral("AXValue"), true);
        client->setValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), field);

        CommonTextReader::Dependencies dependencies;
        dependencies.session = &session;
        dependencies.accessibilityTrusted = [] { return true; };
        dependencies.secureEventInput = [this] { return secure; };
        dependencies.run = [this](double, std::function<std::optional<CommonTextObservation>()> operation) {
            return runNow(std::move(operation), duringRead);
        };
        dependencies.observe = makeCommonTextObserver(client, workspace, std::make_shared<RoleProtectionAssessor>());
        reader = std::make_unique<CommonTextReader>(std::move(dependencies));
    }

    // The reader as the application makes it: the read on the coordinator's worker thread,
    // each read first held up by `stall`.
    void useWorkerThread(std::chrono::milliseconds stall)
    {
        CommonTextReader::Dependencies dependencies;
        dependencies.session = &session;
        dependencies.accessibilityTrusted = [] { return true; };
        dependencies.secureEventInput = [] { return false; };
        dependencies.run = CommonTextReader::standardRun();
        CommonTextReader::Observe observe = makeCommonTextObserver(client, workspace, std::make_shared<RoleProtectionAssessor>());
        dependencies.observe = [observe, stall](qint32 pid) {
            std::this_thread::sleep_for(stall);
            return observe(pid);
        };
        reader = std::make_unique<CommonTextReader>(std::move(dependencies));
    }

    static QCoro::Task<std::optional<std::optional<CommonTextObservation>>> runNow(
        std::function<std::optional<CommonTextObservation>()> operation, std::function<void()> during)
    {
        std::optional<CommonTextObservation> value = operation();
        if (during)
            during();
        co_return value;
    }

    std::optional<CommonTextObservation> read()
    {
        const std::optional<CommonTextReadAdmission> admission = venkal::testing::resultOf(reader->captureCommonTextReadAdmission());
        return venkal::testing::resultOf(reader->readCommonTextObservation(admission));
    }
};

} // namespace

TEST(CommonTextRead, BindsTheFocusedFieldByItsThreeTokens)
{
    CommonTextDesk desk;
    const std::optional<CommonTextObservation> observation = desk.read();
    ASSERT_TRUE(observation.has_value());
    EXPECT_EQ(observation->binding.processIdentity,
        (WritebackProcessIdentity { 812, 1'700'000'000'123ULL, QStringLiteral("org.example.Editor") }));
    EXPECT_EQ(observation->binding.windowToken.rawValue, QStringLiteral("ax:%1").arg(quint64(qHash(desk.window, 0))));
    EXPECT_EQ(observation->binding.surfaceToken.rawValue, QStringLiteral("ax-semantic:812:AXTextArea:nil:nil:0:nil"));
    EXPECT_EQ(observation->direct.element, desk.field);
    EXPECT_EQ(observation->direct.currentValue, QStringLiteral("Dear team,"));
    EXPECT_EQ(observation->target.snapshot.routeHint, VoiceDeliveryRouteHint::axStrict);
    // The same field read again binds to the same tokens.
    const std::optional<CommonTextObservation> again = desk.read();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->binding, observation->binding);
}

TEST(CommonTextRead, NoDirectWriteTargetForFieldsItMustNotWrite)
{
    struct Case {
        const char* name;
        std::function<void(CommonTextDesk&)> script;
    };
    const Case cases[] = {
        { "a password field", [](CommonTextDesk& d) {
             d.client->setValue(d.field, QStringLiteral("AXSubrole"), QStringLiteral("AXSecureTextField"));
         } },
        { "a value that is its placeholder", [](CommonTextDesk& d) {
             d.client->setValue(d.field, QStringLiteral("AXPlaceholderValue"), QStringLiteral("Dear  team,"));
             d.client->setValue(d.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 0, 0 });
         } },
        { "a shell value", [](CommonTextDesk& d) {
             d.client->setValue(d.field, QStringLiteral("AXValue"), QStringLiteral("Dear\n"));
             d.client->setValue(d.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 2, 0 });
         } },
        { "a paste-preferred application", [](CommonTextDesk& d) {
             RunningApplication obsidian = d.editor;
             obsidian.bundleIdentifier = QStringLiteral("md.obsidian");
             d.workspace->setFrontmost(obsidian);
             d.session.setFrontmostApplication(obsidian);
         } },
        { "a compact field that only takes a probed paste", [](CommonTextDesk& d) {
             d.client->setValue(d.field, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
             d.client->setValue(d.field, QStringLiteral("AXSize"), QSizeF(300, 24));
         } },
        { "secure input on", [](CommonTextDesk& d) { d.secure = true; } },
        { "the user types during the read", [](CommonTextDesk& d) { d.duringRead = [&d] { d.session.pressKey(); }; } },
        { "the user clicks during the read", [](CommonTextDesk& d) { d.duringRead = [&d] { d.session.clickLeft(); }; } },
        { "another application comes to the front during the read", [](CommonTextDesk& d) {
             d.duringRead = [&d] { d.session.setFrontmostApplication(RunningApplication { 900, QStringLiteral("org.other") }); };
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommonTextDesk desk;
        c.script(desk);
        EXPECT_FALSE(desk.read().has_value());
    }
}

// On the worker thread the read still binds the field; one that stalls past the read's
// time-out answers nothing by then, and a read that comes while it still runs is refused at
// once instead of queueing behind it.
TEST(CommonTextRead, TheWorkerThreadAnswersByTheTimeOutAndRefusesAReadWhileOneRuns)
{
    CommonTextDesk desk;
    desk.useWorkerThread(std::chrono::milliseconds(0));
    const std::optional<CommonTextObservation> observation = desk.read();
    ASSERT_TRUE(observation.has_value());
    EXPECT_EQ(observation->direct.element, desk.field);

    desk.useWorkerThread(std::chrono::milliseconds(2500));
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(desk.read().has_value());
    const auto stalled = std::chrono::steady_clock::now() - started;
    EXPECT_GE(stalled, std::chrono::milliseconds(700));
    EXPECT_LT(stalled, std::chrono::milliseconds(2000));
    started = std::chrono::steady_clock::now();
    EXPECT_FALSE(desk.read().has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500)) << "refused, not queued";
}

TEST(CommonTextRead, RefusesWithoutAnAdmissionOrForThisApplication)
{
    CommonTextDesk desk;
    EXPECT_FALSE(venkal::testing::resultOf(desk.reader->readCommonTextObservation(std::nullopt)).has_value());
    desk.session.setFrontmostApplication(RunningApplication { QCoreApplication::applicationPid(), QStringLiteral("com.olvo.venkal.agent") });
    EXPECT_FALSE(venkal::testing::resultOf(desk.reader->captureCommonTextReadAdmission()).has_value());
    CancellationToken cancelled;
    cancelled.cancel();
    desk.session.setFrontmostApplication(desk.editor);
    const auto admission = venkal::testing::resultOf(desk.reader->captureCommonTextReadAdmission());
    ASSERT_TRUE(admission.has_value());
    EXPECT_FALSE(venkal::testing::resultOf(desk.reader->readCommonTextObservation(admission, cancelled)).has_value());
}

TEST(TargetIdentityTokens, SurfaceTokenTexts)
{
    ExternalFocusSnapshot s;
    s.appPID = 812;
    s.role = QStringLiteral("AXTextArea");
    s.childPath = QList<int> { 0, 2, 1 };
    EXPECT_EQ(WritebackAXSurfaceIdentityPolicy::token(s, 7).rawValue, QStringLiteral("ax-semantic:812:AXTextArea:nil:nil:0.2.1:nil"));
    s.childPath = QList<int> {};
    EXPECT_EQ(WritebackAXSurfaceIdentityPolicy::token(s, 7).rawValue, QStringLiteral("ax-semantic:812:AXTextArea:nil:nil::nil"));
    s.childPath.reset();
    s.position = QPointF(120.5, 47.5);
    EXPECT_EQ(WritebackAXSurfaceIdentityPolicy::token(s, 7).rawValue, QStringLiteral("ax:7")) << "a position without a size";
    s.size = QSizeF(639.5, 21.5);
    s.subrole = QStringLiteral("AXSearchField");
    s.identifier = QStringLiteral("q");
    EXPECT_EQ(WritebackAXSurfaceIdentityPolicy::token(s, 7).rawValue,
        QStringLiteral("ax-semantic:812:AXTextArea:AXSearchField:%1:nil:121,48,640,22").arg(quint64(qHash(QStringLiteral("q"), 0))));
    EXPECT_EQ(WritebackAXSurfaceIdentityPolicy::semanticFrame(QPointF(-0.5, -1.5), QSizeF(2.5, 0.4)), QStringLiteral("-1,-2,3,0"));
}

TEST(TargetIdentityTokens, WindowProcessAndEpoch)
{
    venkal::testing::ScriptedFocusWorkspace workspace;
    RunningApplication editor { 812, QStringLiteral("org.example.Editor"), kCommonTextLaunch, QStringLiteral("Editor") };
    workspace.setFrontmost(editor);
    FocusedExternalTarget target;
    target.appPID = 812;
    target.appBundleIdentifier = editor.bundleIdentifier;
    target.appElement = commonTextElement("/root");
    target.windowElement = commonTextElement("/window");
    target.targetMode = ExternalTargetMode::currentFrontmostPasteReceiver;
    const QString window = QStringLiteral("ax:%1").arg(quint64(qHash(*target.windowElement, 0)));
    EXPECT_EQ(expressionWindowToken(target).rawValue, window);
    EXPECT_EQ(expressionSurfaceToken(target).rawValue, QStringLiteral("system-paste-window:") + window);
    FocusedExternalTarget otherWindow = target;
    otherWindow.windowElement = commonTextElement("/window2");
    EXPECT_NE(expressionSurfaceToken(otherWindow), expressionSurfaceToken(target));
    FocusedExternalTarget noWindow = target;
    noWindow.windowElement.reset();
    EXPECT_EQ(expressionWindowToken(noWindow).rawValue, QStringLiteral("ax:%1").arg(quint64(qHash(target.appElement, 0))));

    EXPECT_EQ(expressionProcessIdentity(target, workspace).launchGeneration, 1'700'000'000'123ULL);
    EXPECT_TRUE(expressionFrontmostApplicationMatches(target, workspace));
    workspace.quit(812);
    EXPECT_EQ(expressionProcessIdentity(target, workspace).launchGeneration, 0U) << "a quit application";
    workspace.setFrontmost(RunningApplication { 900, QStringLiteral("org.other") });
    EXPECT_FALSE(expressionFrontmostApplicationMatches(target, workspace));

    EXPECT_EQ(expressionInteractionEpoch(std::nullopt), 0U);
    InteractionAnchorSnapshot anchor;
    anchor.recordedAt = kCommonTextLaunch;
    EXPECT_EQ(expressionInteractionEpoch(anchor), 1'700'000'000'123ULL);
    anchor.recordedAt = QDateTime::fromMSecsSinceEpoch(-5);
    EXPECT_EQ(expressionInteractionEpoch(anchor), 0U);
}
