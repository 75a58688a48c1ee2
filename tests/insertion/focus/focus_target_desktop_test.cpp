#include "insertion/focus/common_text_reader.h"
#include "insertion/focus/desktop_focus_workspace.h"
#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_target_search.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"

#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <QMap>

#include <csignal>
#include <mutex>
#include <utility>

using namespace venkal;
using namespace std::chrono_literals;

namespace {

// The target application on a test desktop of its own, read through the real bus and the
// real frontmost-application lookup.
struct CaptureDesktop {
    venkal::testing::TestDesktop desktop;
    std::unique_ptr<venkal::testing::TargetApp> app;
    std::shared_ptr<AtspiAccessibilityClient> client;
    std::unique_ptr<DesktopFocusWorkspace> workspace;
    QString error;
    AtspiAccessibilityClient::Options clientOptions;

    bool start()
    {
        if (!desktop.isRunning()) {
            error = desktop.errorText();
            return false;
        }
        app = std::make_unique<venkal::testing::TargetApp>(desktop);
        if (!app->start()) {
            error = app->errorText();
            return false;
        }
        client = venkal::testing::connectAccessibilityClient(desktop, clientOptions, &error);
        if (!client)
            return false;
        workspace = std::make_unique<DesktopFocusWorkspace>(
            DesktopFocusWorkspace::Options { desktop.displayName(), [] { return true; }, [] { return false; } });
        return true;
    }

    // Captures once the target's field with this accessible name has the focus; with
    // `untilFound`, again until a target comes back (a loaded machine may run a capture past
    // its scope, which then rightly finds nothing).
    FocusedExternalTargetResult captureOnceFocused(
        FocusTargetSearch& search, const QString& field, const QString& title, bool untilFound = true)
    {
        app->focus(field);
        FocusedExternalTargetResult result = ManualCopyReason::noFocusedEditableElement;
        venkal::testing::waitUntil([&] {
            AccessibilityReader probe(client);
            const auto focused = probe.withAccessibilityReadBudget(
                [&] { return probe.uiElementAttribute("AXFocusedUIElement", AccessibilityElement::systemWide()); });
            if (!focused || probe.withAccessibilityReadBudget([&] { return probe.stringAttribute("AXTitle", *focused); }) != title)
                return false;
            result = search.captureFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
            return !untilFound || std::holds_alternative<FocusedExternalTarget>(result);
        });
        return result;
    }
};

struct CaptureStoppedProcess {
    qint64 pid;
    explicit CaptureStoppedProcess(qint64 pid) : pid(pid) { ::kill(pid_t(pid), SIGSTOP); }
    ~CaptureStoppedProcess() { ::kill(pid_t(pid), SIGCONT); }
};

} // namespace

