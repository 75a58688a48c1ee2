#include "tests/insertion/injector/injector_desk.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace venkal {
namespace {

using testing::InjectorDesk;

// Prepare on the GUI injector, acquire on a capture injector of its own, as a recording start does.
struct GuardRun {
    InjectorDesk desk;
    QUuid request = QUuid::createUuid();
    std::unique_ptr<TextInjector> captureInjector = desk.makeInjector(TextInjector::systemPasteCaptureMessagingTimeoutSeconds);

    std::optional<SystemPasteFocusCaptureRequest> prepare() { return desk.injector->prepareSystemPasteFocusGuard(request, std::nullopt); }
    const TextInjectorRequestRecords& records() const { return desk.injector->requestRecords(); }
};

TEST(SystemPasteFocusGuardTest, PreparationRecordsWhyNoCaptureCanStart)
{
    struct Case {
        const char* name;
        std::function<void(InjectorDesk&)> arrange;
        std::optional<DeliveryTargetRejection> failure;
        bool guardKept;
    };
    const Case cases[] = {
        { "password field has the keyboard", [](InjectorDesk& d) { d.workspace->secureInput = true; },
            DeliveryTargetRejection::protectedInput, false },
        { "authorization prompt frontmost",
            [](InjectorDesk& d) {
                d.workspace->setFrontmost(RunningApplication { 900, QStringLiteral("polkit-gnome-authentication-agent-1"), d.launch, {} });
            },
            DeliveryTargetRejection::protectedInput, false },
        { "pinentry frontmost",
            [](InjectorDesk& d) { d.workspace->setFrontmost(RunningApplication { 901, QStringLiteral("Pinentry-gtk-2"), d.launch, {} }); },
            DeliveryTargetRejection::protectedInput, false },
        { "this process frontmost",
            [](InjectorDesk& d) { d.workspace->setFrontmost(RunningApplication { d.workspace->ownProcess, QStringLiteral("x"), d.launch, {} }); },
            DeliveryTargetRejection::recordingTargetUnavailable, false },
        { "nothing frontmost", [](InjectorDesk& d) { d.workspace->setFrontmost(std::nullopt); },
            DeliveryTargetRejection::recordingTargetUnavailable, false },
        { "accessibility off", [](InjectorDesk& d) { d.workspace->trusted = false; }, std::nullopt, true },
    };
    for (const Case& c : cases) {
        GuardRun run;
        c.arrange(run.desk);
        EXPECT_FALSE(run.prepare()) << c.name;
        const auto& records = run.records();
        EXPECT_EQ(records.expressionSystemPasteCaptureFailures.contains(run.request), c.failure.has_value()) << c.name;
        if (c.failure)
            EXPECT_EQ(records.expressionSystemPasteCaptureFailures.value(run.request), *c.failure) << c.name;
        EXPECT_EQ(records.expressionSystemPasteFocusGuards.contains(run.request), c.guardKept) << c.name;
        if (c.guardKept)
            EXPECT_FALSE(records.expressionSystemPasteFocusGuards.value(run.request).windowToken) << c.name;
        EXPECT_FALSE(records.pendingSystemPasteCaptureTokens.contains(run.request)) << c.name;
    }
}

TEST(SystemPasteFocusGuardTest, ACapturedWindowBecomesTheGuardsToken)
{
    GuardRun run;
    const auto request = run.prepare();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->processIdentity.pid, 812);
    EXPECT_EQ(request->budget.deadlineUptimeNanoseconds, run.desk.now() + 80'000'000);
    const auto observation = run.captureInjector->acquireSystemPasteFocusGuard(*request);
    ASSERT_TRUE(observation);
    EXPECT_EQ(observation->window, run.desk.window);
    ASSERT_TRUE(run.desk.injector->applySystemPasteFocusGuard(observation, *request, std::nullopt, false));
    const ExpressionSystemPasteFocusGuard guard = run.records().expressionSystemPasteFocusGuards.value(run.request);
    ASSERT_TRUE(guard.windowToken);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ax:[1-9][0-9]*$")).match(guard.windowToken->rawValue).hasMatch())
        << guard.windowToken->rawValue.toStdString();
    EXPECT_EQ(guard.windowToken->rawValue, QStringLiteral("ax:%1").arg(quint64(qHash(run.desk.window))));
    EXPECT_EQ(guard.windowElement, run.desk.window);
    // The token was consumed: the same answer cannot be applied twice.
    EXPECT_FALSE(run.desk.injector->applySystemPasteFocusGuard(observation, *request, std::nullopt, false));
}

