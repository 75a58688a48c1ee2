#include "insertion/focus/desktop_focus_workspace.h"
#include "insertion/injector/current_frontmost_paste_receiver_safety.h"
#include "insertion/injector/default_input_capability_classifier.h"
#include "insertion/injector/system_paste_focus_capture_coordinator.h"
#include "insertion/injector/text_injector.h"
#include "insertion/writeback/target/delivery_target_resolver.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/x11/windows/x_client_window_states.h"

#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace venkal {
namespace {

// The target application on a test desktop of its own, read through the real bus, the real
// frontmost-application lookup and the X input focus.
struct ReceiverDesktop {
    testing::TestDesktop desktop;
    std::unique_ptr<testing::TargetApp> app;
    TextInjectorDependencies dependencies;
    QString error;
    // The target program (the Qt application unless a test names another).
    testing::TargetApp::Options appOptions;

    bool start()
    {
        if (!desktop.isRunning()) {
            error = desktop.errorText();
            return false;
        }
        app = std::make_unique<testing::TargetApp>(desktop, appOptions);
        if (!app->start()) {
            error = app->errorText();
            return false;
        }
        dependencies.accessibilityClient = testing::connectAccessibilityClient(desktop, &error);
        if (!dependencies.accessibilityClient)
            return false;
        dependencies.workspace = std::make_shared<DesktopFocusWorkspace>(
            DesktopFocusWorkspace::Options { desktop.displayName(), [] { return true; }, [] { return false; } });
        return true;
    }

    // A recording's start: the guard captured for a new request, as the recording start
    // captures it; the request's identifier, null when no capture succeeded.
    QUuid captureGuard(TextInjector& injector, QString* why)
    {
        const auto coordinator = SystemPasteFocusCaptureCoordinator::withOwnInjector(dependencies);
        // The capture waits for the bus only within its own short budget: a loaded machine can
        // run it out (no observation), and another recording start captures again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const QUuid requestID = QUuid::createUuid();
            injector.beginExpressionWriteback(requestID, std::nullopt);
            const std::optional<SystemPasteFocusCaptureRequest> request = injector.prepareSystemPasteFocusGuard(requestID, std::nullopt);
            if (!request) {
                *why = QStringLiteral("no capture could start");
                return {};
            }
            const std::optional<SystemPasteFocusCaptureReport> report
                = testing::resultOf(coordinator->captureReportingOutcome(*request));
            if (writebackRawValue(report->outcome) == QLatin1String("no_observation"))
                continue;
            if (writebackRawValue(report->outcome) != QLatin1String("captured")) {
                *why = QStringLiteral("capture: ") + writebackRawValue(report->outcome);
                return {};
            }
            if (!injector.applySystemPasteFocusGuard(report->observation, *request, std::nullopt, false)) {
                *why = QStringLiteral("the capture was not applied");
                return {};
            }
            return requestID;
        }
        *why = QStringLiteral("no observation in five captures");
        return {};
    }

    // A field of the target focused (found on the bus by its name), and a recording's guard
    // captured there.
    QUuid guardIn(const QString& field, const QString& name, TextInjector& injector, QString* why)
    {
        if (!app->focus(field) || !testing::waitUntil([&] { return focusedName(injector) == name; })) {
            *why = field + QStringLiteral(" never took the focus");
            return {};
        }
        return captureGuard(injector, why);
    }
    QUuid guardInTheSingleLineField(TextInjector& injector, QString* why)
    {
        return guardIn(QStringLiteral("singleLine"), QStringLiteral("Single line"), injector, why);
    }

    // The accessible name of what the bus reports focused.
    std::optional<QString> focusedName(TextInjector& injector)
    {
        AccessibilityReader& reader = injector.reader();
        return reader.withAccessibilityReadBudget([&]() -> std::optional<QString> {
            const auto focused = reader.uiElementAttribute(QStringLiteral("AXFocusedUIElement"), AccessibilityElement::systemWide());
            return focused ? reader.stringAttribute(QStringLiteral("AXTitle"), *focused) : std::nullopt;
        });
    }
};

