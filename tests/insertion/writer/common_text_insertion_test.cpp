#include "insertion/writer/common_text_insertion.h"

#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_target_search.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "platform/fake/scripted_desktop_session.h"
#include "tests/support/fakes/scripted_focus_workspace.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

using namespace venkal;

namespace {

AccessibilityElement snippetElement(const char* path)
{
    return AccessibilityElement { QStringLiteral(":1.31"), QString::fromLatin1(path) };
}

// An editor frontmost with one text area holding "Dear team," and the caret at its end; the
// read runs at once on the calling thread.
struct SnippetDesk {
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    std::shared_ptr<venkal::testing::ScriptedFocusWorkspace> workspace = std::make_shared<venkal::testing::ScriptedFocusWorkspace>();
    ScriptedDesktopSession session;
    RunningApplication editor { 812, QStringLiteral("org.example.Editor"), QDateTime::fromMSecsSinceEpoch(1'700'000'000'123),
        QStringLiteral("Editor") };
    AccessibilityElement app = snippetElement("/root");
    AccessibilityElement window = snippetElement("/window");
    AccessibilityElement field = snippetElement("/body");
    std::shared_ptr<CommonTextReader> reader;
    std::unique_ptr<CommonTextInserter> inserter;
    // What the writer was handed, and what it answers and does to the field.
    QStringList delivered;
    DeliveryOutcome outcome = DeliveryOutcome::writeUnverified();
    std::function<QString(const QString& before, const QString& snippet)> effect;

    SnippetDesk()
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
        client->setValue(app, QStringLiteral("AXFocusedUIElement"), field);
        CommonTextReader::Dependencies dependencies;
        dependencies.session = &session;
        dependencies.accessibilityTrusted = [] { return true; };
        dependencies.secureEventInput = [] { return false; };
        dependencies.run = [](double, std::function<std::optional<CommonTextObservation>()> operation) { return runNow(std::move(operation)); };
        dependencies.observe = makeCommonTextObserver(client, workspace, std::make_shared<RoleProtectionAssessor>());
        reader = std::make_shared<CommonTextReader>(std::move(dependencies));
        inserter = std::make_unique<CommonTextInserter>(reader);
    }

    // The writer as the palette hands it the snippet: the field changed as `effect` says.
    CommonTextInserter::Deliver deliver()
    {
        return [this](QString snippet) -> QCoro::Task<DeliveryReceipt> {
            delivered << snippet;
            if (effect) {
                const AccessibilityReply value = client->copyAttributeValue(field, QStringLiteral("AXValue"), std::nullopt);
                client->setValue(field, QStringLiteral("AXValue"), effect(*value.value.get<QString>(), snippet));
            }
            DeliveryReceipt receipt;
            receipt.outcome = outcome;
            co_return receipt;
        };
    }
    CommonTextInsertionAttempt insert(const QString& text, std::optional<CommonTextSourceBinding> bound)
    {
        return venkal::testing::resultOf(inserter->insertCommonText(text, std::move(bound), deliver()));
    }

    static QCoro::Task<std::optional<std::optional<CommonTextObservation>>> runNow(std::function<std::optional<CommonTextObservation>()> operation)
    {
        co_return std::optional<std::optional<CommonTextObservation>>(operation());
    }

    std::optional<CommonTextSourceBinding> binding()
    {
        const auto admission = venkal::testing::resultOf(reader->captureCommonTextReadAdmission());
        const auto observation = venkal::testing::resultOf(reader->readCommonTextObservation(admission));
        return observation ? std::optional(observation->binding) : std::nullopt;
    }
};

using Kind = CommonTextInsertionAttempt::Kind;

// A paste or typing at the caret (the end of "Dear team,").
QString atTheCaret(const QString& before, const QString& snippet)
{
    return before + snippet;
}

