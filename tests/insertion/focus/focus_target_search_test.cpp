#include "insertion/focus/focus_target_search.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "tests/support/fakes/scripted_focus_workspace.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace venkal;

namespace {

constexpr uint64_t kSearchMs = 1'000'000;

AccessibilityElement searchElement(const QString& path)
{
    return AccessibilityElement { QStringLiteral(":1.20"), path };
}

// A scripted application tree, a clock the test moves and a search over both.
struct SearchDesk {
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    std::shared_ptr<std::atomic<uint64_t>> now = std::make_shared<std::atomic<uint64_t>>(5'000 * kSearchMs);
    AccessibilityReader reader { client, 0.25F, [now = now] { return now->load(); } };
    TextInjectorConfiguration configuration = TextInjectorConfiguration::standard();
    venkal::testing::ScriptedFocusWorkspace workspace;
    FocusTargetSearch search { reader, configuration, workspace };
    RunningApplication editor { 812, QStringLiteral("org.example.Editor"), QDateTime::fromMSecsSinceEpoch(1'700'000'000'000),
        QStringLiteral("Editor") };
    AccessibilityElement app = searchElement(QStringLiteral("/org/a11y/atspi/accessible/root"));
    AccessibilityElement window = searchElement(QStringLiteral("/window"));
    AccessibilityElement panel = searchElement(QStringLiteral("/panel"));

    SearchDesk()
    {
        workspace.setFrontmost(editor);
        client->setApplication(812, app);
        client->setValue(app, QStringLiteral("AXRole"), QStringLiteral("AXApplication"));
        client->setValue(app, QStringLiteral("AXFocusedWindow"), window);
        role(window, "AXWindow");
        client->setValue(window, QStringLiteral("AXTitle"), QStringLiteral("Draft"));
        frame(window, 100, 100, 900, 700);
        role(panel, "AXGroup");
        client->setChildren(app, { window });
        client->setChildren(window, { panel });
    }
    void role(const AccessibilityElement& e, const char* name)
    {
        client->setValue(e, QStringLiteral("AXRole"), QString::fromLatin1(name));
    }
    void frame(const AccessibilityElement& e, double x, double y, double w, double h)
    {
        client->setValue(e, QStringLiteral("AXPosition"), QPointF(x, y));
        client->setValue(e, QStringLiteral("AXSize"), QSizeF(w, h));
    }
    // An editable text input showing `value` with the caret at `caret`.
    AccessibilityElement field(const QString& path, const char* fieldRole, const QString& value, qint64 caret)
    {
        const AccessibilityElement e = searchElement(path);
        role(e, fieldRole);
        client->setValue(e, QStringLiteral("AXValue"), value);
        client->setValue(e, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { caret, 0 });
        client->setSettable(e, QStringLiteral("AXValue"), true);
        frame(e, 120, 180, 640, 100);
        return e;
    }
    void focus(const AccessibilityElement& e)
    {
        client->setValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), e);
        client->setValue(app, QStringLiteral("AXFocusedUIElement"), e);
    }
    void costPerMessage(uint64_t nanoseconds)
    {
        client->onMessage = [now = now, nanoseconds](const ScriptedAccessibilityClient::SentMessage&) { *now += nanoseconds; };
    }
};

} // namespace