TEST(PasteReceiverOnDesktop, GuardObservationAndRevalidationOfTheTargetApp)
{
    ReceiverDesktop session;
    ASSERT_TRUE(session.start()) << session.error.toStdString();
    TextInjector injector(session.dependencies);
    QString why;
    const QUuid requestID = session.guardInTheSingleLineField(injector, &why);
    ASSERT_FALSE(requestID.isNull()) << why.toStdString();
    EXPECT_EQ(injector.requestRecords().expressionSystemPasteFocusGuards.value(requestID).processIdentity.pid,
        qint32(session.app->pid()));

    // Delivery: the receiver is the focused field of the same process, and its token revalidates.
    ExpressionWritebackRequest writeback;
    writeback.sessionID = requestID;
    const auto observation = testing::resultOf(injector.observeCurrentExternalFocus(writeback, 500));
    ASSERT_TRUE(observation);
    ASSERT_FALSE(observation->rejection) << writebackRawValue(*observation->rejection).toStdString();
    EXPECT_EQ(injector.requestRecords().systemPasteFocusOwners.value(requestID), SystemPasteFocusOwner::frontmostProcess);
    EXPECT_EQ(injector.requestRecords().systemPasteReceiverRoles.value(requestID), NativePasteReceiverRole::textField);
    const TargetResolution resolution = DefaultDeliveryTargetResolver().resolve(*observation, requestID);
    ASSERT_TRUE(resolution.resolved);
    const CapabilityDescriptor capability = DefaultInputCapabilityClassifier().classify(*resolution.resolved);
    EXPECT_EQ(capability.capabilityClass, InputCapabilityClass::pasteOpaque);
    EXPECT_EQ(injector.revalidate(resolution.resolved->targetToken, capability.requiredCommitEvidence, writeback), CommitValidation::valid());

    // The source context of an ordinary field, none for the password field.
    const auto source = injector.expressionPolishSourceApplication();
    ASSERT_TRUE(source);
    auto contextInjector = session.dependencies;
    contextInjector.accessibilityMessagingTimeout = TextInjector::sourceContextCaptureMessagingTimeoutSeconds;
    TextInjector context(contextInjector);
    EXPECT_TRUE(context.captureExpressionPolishSourceContext(*source));
    ASSERT_TRUE(session.app->focus(QStringLiteral("password")));
    ASSERT_TRUE(testing::waitUntil([&] { return session.focusedName(injector) == QStringLiteral("Password"); }));
    EXPECT_FALSE(context.captureExpressionPolishSourceContext(*source));
}

// The person dictates for one field and, while the result is on its way, moves to another
// field of the same window: that field is another target, refused as another window is (the
// text then waits in the fallback panel); back in the first field it is the target again.
TEST(PasteReceiverOnDesktop, AnotherFieldOfTheSameWindowIsAChangedTarget)
{
    ReceiverDesktop session;
    ASSERT_TRUE(session.start()) << session.error.toStdString();
    TextInjector injector(session.dependencies);
    QString why;
    const QUuid requestID = session.guardInTheSingleLineField(injector, &why);
    ASSERT_FALSE(requestID.isNull()) << why.toStdString();
    EXPECT_TRUE(injector.requestRecords().expressionSystemPasteFocusGuards.value(requestID).focusedElement)
        << "the field dictated for is part of the guard";

    ExpressionWritebackRequest writeback;
    writeback.sessionID = requestID;
    const auto observeAndResolve = [&]() -> std::optional<ResolvedDeliveryTarget> {
        const auto observation = testing::resultOf(injector.observeCurrentExternalFocus(writeback, 500));
        if (!observation || observation->rejection)
            return std::nullopt;
        return DefaultDeliveryTargetResolver().resolve(*observation, requestID).resolved;
    };
    const std::optional<ResolvedDeliveryTarget> dictatedFor = observeAndResolve();
    ASSERT_TRUE(dictatedFor) << "the field dictated for is the target";
    const CapabilityDescriptor capability = DefaultInputCapabilityClassifier().classify(*dictatedFor);

    ASSERT_TRUE(session.app->focus(QStringLiteral("multiLine")));
    ASSERT_TRUE(testing::waitUntil([&] { return session.focusedName(injector) == QStringLiteral("Multi line"); }));
    const auto moved = testing::resultOf(injector.observeCurrentExternalFocus(writeback, 500));
    ASSERT_TRUE(moved);
    ASSERT_TRUE(moved->rejection) << "another field of the same window is no target for this result";
    EXPECT_EQ(*moved->rejection, DeliveryTargetRejection::targetChangedBeforeCommit)
        << writebackRawValue(*moved->rejection).toStdString();
    // A target resolved before the move is refused at the commit.
    EXPECT_EQ(injector.revalidate(dictatedFor->targetToken, capability.requiredCommitEvidence, writeback).kind,
        CommitValidation::Kind::rejected);

    ASSERT_TRUE(session.app->focus(QStringLiteral("singleLine")));
    ASSERT_TRUE(testing::waitUntil([&] { return session.focusedName(injector) == QStringLiteral("Single line"); }));
    const std::optional<ResolvedDeliveryTarget> back = observeAndResolve();
    ASSERT_TRUE(back) << "back in the field dictated for";
    EXPECT_EQ(injector.revalidate(back->targetToken, capability.requiredCommitEvidence, writeback), CommitValidation::valid());
}