// Nothing goes to the writer unless the field the palette was bound to is the focused one.
TEST(CommonTextInsertion, TheSnippetGoesToTheWriterOnlyWhileThePickedFieldIsFocused)
{
    struct Case {
        const char* name;
        QString text;
        std::function<void(SnippetDesk&, std::optional<CommonTextSourceBinding>&)> change;
        Kind kind;
        ManualCopyReason reason;
    };
    const std::vector<Case> cases {
        { "spaces only", QStringLiteral("  \n"), [](SnippetDesk&, std::optional<CommonTextSourceBinding>&) {}, Kind::emptyText,
            ManualCopyReason::noFocusedEditableElement },
        { "picked for another field", QStringLiteral("x"),
            [](SnippetDesk&, std::optional<CommonTextSourceBinding>& b) { b->surfaceToken.rawValue += QLatin1Char('x'); },
            Kind::fallback, ManualCopyReason::inputTargetChanged },
        { "another application frontmost now", QStringLiteral("x"),
            [](SnippetDesk& d, std::optional<CommonTextSourceBinding>&) {
                const RunningApplication other { 900, QStringLiteral("org.example.Other"), {}, QStringLiteral("Other") };
                d.workspace->setFrontmost(other);
                d.session.setFrontmostApplication(other);
            },
            Kind::fallback, ManualCopyReason::noFocusedEditableElement },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnippetDesk desk;
        std::optional<CommonTextSourceBinding> b = desk.binding();
        ASSERT_TRUE(b);
        c.change(desk, b);
        const CommonTextInsertionAttempt attempt = desk.insert(c.text, b);
        EXPECT_EQ(attempt.kind, c.kind);
        EXPECT_EQ(attempt.reason, c.reason);
        EXPECT_TRUE(desk.delivered.isEmpty());
        EXPECT_TRUE(desk.client->writes().empty()) << "the inserter itself never writes";
    }

    SnippetDesk desk;
    desk.outcome = DeliveryOutcome::insertedStrong();
    EXPECT_EQ(desk.insert(QStringLiteral("  Best, Ana \n"), desk.binding()).kind, Kind::inserted);
    EXPECT_EQ(desk.delivered, QStringList { QStringLiteral("Best, Ana") }) << "the trimmed snippet, once";
    EXPECT_TRUE(desk.client->writes().empty()) << "the field is the writer's, never set whole";
}