TEST(FocusTextContext, AnchorsAroundTheCaretOrSelection)
{
    struct Case {
        const char* name;
        int valueLength;
        AccessibilityRange reported;
        std::optional<std::pair<int, int>> prefix; // (from, length) in the value
        std::optional<std::pair<int, int>> selected;
        std::optional<std::pair<int, int>> suffix;
        AccessibilityRange clamped;
    };
    const Case cases[] = {
        { "caret inside a short value", 11, { 5, 0 }, std::pair(0, 5), std::nullopt, std::pair(5, 6), { 5, 0 } },
        { "selection in a long value", 100, { 40, 10 }, std::pair(16, 24), std::pair(40, 10), std::pair(50, 24), { 40, 10 } },
        { "a range past the end", 50, { 200, 5 }, std::pair(26, 24), std::nullopt, std::nullopt, { 50, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchDesk desk;
        QString value;
        for (int i = 0; i < c.valueLength; ++i)
            value.append(QChar(u'a' + i % 26));
        const AccessibilityElement e = desk.field(QStringLiteral("/f"), "AXTextArea", value, 0);
        desk.client->setValue(e, QStringLiteral("AXSelectedTextRange"), c.reported);
        const TextContextSnapshot context = desk.search.textContextSnapshot(e);
        auto part = [&](const std::optional<std::pair<int, int>>& p) {
            return p ? std::optional<QString>(value.mid(p->first, p->second)) : std::nullopt;
        };
        EXPECT_EQ(context.prefixAnchor, part(c.prefix));
        EXPECT_EQ(context.selectedTextAnchor, part(c.selected));
        EXPECT_EQ(context.suffixAnchor, part(c.suffix));
        EXPECT_EQ(context.selectedRange, c.clamped);
        EXPECT_EQ(context.selectionSignalKind, TextSelectionSignalKind::singleRange);
    }
}

TEST(FocusTextContext, SignalKindsOfFieldsWithoutARange)
{
    SearchDesk desk;
    const AccessibilityElement marked = searchElement(QStringLiteral("/marked"));
    desk.role(marked, "AXTextArea");
    desk.client->setValue(marked, QStringLiteral("AXSelectedTextMarkerRange"),
        AccessibilityTextMarkerRange { QByteArray(), QByteArray("\x01\x02", 2) });
    const TextSelectionObservation markerOnly = desk.search.selectionObservation(marked);
    EXPECT_EQ(markerOnly.signalKind, TextSelectionSignalKind::textMarkerRange);
    EXPECT_EQ(markerOnly.textMarkerRangeSignature, QStringLiteral("empty:AQI="));

    const AccessibilityElement textOnly = searchElement(QStringLiteral("/text-only"));
    desk.role(textOnly, "AXTextArea");
    desk.client->setValue(textOnly, QStringLiteral("AXSelectedText"), QStringLiteral("picked"));
    const TextContextSnapshot context = desk.search.textContextSnapshot(textOnly);
    EXPECT_EQ(context.selectionSignalKind, TextSelectionSignalKind::selectedTextOnly);
    EXPECT_EQ(context.selectedTextAnchor, QStringLiteral("picked"));

    const AccessibilityElement twoRanges = searchElement(QStringLiteral("/two"));
    desk.role(twoRanges, "AXTextArea");
    desk.client->setValue(twoRanges, QStringLiteral("AXSelectedTextRanges"),
        AccessibilityValue::List { AccessibilityRange { 2, 1 }, AccessibilityRange { 6, 2 } });
    const TextSelectionObservation multiple = desk.search.selectionObservation(twoRanges);
    EXPECT_EQ(multiple.signalKind, TextSelectionSignalKind::multipleRanges);
    EXPECT_EQ(multiple.primaryRange, (AccessibilityRange { 2, 1 }));
}

TEST(FocusTextContext, PlaceholderAndShellValuesAreNotText)
{
    const QString zeroWidth = QString(QChar(0x200B));
    struct PlaceholderCase {
        QString value;
        AccessibilityRange selection;
        bool placeholderOnly;
    };
    const PlaceholderCase placeholders[] = {
        { QStringLiteral("Write  a message") + zeroWidth, { 0, 0 }, true },
        { QStringLiteral("Write  a message") + zeroWidth, { 0, 1 }, false },
        { QStringLiteral("Write a reply"), { 0, 0 }, false },
    };
    for (const PlaceholderCase& c : placeholders) {
        EXPECT_EQ(FocusTargetSearch::looksLikePlaceholderOnlyValue(
                      c.value, { std::nullopt, QStringLiteral("Write a message") }, c.selection),
            c.placeholderOnly)
            << c.value.toStdString();
    }
    struct ShellCase {
        QString value;
        AccessibilityRange selection;
        bool shell;
    };
    const ShellCase shells[] = {
        { QStringLiteral("abc\n"), { 3, 0 }, true },
        { QStringLiteral("abc\n"), { 4, 0 }, false },
        { QStringLiteral("abc\ndef"), { 0, 0 }, false },
        { QStringLiteral("plain"), { 0, 0 }, false },
        { QStringLiteral("x") + zeroWidth, { 0, 0 }, true },
    };
    for (const ShellCase& c : shells)
        EXPECT_EQ(FocusTargetSearch::looksLikeDecorativeShellValue(c.value, c.selection), c.shell) << c.value.toStdString();
}

TEST(FocusTextContext, AFailedParentReadVoidsTheLineageAndTheScope)
{
    SearchDesk desk;
    const AccessibilityElement e = desk.field(QStringLiteral("/f"), "AXTextField", QStringLiteral("x"), 0);
    desk.client->setValue(e, QStringLiteral("AXParent"), desk.panel);
    desk.client->setReply(desk.panel, QStringLiteral("AXParent"), AccessibilityReply::failed());
    const auto lineage = desk.reader.withAccessibilityReadBudget([&] {
        const auto found = desk.search.elementLineage(e, 3);
        EXPECT_TRUE(found.empty());
        EXPECT_FALSE(desk.reader.stringAttribute(QStringLiteral("AXRole"), e).has_value()) << "the scope is spent";
        return found;
    });
    EXPECT_FALSE(lineage.has_value());

    // An unsupported parent ends the lineage there instead.
    desk.client->setReply(desk.panel, QStringLiteral("AXParent"), AccessibilityReply::unsupported());
    EXPECT_EQ(desk.search.elementLineage(e, 3), (std::vector<AccessibilityElement> { e, desk.panel }));
}

TEST(FocusTextContext, AWebAreaCountsOnlyOneLevelUp)
{
    for (const int levels : { 1, 2 }) {
        SCOPED_TRACE(levels);
        SearchDesk desk;
        const AccessibilityElement web = searchElement(QStringLiteral("/web"));
        desk.role(web, "AXWebArea");
        desk.client->setSettable(web, QStringLiteral("AXValue"), true);
        AccessibilityElement parent = web;
        if (levels == 2) {
            const AccessibilityElement middle = searchElement(QStringLiteral("/middle"));
            desk.role(middle, "AXGroup");
            desk.client->setChildren(web, { middle });
            parent = middle;
        }
        const AccessibilityElement leaf = searchElement(QStringLiteral("/leaf"));
        desk.role(leaf, "AXStaticText");
        desk.client->setChildren(parent, { leaf });
        EXPECT_EQ(desk.search.editableInputRole(leaf).has_value(), levels == 1);
    }
}

TEST(FocusTargetCapture, CapturesTheFocusedFieldWithItsSnapshot)
{
    SearchDesk desk;
    const AccessibilityElement field = desk.field(QStringLiteral("/body"), "AXTextArea", QStringLiteral("hello world"), 5);
    desk.client->setValue(field, QStringLiteral("AXIdentifier"), QStringLiteral("body"));
    desk.client->setChildren(desk.panel, { searchElement(QStringLiteral("/label")), field });
    desk.role(searchElement(QStringLiteral("/label")), "AXStaticText");
    desk.focus(field);

    const FocusedExternalTargetResult result = desk.search.captureFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
    const auto* target = std::get_if<FocusedExternalTarget>(&result);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->editableElement, field);
    EXPECT_EQ(target->verificationElement, field);
    EXPECT_EQ(target->windowElement, desk.window);
    EXPECT_EQ(target->targetMode, ExternalTargetMode::editableCandidate);
    const ExternalFocusSnapshot& s = target->snapshot;
    EXPECT_EQ(s.appPID, 812);
    EXPECT_EQ(s.role, QStringLiteral("AXTextArea"));
    EXPECT_EQ(s.identifier, QStringLiteral("body"));
    EXPECT_EQ(s.childPath, (QList<int> { 0, 1 }));
    EXPECT_EQ(s.windowTitle, QStringLiteral("Draft"));
    EXPECT_EQ(s.surfaceCategory, TextInputSurfaceCategory::verifiedCaretTarget);
    EXPECT_EQ(s.routeHint, VoiceDeliveryRouteHint::axStrict);
    EXPECT_TRUE(s.editabilityConfirmed);
    EXPECT_EQ(s.prefixAnchor, QStringLiteral("hello"));
    EXPECT_EQ(s.suffixAnchor, QStringLiteral(" world"));
    EXPECT_FALSE(desk.reader.activeExpressionFocusObservationBudget) << "the scope is closed again";
    EXPECT_FALSE(desk.reader.activeAccessibilityReadBudget);
    EXPECT_EQ(desk.search.manualAccessibilityAttemptCount(), 0) << "a read-only capture asks nothing of the application";

    const auto direct = desk.search.captureDirectWriteTarget(*target);
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(direct->currentValue, QStringLiteral("hello world"));
    EXPECT_EQ(direct->selectedRange, (AccessibilityRange { 5, 0 }));
}

TEST(FocusTargetCapture, RefusalsAndFailures)
{
    struct Case {
        const char* name;
        std::function<void(SearchDesk&, const AccessibilityElement&)> script;
        ManualCopyReason reason;
    };
    const Case cases[] = {
        { "a password field", [](SearchDesk& d, const AccessibilityElement& f) {
             d.client->setValue(f, QStringLiteral("AXSubrole"), QStringLiteral("AXSecureTextField"));
         },
            ManualCopyReason::noFocusedEditableElement },
        { "no frontmost application", [](SearchDesk& d, const AccessibilityElement&) { d.workspace.setFrontmost(std::nullopt); },
            ManualCopyReason::noFocusedEditableElement },
        { "accessibility off", [](SearchDesk& d, const AccessibilityElement&) { d.workspace.trusted = false; },
            ManualCopyReason::noAccessibilityPermission },
        { "a stopped application", [](SearchDesk& d, const AccessibilityElement&) { d.costPerMessage(250 * kSearchMs); },
            ManualCopyReason::noFocusedEditableElement },
        { "a flood of messages", [](SearchDesk& d, const AccessibilityElement&) {
             d.reader.activeAccessibilityReadBudget = AccessibilityReadBudget { 6, false, 384 };
         },
            ManualCopyReason::noFocusedEditableElement },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchDesk desk;
        const AccessibilityElement field = desk.field(QStringLiteral("/f"), "AXTextField", QStringLiteral("abc"), 1);
        desk.frame(field, 120, 180, 600, 40);
        desk.client->setChildren(desk.panel, { field });
        desk.focus(field);
        c.script(desk, field);
        const uint64_t started = *desk.now;
        const FocusedExternalTargetResult result
            = desk.search.captureFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
        ASSERT_TRUE(std::holds_alternative<ManualCopyReason>(result));
        EXPECT_EQ(std::get<ManualCopyReason>(result), c.reason);
        // One message may still be under way at the deadline: it carries no more than the time left.
        EXPECT_LE(*desk.now - started, 750 * kSearchMs + 250 * kSearchMs);
        for (const auto& message : desk.client->sentMessages()) {
            if (message.timeout) {
                EXPECT_LE(message.timeout->count(), 250);
            }
        }
        if (c.reason == ManualCopyReason::noAccessibilityPermission) {
            EXPECT_EQ(desk.client->messageCount(), 0) << "nothing is read without permission";
        }
    }
}

TEST(FocusTargetCapture, AStoppedApplicationHoldsTheCaptureNoLongerThanItsScope)
{
    SearchDesk desk;
    const AccessibilityElement field = desk.field(QStringLiteral("/f"), "AXTextField", QStringLiteral("abc"), 1);
    desk.client->setChildren(desk.panel, { field });
    desk.focus(field);
    // Every message waits out its whole time-out, as with an application under SIGSTOP.
    desk.client->onMessage = [now = desk.now](const ScriptedAccessibilityClient::SentMessage& message) {
        *now += message.timeout ? uint64_t(message.timeout->count()) * kSearchMs : 10'000 * kSearchMs;
    };
    const uint64_t started = *desk.now;
    const auto result = desk.search.captureFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
    EXPECT_TRUE(std::holds_alternative<ManualCopyReason>(result));
    EXPECT_LE(*desk.now - started, 750 * kSearchMs);
    EXPECT_LE(desk.client->messageCount(), 4) << "no message is sent once the scope ran out";
}

TEST(FocusTargetCapture, AChildListThatChangesWhileReadVoidsTheRead)
{
    SearchDesk desk;
    desk.client->setChildren(desk.panel, { searchElement(QStringLiteral("/a")), searchElement(QStringLiteral("/b")) });
    int counts = 0;
    desk.client->onMessage = [&](const ScriptedAccessibilityClient::SentMessage& message) {
        if (message.kind == ScriptedAccessibilityClient::MessageKind::count && message.element == desk.panel && ++counts == 2)
            desk.client->setChildren(desk.panel, { searchElement(QStringLiteral("/a")) });
    };
    const auto read = desk.reader.withAccessibilityReadBudget(
        [&] { return desk.search.childPathWithinBudget(desk.panel, searchElement(QStringLiteral("/b"))); });
    EXPECT_FALSE(read.has_value());
}

TEST(FocusTargetCapture, RecoveryScoresAndTies)
{
    SearchDesk desk;
    // The focus sits on a container that is no input; two fields lie below it.
    const AccessibilityElement one = desk.field(QStringLiteral("/one"), "AXTextField", QStringLiteral("a"), 0);
    const AccessibilityElement two = desk.field(QStringLiteral("/two"), "AXTextField", QStringLiteral("a"), 0);
    desk.frame(two, 120, 300, 640, 100);
    const AccessibilityElement container = searchElement(QStringLiteral("/container"));
    desk.role(container, "AXSplitter");
    desk.client->setChildren(desk.panel, { container });
    desk.client->setChildren(container, { one, two });
    std::vector<RecoveredInsertionTargetCandidate> candidates;
    desk.reader.withAccessibilityReadBudget([&] {
        desk.search.collectRecoveredInsertionTargetCandidates(container, desk.editor, 0, 10, candidates);
        return true;
    });
    // The container resolves to its first field and is scored by its own role; the second
    // field, met one level down, by its text role.
    ASSERT_EQ(candidates.size(), 2U);
    EXPECT_EQ(candidates[0].element, one);
    EXPECT_EQ(candidates[0].score, 320 + 12 + 18);
    EXPECT_EQ(candidates[1].element, two);
    EXPECT_EQ(candidates[1].score, 410 + 12 + 18 - 4);
    const auto recovered = desk.reader.withAccessibilityReadBudget(
        [&] { return desk.search.recoveredWindowInsertionTarget(container, desk.editor, desk.app); });
    ASSERT_TRUE(recovered.has_value());
    EXPECT_EQ(recovered->element, two);
    EXPECT_EQ(recovered->focusedElement, container);

    std::vector<RecoveredInsertionTargetCandidate> tied { { one, one, ExternalTargetMode::editableCandidate, 400 },
        { two, two, ExternalTargetMode::editableCandidate, 400 } };
    const AccessibilityElement higher = qHash(one, 0) > qHash(two, 0) ? one : two;
    EXPECT_EQ(FocusTargetSearch::bestRecoveredCandidate(tied).element, higher);
    std::swap(tied[0], tied[1]);
    EXPECT_EQ(FocusTargetSearch::bestRecoveredCandidate(tied).element, higher) << "the order of the list does not matter";
}

TEST(FocusTargetCapture, NeighbourhoodWinnerMustClearlyBeatTheRunnerUp)
{
    for (const bool close : { true, false }) {
        SCOPED_TRACE(close ? "close scores" : "clear winner");
        SearchDesk desk;
        const AccessibilityElement focused = searchElement(QStringLiteral("/focused"));
        desk.role(focused, "AXSplitter");
        const AccessibilityElement near = desk.field(QStringLiteral("/near"), "AXTextField", QStringLiteral("a"), 0);
        const AccessibilityElement far = desk.field(QStringLiteral("/far"), "AXTextField", QStringLiteral("a"), 0);
        desk.client->setChildren(desk.panel, { focused });
        if (close) {
            // 5 and 10 from the focus: 5 points apart.
            const AccessibilityElement mid = searchElement(QStringLiteral("/mid"));
            desk.role(mid, "AXSplitter");
            desk.client->setChildren(focused, { near, mid });
            desk.client->setChildren(mid, { far });
        } else {
            // 5 below the focus, and 14 + 5 below its parent.
            desk.client->setChildren(focused, { near });
            desk.client->setChildren(desk.panel, { focused, far });
        }
        const auto best = desk.reader.withAccessibilityReadBudget(
            [&] { return desk.search.bestNeighborhoodEditableCandidateWithinBudget(focused); });
        EXPECT_EQ(best.has_value(), !close);
        if (best) {
            EXPECT_EQ(*best, near);
        }
    }
}

TEST(FocusTargetCapture, ChildPathClimbsAtMostSixtyThreeParents)
{
    for (const int steps : { 63, 64 }) {
        SCOPED_TRACE(steps);
        SearchDesk desk;
        AccessibilityElement node = desk.window;
        for (int i = 0; i < steps; ++i) {
            const AccessibilityElement child = searchElement(QStringLiteral("/n%1").arg(i));
            desk.role(child, "AXGroup");
            desk.client->setChildren(node, { child });
            node = child;
        }
        const auto path = desk.reader.withAccessibilityReadBudget([&] { return desk.search.childPathWithinBudget(desk.window, node); });
        EXPECT_EQ(path.has_value(), steps == 63);
        if (path) {
            EXPECT_EQ(path->size(), 63);
        }
    }
}

TEST(FocusSurfacePredicates, SoftInsertionByProfile)
{
    struct Case {
        const char* role;
        const char* subrole;
        const char* bundle;
        const char* name;
        bool usable;
    };
    const Case cases[] = {
        { "AXGroup", nullptr, "org.example.Editor", "Editor", true },
        { "AXPopUpButton", nullptr, "org.example.Editor", "Editor", false },
        { "AXTextField", "AXSecureTextField", "org.example.Editor", "Editor", false },
        { "AXGroup", nullptr, "com.tencent.xinWeChat", "WeChat", true },
        { "AXGroup", nullptr, "com.hnc.Discord", "Discord", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " in " + c.name);
        SearchDesk desk;
        const AccessibilityElement e = searchElement(QStringLiteral("/e"));
        desk.role(e, c.role);
        if (c.subrole)
            desk.client->setValue(e, QStringLiteral("AXSubrole"), QString::fromLatin1(c.subrole));
        EXPECT_EQ(desk.search.canUseFocusedElementForSoftInsertion(
                      e, QString::fromLatin1(c.bundle), QString::fromUtf8(c.name)),
            c.usable);
    }
}

TEST(FocusExpressionProbes, RouteHintNonStandardEditorsAndWebContent)
{
    SearchDesk desk;
    const AccessibilityElement bare = searchElement(QStringLiteral("/bare"));
    desk.role(bare, "AXTextField");
    EXPECT_EQ(desk.search.expressionRouteHint(bare, ExternalTargetMode::editableCandidate), VoiceDeliveryRouteHint::axProbePaste);
    desk.client->setValue(bare, QStringLiteral("AXValue"), QString());
    EXPECT_EQ(desk.search.expressionRouteHint(bare, ExternalTargetMode::editableCandidate), VoiceDeliveryRouteHint::axStrict);
    EXPECT_EQ(desk.search.expressionRouteHint(bare, ExternalTargetMode::focusedFallback), VoiceDeliveryRouteHint::windowPaste);

    const AccessibilityElement web = searchElement(QStringLiteral("/web"));
    desk.role(web, "AXWebArea");
    desk.client->setChildren(web, { bare });
    EXPECT_TRUE(desk.search.belongsToWebContent(bare));
    EXPECT_EQ(desk.search.expressionRouteHint(bare, ExternalTargetMode::editableCandidate), VoiceDeliveryRouteHint::axProbePaste);

    const AccessibilityElement custom = searchElement(QStringLiteral("/custom"));
    desk.role(custom, "AXStaticText");
    for (const double width : { 239.0, 300.0 }) {
        for (const bool settable : { false, true }) {
            desk.client->setSettable(custom, QStringLiteral("AXValue"), settable);
            const auto evidence = desk.search.nonStandardTextInputCandidateEvidence(custom, { QPointF(0, 0), QSizeF(width, 20) });
            EXPECT_EQ(evidence.accepted(), width >= 240 && settable) << width << " " << settable;
        }
    }
}

TEST(FocusExpressionProbes, OverlayScanIsConclusiveOnlyWhenItSawEverything)
{
    SearchDesk desk;
    auto named = [&](const AccessibilityElement& e) {
        desk.client->setValue(e, QStringLiteral("AXSubrole"), QStringLiteral("AXStandardWindow"));
    };
    named(desk.window);
    const AccessibilityElement hidden = searchElement(QStringLiteral("/hidden"));
    desk.role(hidden, "AXGroup");
    desk.client->setValue(hidden, QStringLiteral("AXHidden"), true);
    const AccessibilityElement dialog = searchElement(QStringLiteral("/dialog"));
    desk.role(dialog, "AXDialog");
    desk.client->setChildren(hidden, { dialog });
    desk.client->setChildren(desk.window, { desk.panel, hidden });
    EXPECT_EQ(desk.search.sublimeAnchorlessOverlayScan(desk.window, 8, 384), SublimeOverlayScanResult::clear)
        << "a hidden subtree is not visited";
    desk.client->setValue(hidden, QStringLiteral("AXHidden"), false);
    EXPECT_EQ(desk.search.sublimeAnchorlessOverlayScan(desk.window, 8, 384), SublimeOverlayScanResult::overlayDetected);
    EXPECT_EQ(desk.search.sublimeAnchorlessOverlayScan(desk.window, 8, 2), SublimeOverlayScanResult::inconclusive);
    EXPECT_EQ(desk.search.sublimeAnchorlessOverlayScan(desk.window, 0, 384), SublimeOverlayScanResult::inconclusive);
}

TEST(FocusPasteAndContextReads, OwnerOfTheFocusedElement)
{
    struct Case {
        const char* name;
        std::optional<qint64> process;
        SystemPasteFocusOwner owner;
    };
    const Case cases[] = {
        { "the frontmost process", 812, SystemPasteFocusOwner::frontmostProcess },
        { "this application", 4242, SystemPasteFocusOwner::venkal },
        { "another process", 900, SystemPasteFocusOwner::otherProcess },
        { "an unreadable process", std::nullopt, SystemPasteFocusOwner::unreadable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchDesk desk;
        const AccessibilityElement field = desk.field(QStringLiteral("/f"), "AXTextField", QStringLiteral("a"), 0);
        desk.focus(field);
        if (c.process)
            desk.client->setProcess(field.busName, *c.process);
        const SystemPasteFocusRead read = desk.search.systemPasteFocusRead(812);
        EXPECT_EQ(read.owner, c.owner);
        EXPECT_EQ(read.element, field) << "the element comes back whoever owns it";
    }
}

TEST(FocusPasteAndContextReads, SubroleKnownWithoutValueIsNotUnknown)
{
    SearchDesk desk;
    const AccessibilityElement e = desk.field(QStringLiteral("/f"), "AXTextField", QStringLiteral("a"), 0);
    EXPECT_EQ(desk.search.readSubrole(e), (SubroleRead { true, std::nullopt })) << "no subrole attribute";
    desk.client->setValue(e, QStringLiteral("AXSubrole"), QStringLiteral("AXSearchField"));
    EXPECT_EQ(desk.search.readSubrole(e), (SubroleRead { true, QStringLiteral("AXSearchField") }));
    desk.client->setValue(e, QStringLiteral("AXSubrole"), qint64(3));
    EXPECT_EQ(desk.search.readSubrole(e), (SubroleRead { false, std::nullopt })) << "not a text";
    desk.client->setValue(e, QStringLiteral("AXSubrole"), QStringLiteral("AXSearchField"));
    desk.reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { *desk.now };
    EXPECT_EQ(desk.search.readSubrole(e), (SubroleRead { false, std::nullopt })) << "past the deadline";
}

TEST(FocusPasteAndContextReads, TreePreparationIsRecordedOncePerTwoSecondsForPasteApplications)
{
    SearchDesk desk;
    RunningApplication notion { 77, QStringLiteral("notion.id"), std::nullopt, QStringLiteral("Notion") };
    desk.search.prepareAccessibilityForFrontmostAppIfNeeded(notion, desk.app);
    *desk.now += 1'900 * kSearchMs;
    desk.search.prepareAccessibilityForFrontmostAppIfNeeded(notion, desk.app);
    EXPECT_EQ(desk.search.manualAccessibilityAttemptCount(), 1);
    *desk.now += 200 * kSearchMs;
    desk.search.prepareAccessibilityForFrontmostAppIfNeeded(notion, desk.app);
    EXPECT_EQ(desk.search.manualAccessibilityAttemptCount(), 2);
    desk.search.prepareAccessibilityForFrontmostAppIfNeeded(desk.editor, desk.app);
    EXPECT_EQ(desk.search.manualAccessibilityAttemptCount(), 2) << "an ordinary application is left alone";
    EXPECT_EQ(desk.client->messageCount(), 0) << "the bus has no such request: nothing is sent";
}