// The field a recording started in is still its target when nothing moved, whatever toolkit
// draws it: its element reads the same at every look.
TEST(PasteReceiverOnDesktop, TheFieldDictatedForStaysTheTargetWhateverItsToolkit)
{
    const struct {
        const char* toolkit;
        QString program;
        const char* field;
        const char* name;
    } cases[] = { { "Qt", QString(), "singleLine", "Single line" },
        { "GTK 4", testing::TargetApp::gtk4Program(), "textView", "Text view" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toolkit);
        if (c.program.isEmpty() && QLatin1String(c.toolkit) != QLatin1String("Qt")) {
            std::printf("skipped for %s: built without it\n", c.toolkit);
            continue;
        }
        ReceiverDesktop session;
        session.appOptions.program = c.program;
        ASSERT_TRUE(session.start()) << session.error.toStdString();
        TextInjector injector(session.dependencies);
        QString why;
        const QUuid requestID = session.guardIn(QLatin1String(c.field), QLatin1String(c.name), injector, &why);
        ASSERT_FALSE(requestID.isNull()) << why.toStdString();
        ExpressionWritebackRequest writeback;
        writeback.sessionID = requestID;
        for (int look = 0; look < 2; ++look) {
            const auto observation = testing::resultOf(injector.observeCurrentExternalFocus(writeback, 500));
            ASSERT_TRUE(observation);
            ASSERT_FALSE(observation->rejection) << writebackRawValue(*observation->rejection).toStdString();
            const TargetResolution resolution = DefaultDeliveryTargetResolver().resolve(*observation, requestID);
            ASSERT_TRUE(resolution.resolved);
            const CapabilityDescriptor capability = DefaultInputCapabilityClassifier().classify(*resolution.resolved);
            EXPECT_EQ(injector.revalidate(resolution.resolved->targetToken, capability.requiredCommitEvidence, writeback),
                CommitValidation::valid());
        }
    }
}

TEST(PasteReceiverOnDesktop, ADialogVetoesWhereTheMainWindowIsClear)
{
    ReceiverDesktop session;
    ASSERT_TRUE(session.start()) << session.error.toStdString();
    TextInjector injector(session.dependencies);
    AccessibilityReader& reader = injector.reader();
    auto lineageOfFocus = [&]() -> std::optional<CurrentFrontmostPasteReceiverSafetyFact> {
        return reader.withAccessibilityReadBudget([&]() -> std::optional<CurrentFrontmostPasteReceiverSafetyFact> {
            const auto focused = reader.uiElementAttribute(QStringLiteral("AXFocusedUIElement"), AccessibilityElement::systemWide());
            const auto running = session.dependencies.workspace->frontmostApplication();
            if (!focused || !running)
                return std::nullopt;
            const auto application = injector.search().applicationElement(*running);
            const auto window = application ? injector.search().focusedWindowElement(*application) : std::nullopt;
            if (!window)
                return std::nullopt;
            return currentFrontmostPasteReceiverFocusedLineage(reader, *focused, *window, CurrentFrontmostPasteReceiverLineageProfile::standard).fact;
        });
    };
    ASSERT_TRUE(session.app->focus(QStringLiteral("singleLine")));
    ASSERT_TRUE(testing::waitUntil([&] { return session.focusedName(injector) == QStringLiteral("Single line"); }));
    ASSERT_TRUE(testing::waitUntil([&] { return lineageOfFocus() == CurrentFrontmostPasteReceiverSafetyFact::clear; }));

    ASSERT_TRUE(session.app->command({ { "command", "openDialog" } }));
    ASSERT_TRUE(testing::waitUntil([&] { return session.focusedName(injector) == QStringLiteral("Dialog field"); }));
    ASSERT_TRUE(testing::waitUntil([&] { return lineageOfFocus() == CurrentFrontmostPasteReceiverSafetyFact::veto; }));
}

