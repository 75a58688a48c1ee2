#include "insertion/writer/selected_text_ax_write_target.h"

#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/target_identity_tokens.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "tests/support/fakes/scripted_focus_workspace.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace venkal;

namespace {

constexpr uint64_t kAXTargetMs = 1'000'000;

AccessibilityElement axTargetElement(const char* path)
{
    return AccessibilityElement { QStringLiteral(":1.44"), QString::fromLatin1(path) };
}

// One text area of an editor, proven editable, with "Hello world" and the caret after "Hello".
struct AXTargetDesk {
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    std::shared_ptr<std::atomic<uint64_t>> now = std::make_shared<std::atomic<uint64_t>>(9'000 * kAXTargetMs);
    AccessibilityReader reader { client, 0.25F, [now = now] { return now->load(); } };
    TextInjectorConfiguration configuration = TextInjectorConfiguration::standard();
    venkal::testing::ScriptedFocusWorkspace workspace;
    FocusTargetSearch search { reader, configuration, workspace };
    RoleProtectionAssessor protection;
    AccessibilityElement app = axTargetElement("/root");
    AccessibilityElement window = axTargetElement("/window");
    AccessibilityElement field = axTargetElement("/field");
    FocusedExternalTarget target;

    AXTargetDesk()
    {
        client->setValue(window, QStringLiteral("AXRole"), QStringLiteral("AXWindow"));
        client->setChildren(window, { field });
        client->setValue(field, QStringLiteral("AXRole"), QStringLiteral("AXTextArea"));
        client->setValue(field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 5, 0 });
        client->setValue(field, QStringLiteral("AXNumberOfCharacters"), qint64(11));
        client->setValue(field, QStringLiteral("AXSelectedText"), QString());
        client->setSettable(field, QStringLiteral("AXSelectedText"), true);
        target.appPID = 812;
        target.appBundleIdentifier = QStringLiteral("org.example.Editor");
        target.appElement = app;
        target.focusedElement = field;
        target.windowElement = window;
        target.editableElement = field;
        target.verificationElement = field;
        target.snapshot.appPID = 812;
        target.snapshot.role = QStringLiteral("AXTextArea");
    }