TEST(SystemPasteFocusGuardTest, ALateOrForeignResultLeavesTheGuardWithoutAWindow)
{
    struct Case {
        const char* name;
        std::function<void(GuardRun&, SystemPasteFocusCaptureObservation&)> between;
        bool cancelled = false;
    };
    const Case cases[] = {
        { "prewarm invalidated meanwhile",
            [](GuardRun& r, SystemPasteFocusCaptureObservation&) {
                r.desk.injector->invalidateExpressionWritebackPrewarm(r.request, QDateTime::currentDateTimeUtc());
            } },
        { "a newer preparation", [](GuardRun& r, SystemPasteFocusCaptureObservation&) { r.prepare(); } },
        { "completed exactly at the deadline",
            [](GuardRun& r, SystemPasteFocusCaptureObservation& o) { o.completedAtUptimeNanoseconds = r.desk.now() + 80'000'000; } },
        { "relaunched under a new pid",
            [](GuardRun& r, SystemPasteFocusCaptureObservation&) {
                r.desk.workspace->setFrontmost(RunningApplication { 813, r.desk.editor.bundleIdentifier, r.desk.launch, r.desk.editor.localizedName });
            } },
        { "relaunched under the same pid",
            [](GuardRun& r, SystemPasteFocusCaptureObservation&) {
                RunningApplication again = r.desk.editor;
                again.launchDate = r.desk.launch.addSecs(5);
                r.desk.workspace->setFrontmost(again);
            } },
        { "password field took the keyboard", [](GuardRun& r, SystemPasteFocusCaptureObservation&) { r.desk.workspace->secureInput = true; } },
        { "recording start cancelled", [](GuardRun&, SystemPasteFocusCaptureObservation&) {}, true },
    };
    for (const Case& c : cases) {
        GuardRun run;
        const auto request = run.prepare();
        ASSERT_TRUE(request) << c.name;
        SystemPasteFocusCaptureObservation observation { run.desk.window, run.desk.now() + 1 };
        c.between(run, observation);
        EXPECT_FALSE(run.desk.injector->applySystemPasteFocusGuard(observation, *request, std::nullopt, c.cancelled)) << c.name;
        const auto guard = run.records().expressionSystemPasteFocusGuards.constFind(run.request);
        if (guard != run.records().expressionSystemPasteFocusGuards.constEnd())
            EXPECT_FALSE(guard->windowToken) << c.name;
    }
    // A password field seen when the answer arrives drops the guard and records why.
    GuardRun run;
    const auto request = run.prepare();
    run.desk.workspace->secureInput = true;
    run.desk.injector->applySystemPasteFocusGuard(SystemPasteFocusCaptureObservation { run.desk.window, run.desk.now() }, *request,
        std::nullopt, false);
    EXPECT_FALSE(run.records().expressionSystemPasteFocusGuards.contains(run.request));
    EXPECT_EQ(run.records().expressionSystemPasteCaptureFailures.value(run.request), DeliveryTargetRejection::protectedInput);
}

TEST(SystemPasteFocusGuardTest, AcquisitionFallsBackToAFocusedMainWindowAndHonoursItsDeadline)
{
    GuardRun run;
    InjectorDesk& desk = run.desk;
    desk.client->removeAttribute(desk.app, QStringLiteral("AXFocusedWindow"));
    desk.client->setValue(desk.app, QStringLiteral("AXMainWindow"), desk.window);
    desk.client->setValue(desk.window, QStringLiteral("AXFocused"), true);
    const auto request = run.prepare();
    ASSERT_TRUE(request);
    EXPECT_EQ(run.captureInjector->acquireSystemPasteFocusGuard(*request)->window, desk.window);

    desk.client->setValue(desk.window, QStringLiteral("AXFocused"), false);
    EXPECT_FALSE(run.captureInjector->acquireSystemPasteFocusGuard(*request)) << "an unfocused main window is no answer";

    // An application that needs longer than the budget for every answer gives nothing.
    desk.client->setValue(desk.window, QStringLiteral("AXFocused"), true);
    desk.client->onMessage = [&desk](const ScriptedAccessibilityClient::SentMessage&) { desk.advanceMilliseconds(30); };
    EXPECT_FALSE(run.captureInjector->acquireSystemPasteFocusGuard(*request));
    // The capture injector's budget is back as it was.
    EXPECT_FALSE(run.captureInjector->activeExpressionFocusObservationBudget());
}