// The writer's own confirmation stands; a write it could not confirm counts only once the
// field reads back its text with the snippet in place of the selection. A field may cut what
// it is given (a line edit keeps 32,767 characters) and still take the paste.
TEST(CommonTextInsertion, AnUnconfirmedWriteCountsOnlyWhenTheFieldReadsBackTheSnippetInPlace)
{
    const QString longSnippet(40'000, QLatin1Char('x'));
    struct Case {
        const char* name;
        QString snippet;
        DeliveryOutcome outcome;
        std::function<QString(const QString&, const QString&)> effect;
        AccessibilityRange selection;
        bool bound;
        Kind kind;
    };
    const std::vector<Case> cases {
        { "confirmed by the writer", QStringLiteral("Best, Ana"), DeliveryOutcome::insertedSoft(QStringLiteral("witness")), {},
            { 10, 0 }, true, Kind::inserted },
        { "read back at the caret", QStringLiteral("Best, Ana"), DeliveryOutcome::writeUnverified(), atTheCaret, { 10, 0 }, true,
            Kind::inserted },
        { "read back over the selection", QStringLiteral("all"), DeliveryOutcome::writeUnverified(),
            [](const QString&, const QString&) { return QStringLiteral("Dear all,"); }, { 5, 4 }, true, Kind::inserted },
        { "appended instead of over the selection", QStringLiteral("all"), DeliveryOutcome::writeUnverified(), atTheCaret,
            { 5, 4 }, true, Kind::unconfirmed },
        { "cut to the field's limit", longSnippet, DeliveryOutcome::writeUnverified(),
            [](const QString& before, const QString& snippet) { return (before + snippet).left(32'767); }, { 10, 0 }, true,
            Kind::partial },
        // As long as the snippet in place, but not the snippet: a field that took other
        // characters (a keymap that typed the wrong ones) has not got the snippet.
        { "as long, other characters", QStringLiteral("Best, Ana"), DeliveryOutcome::writeUnverified(),
            [](const QString& before, const QString& snippet) { return before + snippet.toUpper(); }, { 10, 0 }, true,
            Kind::unconfirmed },
        { "as long over the selection, other characters", QStringLiteral("all"), DeliveryOutcome::writeUnverified(),
            [](const QString&, const QString&) { return QStringLiteral("Dear ALL,"); }, { 5, 4 }, true, Kind::unconfirmed },
        { "the field as it was", QStringLiteral("Best, Ana"), DeliveryOutcome::writeUnverified(), {}, { 10, 0 }, true,
            Kind::unconfirmed },
        { "the writer cannot tell", QStringLiteral("Best, Ana"), DeliveryOutcome::outcomeUnknown(), atTheCaret, { 10, 0 }, true,
            Kind::unconfirmed },
        { "the writer wrote nothing", QStringLiteral("Best, Ana"),
            DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::targetChangedBeforeCommit), {}, { 10, 0 }, true,
            Kind::fallback },
        { "a newer choice took over", QStringLiteral("Best, Ana"), DeliveryOutcome::canceledIgnored(), {}, { 10, 0 }, true,
            Kind::canceled },
        { "no field to read back", QStringLiteral("Best, Ana"), DeliveryOutcome::writeUnverified(), atTheCaret, { 10, 0 }, false,
            Kind::sentUnverified },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnippetDesk desk;
        desk.client->setValue(desk.field, QStringLiteral("AXSelectedTextRange"), c.selection);
        desk.outcome = c.outcome;
        desk.effect = c.effect;
        const std::optional<CommonTextSourceBinding> b = c.bound ? desk.binding() : std::nullopt;
        ASSERT_EQ(b.has_value(), c.bound);
        const CommonTextInsertionAttempt attempt = desk.insert(c.snippet, b);
        EXPECT_EQ(attempt.kind, c.kind);
        EXPECT_EQ(attempt.partial.has_value(), c.kind == Kind::partial);
        EXPECT_EQ(desk.delivered.size(), 1);
    }
}

// What the field kept of a cut snippet, and what the writer said of a typing it stopped, are
// told as they are: how much of how much.
TEST(CommonTextInsertion, APartialWriteSaysHowMuchWentIn)
{
    SnippetDesk cut;
    cut.effect = [](const QString& before, const QString& snippet) { return (before + snippet).left(32'767); };
    const CommonTextInsertionAttempt kept = cut.insert(QString(107'999, QLatin1Char('x')), cut.binding());
    EXPECT_EQ(kept.kind, Kind::partial);
    EXPECT_EQ(kept.partial, (DeliveryPartialWrite { DeliveryPartialWrite::Cause::fieldKept, 32'757, 107'999 }));

    // Before the snippet, a caret inside the text: the rest of the field stays after it.
    SnippetDesk inside;
    inside.client->setValue(inside.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 4, 0 });
    inside.effect = [](const QString& before, const QString& snippet) { return before.left(4) + snippet.left(3) + before.mid(4); };
    const CommonTextInsertionAttempt middle = inside.insert(QStringLiteral("Best, Ana"), inside.binding());
    EXPECT_EQ(middle.partial, (DeliveryPartialWrite { DeliveryPartialWrite::Cause::fieldKept, 3, 9 }));

    SnippetDesk typed;
    const DeliveryPartialWrite stopped { DeliveryPartialWrite::Cause::focusLeft, 21'880, 107'999 };
    typed.outcome = DeliveryOutcome::writeUnverified();
    const CommonTextInsertionAttempt told = venkal::testing::resultOf(typed.inserter->insertCommonText(
        QStringLiteral("ls"), std::nullopt, [stopped](QString) -> QCoro::Task<DeliveryReceipt> {
            DeliveryReceipt receipt;
            receipt.outcome = DeliveryOutcome::writeUnverified();
            receipt.partialWrite = stopped;
            co_return receipt;
        }));
    EXPECT_EQ(told.kind, Kind::partial);
    EXPECT_EQ(told.partial, stopped);
    EXPECT_FALSE(told.offeredForTerminal());
    // The rest of a typing into a terminal is pasted there by hand.
    DeliveryPartialWrite intoTerminal = stopped;
    intoTerminal.intoTerminal = true;
    CommonTextInsertionAttempt rest = told;
    rest.partial = intoTerminal;
    EXPECT_TRUE(rest.offeredForTerminal());

    // A terminal that only typing reaches, and a snippet of two lines: not written, and why.
    const CommonTextInsertionAttempt refused = venkal::testing::resultOf(typed.inserter->insertCommonText(
        QStringLiteral("ls\nrm x"), std::nullopt, [](QString) -> QCoro::Task<DeliveryReceipt> {
            DeliveryReceipt receipt;
            receipt.outcome = DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::terminalLineBreak);
            co_return receipt;
        }));
    EXPECT_EQ(refused.kind, Kind::fallback);
    EXPECT_EQ(refused.reason, ManualCopyReason::terminalLineBreak);
    EXPECT_TRUE(refused.offeredForTerminal());

    // Control characters never reach the writer.
    SnippetDesk control;
    control.outcome = DeliveryOutcome::insertedStrong();
    control.insert(QStringLiteral("a\x03" "b\x1B" "c"), control.binding());
    EXPECT_EQ(control.delivered, QStringList { QStringLiteral("abc") });
}

} // namespace