// What vetoes a paste into the target app once something covers or hides its field: each case
// reads one fact, clear before the command, a veto after it and clear again once it is undone;
// the field passes the ordinary safety scan before and after, and nothing focused while the
// command holds passes it. An open menu holds the keyboard: the focused element is then the
// menu, even where the toolkit keeps the field's focused state on the bus (its context menu).
TEST(PasteReceiverOnDesktop, AMessageBoxAndAMinimizedWindowVeto)
{
    ReceiverDesktop session;
    ASSERT_TRUE(session.start()) << session.error.toStdString();
    TextInjector injector(session.dependencies);
    AccessibilityReader& reader = injector.reader();
    using Fact = CurrentFrontmostPasteReceiverSafetyFact;

    // The app's focused window.
    const auto focusedWindow = [&]() -> std::optional<AccessibilityElement> {
        const auto running = session.dependencies.workspace->frontmostApplication();
        const auto application = running ? injector.search().applicationElement(*running) : std::nullopt;
        return application ? injector.search().focusedWindowElement(*application) : std::nullopt;
    };
    std::optional<AccessibilityElement> mainWindow;
    const auto windowState = [&](const std::optional<AccessibilityElement>& window) -> std::optional<Fact> {
        if (!window)
            return std::nullopt;
        return reader.withAccessibilityReadBudget([&] { return currentFrontmostPasteReceiverWindowStateFact(reader, *window); });
    };
    // The lineage of what the bus names focused, up to the app's focused window.
    const auto focusedLineage = [&]() -> std::optional<Fact> {
        return reader.withAccessibilityReadBudget([&]() -> std::optional<Fact> {
            const auto focused = reader.uiElementAttribute(QStringLiteral("AXFocusedUIElement"), AccessibilityElement::systemWide());
            const auto window = focusedWindow();
            if (!focused || !window)
                return std::nullopt;
            return currentFrontmostPasteReceiverFocusedLineage(reader, *focused, *window, CurrentFrontmostPasteReceiverLineageProfile::standard).fact;
        });
    };
    struct VetoCase {
        const char* name;
        QJsonObject command;
        const char* undo;
        std::function<std::optional<Fact>()> fact;
    };
    const VetoCase cases[] = {
        // The toolkit marks the box modal in the window manager's states; the bus need not.
        { "a message box over the target", { { "command", "openMessageBox" } }, "closeMessageBox", [&] { return windowState(focusedWindow()); } },
        // The toolkit names the menu's active item focused.
        { "the menu bar's menu open", { { "command", "openMenu" } }, "closeMenu", focusedLineage },
        // No item active and the field still focused on the bus: only the window server shows
        // the popup.
        { "the field's context menu open", { { "command", "openContextMenu" }, { "field", "singleLine" } }, "closeContextMenu", focusedLineage },
        { "the target window minimized", { { "command", "minimize" } }, nullptr, [&] { return windowState(mainWindow); } },
    };
    for (const VetoCase& vetoCase : cases) {
        SCOPED_TRACE(vetoCase.name);
        ASSERT_TRUE(session.app->focus(QStringLiteral("singleLine")));
        ASSERT_TRUE(testing::waitUntil([&] { return session.focusedName(injector) == QStringLiteral("Single line"); }));
        mainWindow = focusedWindow();
        ASSERT_TRUE(mainWindow);
        ASSERT_TRUE(testing::waitUntil([&] { return vetoCase.fact() == Fact::clear; }, "the fact clear before the command"));
        const auto captured = injector.captureExpressionFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
        const FocusedExternalTarget* target = std::get_if<FocusedExternalTarget>(&captured);
        ASSERT_TRUE(target);
        EXPECT_TRUE(injector.currentTargetPassesCommonOrdinarySafetyScan(*target, nullptr));

        ASSERT_TRUE(session.app->command(vetoCase.command));
        EXPECT_TRUE(testing::waitUntil([&] { return vetoCase.fact() == Fact::veto; }, "the fact vetoing after the command"))
            << "focused: " << session.focusedName(injector).value_or(QStringLiteral("(none)")).toStdString();
        // Whatever is focused now is no ordinary target.
        const auto now = injector.captureExpressionFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
        const FocusedExternalTarget* current = std::get_if<FocusedExternalTarget>(&now);
        EXPECT_TRUE(!current || !injector.currentTargetPassesCommonOrdinarySafetyScan(*current, nullptr));
        if (vetoCase.undo) {
            ASSERT_TRUE(session.app->command({ { "command", vetoCase.undo } }));
            EXPECT_TRUE(testing::waitUntil([&] { return vetoCase.fact() == Fact::clear; }, "the fact clear once undone"))
                << "focused: " << session.focusedName(injector).value_or(QStringLiteral("(none)")).toStdString();
            const auto after = injector.captureExpressionFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
            const FocusedExternalTarget* restored = std::get_if<FocusedExternalTarget>(&after);
            ASSERT_TRUE(restored);
            EXPECT_TRUE(injector.currentTargetPassesCommonOrdinarySafetyScan(*restored, nullptr));
        }
    }

    // Read straight from the window manager: the minimized main window by its title, and
    // nothing for a title no window of the app carries.
    XClientWindowStates windows(session.desktop.displayName());
    const auto states = windows.statesOf(session.app->pid(), QStringLiteral("Venkal Test Target"));
    ASSERT_TRUE(states);
    EXPECT_TRUE(states->hidden);
    EXPECT_FALSE(states->modal);
    EXPECT_FALSE(windows.statesOf(session.app->pid(), QStringLiteral("No Such Window")));
    // Minimized, the toolkit names the window by its empty icon text: the app's one window.
    const auto unnamed = windows.statesOf(session.app->pid(), QString());
    ASSERT_TRUE(unnamed);
    EXPECT_TRUE(unnamed->hidden);
}

} // namespace
} // namespace venkal