TEST(ExpressionPolishSourceContextTest, OnlyAPlainTextInputOfTheSameApplicationGivesContext)
{
    struct Case {
        const char* name;
        std::function<void(InjectorDesk&)> arrange;
        bool context;
    };
    const Case cases[] = {
        { "text field", [](InjectorDesk&) {}, true },
        { "search field", [](InjectorDesk& d) { d.client->setValue(d.field, QStringLiteral("AXRole"), QStringLiteral("AXSearchField")); }, true },
        { "password subrole",
            [](InjectorDesk& d) { d.client->setValue(d.field, QStringLiteral("AXSubrole"), QStringLiteral("AXSecureTextField")); }, false },
        { "role naming a password",
            [](InjectorDesk& d) { d.client->setValue(d.field, QStringLiteral("AXRole"), QStringLiteral("AXPasswordInput")); }, false },
        { "button", [](InjectorDesk& d) { d.client->setValue(d.field, QStringLiteral("AXRole"), QStringLiteral("AXButton")); }, false },
        { "focus in another process", [](InjectorDesk& d) { d.client->setProcess(QStringLiteral(":1.30"), 999); }, false },
        { "click during the capture",
            [](InjectorDesk& d) {
                d.client->onMessage = [&d](const ScriptedAccessibilityClient::SentMessage& m) {
                    if (m.attribute == QStringLiteral("AXSubrole"))
                        d.workspace->click();
                };
            },
            false },
        { "unreadable subrole",
            [](InjectorDesk& d) { d.client->setReply(d.field, QStringLiteral("AXSubrole"), AccessibilityReply::failed()); }, false },
        { "secure input", [](InjectorDesk& d) { d.workspace->secureInput = true; }, false },
    };
    for (const Case& c : cases) {
        InjectorDesk desk;
        const std::optional<VoiceSourceApplicationIdentity> source = desk.injector->expressionPolishSourceApplication();
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(source->bundleIdentifier, QStringLiteral("org.example.Editor"));
        c.arrange(desk);
        const auto capture = desk.makeInjector(TextInjector::sourceContextCaptureMessagingTimeoutSeconds);
        const auto context = capture->captureExpressionPolishSourceContext(*source);
        EXPECT_EQ(context.has_value(), c.context) << c.name;
        if (context) {
            EXPECT_EQ(context->appBundleIdentifier, QStringLiteral("org.example.Editor")) << c.name;
            EXPECT_EQ(context->appName, QStringLiteral("Editor")) << c.name;
            EXPECT_FALSE(context->windowTitle) << c.name;
            EXPECT_FALSE(context->isSensitiveInput) << c.name;
        }
    }
}

TEST(ExpressionPolishSourceContextTest, NoSourceApplicationWithoutNameLaunchDateOrForAPrompt)
{
    const RunningApplication editor { 812, QStringLiteral(" org.example.Editor\n"), QDateTime::fromMSecsSinceEpoch(5), QStringLiteral(" Editor ") };
    struct Case {
        const char* name;
        RunningApplication application;
        bool identity;
    };
    RunningApplication noDate = editor;
    noDate.launchDate.reset();
    RunningApplication blankName = editor;
    blankName.localizedName = QStringLiteral("  ");
    RunningApplication prompt = editor;
    prompt.bundleIdentifier = QStringLiteral("gcr-prompter");
    const Case cases[] = { { "trimmed", editor, true }, { "no launch date", noDate, false }, { "blank name", blankName, false },
        { "authorization prompt", prompt, false } };
    for (const Case& c : cases) {
        InjectorDesk desk;
        desk.workspace->setFrontmost(c.application);
        const auto identity = desk.injector->expressionPolishSourceApplication();
        EXPECT_EQ(identity.has_value(), c.identity) << c.name;
        if (identity) {
            EXPECT_EQ(identity->bundleIdentifier, QStringLiteral("org.example.Editor"));
            EXPECT_EQ(identity->appName, QStringLiteral("Editor"));
        }
    }
}

} // namespace
} // namespace venkal
