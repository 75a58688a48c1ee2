#include "insertion/writer/common_text_insertion.h"

#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_target_search.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "platform/fake/scripted_desktop_session.h"
#include "tests/support/scripted_focus_workspace.h"
#include "tests/support/test_wait.h"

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
    std::unique_ptr<CommonTextReader> reader;
    AccessibilityReader mainReader { client, 0.25F };
    TextInjectorConfiguration configuration = TextInjectorConfiguration::standard();
    std::unique_ptr<FocusTargetSearch> search;
    std::unique_ptr<CommonTextInserter> inserter;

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
        reader = std::make_unique<CommonTextReader>(std::move(dependencies));
        search = std::make_unique<FocusTargetSearch>(mainReader, configuration, *workspace);
        inserter = std::make_unique<CommonTextInserter>(*reader, *search);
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

TEST(CommonTextInsertion, WritesTheSnippetIntoThePickedFieldOnly)
{
    SnippetDesk desk;
    const auto binding = desk.binding();
    ASSERT_TRUE(binding);
    const auto inserted = venkal::testing::resultOf(desk.inserter->insertCommonText(QStringLiteral("  Best, Ana \n"), binding));
    EXPECT_EQ(inserted.kind, CommonTextInsertionAttempt::Kind::inserted);
    EXPECT_EQ(desk.client->writes().back().second, AccessibilityValue(QStringLiteral("Dear team,Best, Ana")));

    struct Case {
        const char* name;
        QString text;
        std::function<void(SnippetDesk&, std::optional<CommonTextSourceBinding>&)> change;
        CommonTextInsertionAttempt::Kind kind;
        ManualCopyReason reason;
    };
    const std::vector<Case> cases {
        { "spaces only", QStringLiteral("  \n"), [](SnippetDesk&, std::optional<CommonTextSourceBinding>&) {},
            CommonTextInsertionAttempt::Kind::emptyText, ManualCopyReason::noFocusedEditableElement },
        { "no binding", QStringLiteral("x"), [](SnippetDesk&, std::optional<CommonTextSourceBinding>& b) { b.reset(); },
            CommonTextInsertionAttempt::Kind::fallback, ManualCopyReason::noFocusedEditableElement },
        { "picked for another field", QStringLiteral("x"),
            [](SnippetDesk&, std::optional<CommonTextSourceBinding>& b) { b->surfaceToken.rawValue += QLatin1Char('x'); },
            CommonTextInsertionAttempt::Kind::fallback, ManualCopyReason::inputTargetChanged },
        { "field no longer takes a value write", QStringLiteral("x"),
            [](SnippetDesk& d, std::optional<CommonTextSourceBinding>&) { d.client->setSettable(d.field, QStringLiteral("AXValue"), false); },
            CommonTextInsertionAttempt::Kind::fallback, ManualCopyReason::noFocusedEditableElement },
        { "another application frontmost now", QStringLiteral("x"),
            [](SnippetDesk& d, std::optional<CommonTextSourceBinding>&) {
                const RunningApplication other { 900, QStringLiteral("org.example.Other"), {}, QStringLiteral("Other") };
                d.workspace->setFrontmost(other);
                d.session.setFrontmostApplication(other);
            },
            CommonTextInsertionAttempt::Kind::fallback, ManualCopyReason::noFocusedEditableElement },
    };
    for (const Case& c : cases) {
        SnippetDesk each;
        std::optional<CommonTextSourceBinding> b = each.binding();
        c.change(each, b);
        const size_t writesBefore = each.client->writes().size();
        const auto attempt = venkal::testing::resultOf(each.inserter->insertCommonText(c.text, b));
        EXPECT_EQ(attempt.kind, c.kind) << c.name;
        if (c.kind == CommonTextInsertionAttempt::Kind::fallback) {
            EXPECT_EQ(attempt.reason, c.reason) << c.name;
        }
        EXPECT_EQ(each.client->writes().size(), writesBefore) << c.name;
    }
}

// A field may cut a value to its own limit (a line edit keeps 32,767 characters) and still
// answer the write as done: only a field that reads back the whole value was written.
TEST(CommonTextInsertion, OnlyAFieldThatReadsBackTheWholeSnippetCountsAsInserted)
{
    const QString snippet(40'000, QLatin1Char('x'));
    const struct {
        const char* name;
        std::function<QString(const QString&)> kept;
        CommonTextInsertionAttempt::Kind kind;
    } cases[] = {
        { "kept whole", [](const QString& written) { return written; }, CommonTextInsertionAttempt::Kind::inserted },
        { "cut to the field's limit", [](const QString& written) { return written.left(32'767); },
            CommonTextInsertionAttempt::Kind::unconfirmed },
        { "left as it was", [](const QString&) { return QStringLiteral("Dear team,"); },
            CommonTextInsertionAttempt::Kind::unconfirmed },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SnippetDesk desk;
        const auto binding = desk.binding();
        ASSERT_TRUE(binding);
        desk.client->onWrite = [&](const ScriptedAccessibilityClient::SentMessage& message,
                                   const AccessibilityValue& value) -> std::optional<AccessibilityStatus> {
            const QString* written = value.get<QString>();
            if (message.attribute != QLatin1String("AXValue") || !written)
                return std::nullopt;
            desk.client->setValue(desk.field, QStringLiteral("AXValue"), c.kept(*written));
            return AccessibilityStatus::success;
        };
        const auto attempt = venkal::testing::resultOf(desk.inserter->insertCommonText(snippet, binding));
        EXPECT_EQ(attempt.kind, c.kind);
        if (c.kind == CommonTextInsertionAttempt::Kind::unconfirmed)
            EXPECT_EQ(attempt.reason, ManualCopyReason::insertionNotConfirmed);
        EXPECT_EQ(desk.client->writes().size(), 1U) << "one write, never a second try";
    }
}

} // namespace