TEST(FocusTargetCaptureOnDesktop, CapturesTheTargetAppsFieldsWithinBudget)
{
    CaptureDesktop session;
    ASSERT_TRUE(session.start()) << session.error.toStdString();
    AccessibilityReader reader(session.client);
    const TextInjectorConfiguration configuration = TextInjectorConfiguration::standard();
    FocusTargetSearch search(reader, configuration, *session.workspace);

    ASSERT_TRUE(session.app->setText("multiLine", "first line\nsecond"));
    ASSERT_TRUE(session.app->command({ { "command", "select" }, { "field", "multiLine" }, { "start", 6 }, { "length", 0 } }));
    const FocusedExternalTargetResult captured = session.captureOnceFocused(search, "multiLine", "Multi line");
    const auto* target = std::get_if<FocusedExternalTarget>(&captured);
    ASSERT_NE(target, nullptr) << "reason " << int(std::get<ManualCopyReason>(captured)) << "\n"
                               << session.app->transcript().toStdString();
    EXPECT_EQ(target->appPID, qint32(session.app->pid()));
    EXPECT_EQ(target->targetMode, ExternalTargetMode::editableCandidate);
    EXPECT_EQ(target->snapshot.role, QStringLiteral("AXTextArea"));
    EXPECT_EQ(target->snapshot.title, QStringLiteral("Multi line"));
    EXPECT_TRUE(target->windowElement.has_value());
    EXPECT_TRUE(target->snapshot.childPath.has_value());
    EXPECT_EQ(target->snapshot.selectedRange, (AccessibilityRange { 6, 0 }));
    EXPECT_EQ(target->snapshot.prefixAnchor, QStringLiteral("first "));
    EXPECT_EQ(target->snapshot.surfaceCategory, TextInputSurfaceCategory::verifiedCaretTarget);
    EXPECT_EQ(target->snapshot.routeHint, VoiceDeliveryRouteHint::axStrict);
    EXPECT_TRUE(search.captureDirectWriteTarget(*target).has_value());

    // The window's showing children are among all its children, and the field's process is
    // the target application.
    const auto visible = reader.withAccessibilityReadBudget(
        [&] { return reader.uiElementArrayAttribute("AXVisibleChildren", *target->windowElement, 384); });
    const auto all = reader.withAccessibilityReadBudget(
        [&] { return reader.uiElementArrayAttribute("AXChildren", *target->windowElement, 384); });
    ASSERT_TRUE(visible && all);
    EXPECT_FALSE(visible->empty());
    for (const AccessibilityElement& child : *visible)
        EXPECT_NE(std::find(all->begin(), all->end(), child), all->end());
    const AccessibilityReply owner = session.client->processIdentifier(target->editableElement, 1000ms);
    ASSERT_TRUE(owner.succeeded());
    EXPECT_EQ(*owner.value.get<qint64>(), session.app->pid());

    // The same field captured again is the same field; the other field is not.
    const FocusedExternalTargetResult again = session.captureOnceFocused(search, "multiLine", "Multi line");
    ASSERT_TRUE(std::holds_alternative<FocusedExternalTarget>(again));
    EXPECT_EQ(target->snapshot.targetRelationship(std::get<FocusedExternalTarget>(again).snapshot),
        InsertionTargetRelationship::sameField);
    const FocusedExternalTargetResult single = session.captureOnceFocused(search, "singleLine", "Single line");
    ASSERT_TRUE(std::holds_alternative<FocusedExternalTarget>(single));
    EXPECT_EQ(target->snapshot.targetRelationship(std::get<FocusedExternalTarget>(single).snapshot),
        InsertionTargetRelationship::unrelated);

    // A password field is never a target.
    const FocusedExternalTargetResult password = session.captureOnceFocused(search, "password", "Password", false);
    ASSERT_TRUE(std::holds_alternative<ManualCopyReason>(password));
    EXPECT_EQ(std::get<ManualCopyReason>(password), ManualCopyReason::noFocusedEditableElement);

    // A stopped application costs no more than the capture's scope.
    ASSERT_TRUE(std::holds_alternative<FocusedExternalTarget>(session.captureOnceFocused(search, "multiLine", "Multi line")));
    {
        CaptureStoppedProcess stopped(session.app->pid());
        const auto started = std::chrono::steady_clock::now();
        const FocusedExternalTargetResult frozen = search.captureFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(std::holds_alternative<ManualCopyReason>(frozen));
        EXPECT_LT(elapsed, 750ms + 300ms);
    }
}

TEST(FocusTargetCaptureOnDesktop, ACaptureAsksEachFactOnceAndTheNextCaptureAsksAgain)
{
    CaptureDesktop session;
    std::mutex sentLock;
    QStringList sent;
    session.clientOptions.onBusMessage = [&](const AccessibilityElement& element, const QString& member,
                                             const QList<QVariant>& arguments) {
        QStringList words { element.debugText(), member };
        for (const QVariant& argument : arguments)
            words << argument.toString();
        std::lock_guard lock(sentLock);
        sent << words.join(QLatin1Char(' '));
    };
    ASSERT_TRUE(session.start()) << session.error.toStdString();
    AccessibilityReader reader(session.client);
    const TextInjectorConfiguration configuration = TextInjectorConfiguration::standard();
    FocusTargetSearch search(reader, configuration, *session.workspace);
    auto takeSent = [&] {
        std::lock_guard lock(sentLock);
        return std::exchange(sent, {});
    };

    ASSERT_TRUE(session.app->setText("multiLine", "first line\nsecond"));
    ASSERT_TRUE(session.app->command({ { "command", "select" }, { "field", "multiLine" }, { "start", 6 }, { "length", 0 } }));
    ASSERT_TRUE(std::holds_alternative<FocusedExternalTarget>(session.captureOnceFocused(search, "multiLine", "Multi line")));

    // A loaded machine may run a capture past its scope: the last one that found the field counts.
    QStringList messages;
    FocusedExternalTargetResult captured = ManualCopyReason::noFocusedEditableElement;
    ASSERT_TRUE(venkal::testing::waitUntil([&] {
        takeSent();
        captured = search.captureFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
        messages = takeSent();
        return std::holds_alternative<FocusedExternalTarget>(captured);
    }));
    EXPECT_EQ(std::get<FocusedExternalTarget>(captured).snapshot.prefixAnchor, QStringLiteral("first "));
    // Children lists are asked again on purpose (a list that changes while it is read voids
    // the read); every other question crosses the bus once per capture.
    QMap<QString, int> asked;
    for (const QString& message : messages) {
        if (!message.contains(QLatin1String("GetChildren")) && !message.contains(QLatin1String("ChildCount")))
            ++asked[message];
    }
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    EXPECT_LE(messages.size(), 32) << messages.join(QLatin1Char('\n')).toStdString();

    // The next capture reads the field as it is now.
    ASSERT_TRUE(session.app->setText("multiLine", "changed line\nsecond"));
    ASSERT_TRUE(session.app->command({ { "command", "select" }, { "field", "multiLine" }, { "start", 8 }, { "length", 0 } }));
    ASSERT_TRUE(venkal::testing::waitUntil([&] {
        captured = search.captureFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
        return std::holds_alternative<FocusedExternalTarget>(captured);
    }));
    const ExternalFocusSnapshot& snapshot = std::get<FocusedExternalTarget>(captured).snapshot;
    EXPECT_EQ(snapshot.prefixAnchor, QStringLiteral("changed "));
    EXPECT_EQ(snapshot.selectedRange, (AccessibilityRange { 8, 0 }));
}