    SelectedTextAXWriteTargetSources sources() { return { &reader, &search, &protection, &configuration, {} }; }
    TargetToken token() const
    {
        TargetToken t;
        t.surfaceToken = expressionSurfaceToken(target);
        return t;
    }
    std::optional<SelectedTextAXWriteTarget> prove(uint64_t budgetMs = 20'000)
    {
        return selectedTextAXWriteTarget(sources(), target, token(), { now->load() + budgetMs * kAXTargetMs });
    }
};

TEST(SelectedTextAXWriteTarget, ProvesAnInsertionPointOfAPlainTextArea)
{
    AXTargetDesk desk;
    const auto proven = desk.prove();
    ASSERT_TRUE(proven);
    EXPECT_EQ(proven->element, desk.field);
    EXPECT_EQ(proven->selectedRange, (AccessibilityRange { 5, 0 }));
    EXPECT_EQ(proven->characterCount, 11);
    EXPECT_EQ(proven->runtimeTarget.editableElement, desk.field);
    EXPECT_EQ(proven->runtimeTarget.surfaceToken, desk.token().surfaceToken);
    // The reader's deadline is as the caller left it.
    EXPECT_FALSE(desk.reader.activeExpressionFocusObservationBudget);
}

TEST(SelectedTextAXWriteTarget, RefusesEveryFieldItCannotProve)
{
    struct Case {
        const char* name;
        std::function<void(AXTargetDesk&)> change;
    };
    const std::vector<Case> cases {
        { "focus fallback", [](AXTargetDesk& d) { d.target.targetMode = ExternalTargetMode::focusedFallback; } },
        { "combo box role", [](AXTargetDesk& d) { d.target.snapshot.role = QStringLiteral("AXComboBox"); } },
        { "missing role", [](AXTargetDesk& d) { d.target.snapshot.role.reset(); } },
        { "password field", [](AXTargetDesk& d) { d.target.snapshot.subrole = QStringLiteral("AXSecureTextField"); } },
        { "native-paste-preferred application",
            [](AXTargetDesk& d) {
                d.target.appBundleIdentifier = *d.configuration.expressionNativePastePreferredBundleIdentifiers.cbegin();
            } },
        { "browser", [](AXTargetDesk& d) { d.target.appBundleIdentifier = *BrowserNativePastePolicy::bundleIdentifiers().cbegin(); } },
        { "inside web content",
            [](AXTargetDesk& d) {
                const AccessibilityElement page = axTargetElement("/page");
                d.client->setValue(page, QStringLiteral("AXRole"), QStringLiteral("AXWebArea"));
                d.client->setChildren(page, { d.field });
            } },
        { "selected text not settable", [](AXTargetDesk& d) { d.client->setSettable(d.field, QStringLiteral("AXSelectedText"), false); } },
        { "no selection range", [](AXTargetDesk& d) { d.client->removeAttribute(d.field, QStringLiteral("AXSelectedTextRange")); } },
        { "no character count", [](AXTargetDesk& d) { d.client->removeAttribute(d.field, QStringLiteral("AXNumberOfCharacters")); } },
        { "selection past the end",
            [](AXTargetDesk& d) { d.client->setValue(d.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 9, 3 }); } },
        { "negative location",
            [](AXTargetDesk& d) { d.client->setValue(d.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { -1, 0 }); } },
        { "not-found location",
            [](AXTargetDesk& d) {
                d.client->setValue(d.field, QStringLiteral("AXSelectedTextRange"),
                    AccessibilityRange { std::numeric_limits<qint64>::max(), 0 });
            } },
        { "selection too long to read back",
            [](AXTargetDesk& d) {
                d.client->setValue(d.field, QStringLiteral("AXNumberOfCharacters"), qint64(5000));
                d.client->setValue(d.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 0, 4097 });
                d.client->setValue(d.field, QStringLiteral("AXSelectedText"), QString(4097, QLatin1Char('x')));
            } },
        { "selected text unreadable", [](AXTargetDesk& d) { d.client->removeAttribute(d.field, QStringLiteral("AXSelectedText")); } },
        { "token of another surface",
            [](AXTargetDesk& d) {
                d.target.snapshot.identifier = QStringLiteral("other");
                d.target.snapshot.role = QStringLiteral("AXTextField");
            } },
    };
    for (const Case& c : cases) {
        AXTargetDesk desk;
        const TargetToken token = desk.token();
        c.change(desk);
        EXPECT_FALSE(selectedTextAXWriteTarget(desk.sources(), desk.target, token, { desk.now->load() + 20'000 * kAXTargetMs }))
            << c.name;
    }
}

TEST(SelectedTextAXWriteTarget, ReadsStopAtTheEarlierOfBudgetAndActiveDeadline)
{
    AXTargetDesk desk;
    // Time passes with every message; the active deadline is nearer than the budget.
    desk.client->onMessage = [now = desk.now](const ScriptedAccessibilityClient::SentMessage&) { *now += 4 * kAXTargetMs; };
    const uint64_t active = desk.now->load() + 6 * kAXTargetMs;
    desk.reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { active };
    EXPECT_FALSE(desk.prove(20'000));
    ASSERT_TRUE(desk.reader.activeExpressionFocusObservationBudget);
    EXPECT_EQ(desk.reader.activeExpressionFocusObservationBudget->deadlineUptimeNanoseconds, active);

    AXTargetDesk roomy;
    roomy.client->onMessage = [now = roomy.now](const ScriptedAccessibilityClient::SentMessage&) { *now += 4 * kAXTargetMs; };
    EXPECT_TRUE(roomy.prove(100));
    AXTargetDesk tight;
    tight.client->onMessage = [now = tight.now](const ScriptedAccessibilityClient::SentMessage&) { *now += 4 * kAXTargetMs; };
    EXPECT_FALSE(tight.prove(6));
}

} // namespace