TEST(FocusTargetCaptureOnDesktop, CommonTextPasteOwnerAndSourceContextReadsOfTheTargetApp)
{
    CaptureDesktop session;
    ASSERT_TRUE(session.start()) << session.error.toStdString();
    AccessibilityReader reader(session.client);
    const TextInjectorConfiguration configuration = TextInjectorConfiguration::standard();
    FocusTargetSearch search(reader, configuration, *session.workspace);
    ASSERT_TRUE(session.app->setText("multiLine", "Dear team,"));
    ASSERT_TRUE(std::holds_alternative<FocusedExternalTarget>(session.captureOnceFocused(search, "multiLine", "Multi line")));

    // The worker's read, with a reader of its own, binds the field; twice the same binding.
    std::shared_ptr<FocusWorkspace> workspace(session.workspace.get(), [](FocusWorkspace*) { });
    const CommonTextReader::Observe observe
        = makeCommonTextObserver(session.client, workspace, std::make_shared<RoleProtectionAssessor>());
    const qint32 pid = qint32(session.app->pid());
    std::optional<CommonTextObservation> first;
    ASSERT_TRUE(venkal::testing::waitUntil([&] { return (first = observe(pid)).has_value(); }));
    EXPECT_EQ(first->binding.processIdentity.pid, pid);
    EXPECT_GT(first->binding.processIdentity.launchGeneration, 0U);
    EXPECT_TRUE(first->binding.windowToken.rawValue.startsWith(QStringLiteral("ax:")));
    EXPECT_TRUE(first->binding.surfaceToken.rawValue.startsWith(QStringLiteral("ax-semantic:%1:AXTextArea:").arg(pid)));
    EXPECT_EQ(first->direct.currentValue, QStringLiteral("Dear team,"));
    std::optional<CommonTextObservation> second;
    ASSERT_TRUE(venkal::testing::waitUntil([&] { return (second = observe(pid)).has_value(); }));
    EXPECT_EQ(second->binding, first->binding);
    EXPECT_FALSE(observe(pid + 100000).has_value()) << "another process than the frontmost one";

    // Who owns the focus when a paste goes to it, and the polish context's two reads.
    const auto ownerRead = reader.withAccessibilityReadBudget([&] { return search.systemPasteFocusRead(pid); });
    ASSERT_TRUE(ownerRead.has_value());
    const SystemPasteFocusRead owner = *ownerRead;
    EXPECT_EQ(owner.owner, SystemPasteFocusOwner::frontmostProcess);
    EXPECT_EQ(reader.withAccessibilityReadBudget([&] { return search.systemPasteFocusRead(pid + 100000); })->owner,
        SystemPasteFocusOwner::otherProcess);
    const auto focus = reader.withAccessibilityReadBudget([&] { return search.readFocus(AccessibilityElement::systemWide()); });
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(*focus, owner.element);
    EXPECT_EQ(reader.withAccessibilityReadBudget([&] { return search.readSubrole(*focus); }), (SubroleRead { true, std::nullopt }))
        << "a plain text area has no subrole: known, with no value";

    // A password field gives no binding.
    ASSERT_TRUE(std::holds_alternative<ManualCopyReason>(session.captureOnceFocused(search, "password", "Password", false)));
    EXPECT_FALSE(observe(pid).has_value());
}
