#include "insertion/focus/external_focus_snapshot.h"
#include "platform/system/process/info_dictionary.h"

#include <gtest/gtest.h>

#include <functional>

using namespace venkal;

namespace {

// A text area of a window, as a capture would record it right after the user typed.
ExternalFocusSnapshot snapshotTextArea()
{
    ExternalFocusSnapshot s;
    s.appPID = 812;
    s.appBundleIdentifier = QStringLiteral("org.example.Notes");
    s.appName = QStringLiteral("Notes");
    s.windowTitle = QStringLiteral("Draft");
    s.windowPosition = QPointF(100, 100);
    s.windowSize = QSizeF(900, 700);
    s.role = QStringLiteral("AXTextArea");
    s.identifier = QStringLiteral("body");
    s.childPath = QList<int> { 0, 2, 1 };
    s.position = QPointF(120, 180);
    s.size = QSizeF(640, 100);
    s.title = QStringLiteral("Body");
    s.selectedRange = AccessibilityRange { 5, 0 };
    s.selectedRanges = std::vector<AccessibilityRange> { { 5, 0 } };
    s.selectionSignalKind = TextSelectionSignalKind::singleRange;
    s.surfaceCategory = TextInputSurfaceCategory::verifiedCaretTarget;
    s.routeHint = VoiceDeliveryRouteHint::axStrict;
    s.prefixAnchor = QStringLiteral("hello");
    return s;
}

using SnapshotEdit = std::function<void(ExternalFocusSnapshot&)>;

ExternalFocusSnapshot snapshotEdited(const SnapshotEdit& edit)
{
    ExternalFocusSnapshot s = snapshotTextArea();
    edit(s);
    return s;
}

} // namespace

TEST(ExternalFocusSnapshotMatching, PairsOfObservationsOfOneOrAnotherField)
{
    struct Case {
        const char* name;
        SnapshotEdit earlier;
        SnapshotEdit later;
        InsertionTargetRelationship relationship;
        bool lease;        // without expected content change
        bool leaseChanged; // with expected content change
    };
    const SnapshotEdit same = [](ExternalFocusSnapshot&) { };
    const Case cases[] = {
        { "the same field after typing", same,
            [](ExternalFocusSnapshot& s) {
                s.prefixAnchor = QStringLiteral("hello world");
                s.selectedRange = AccessibilityRange { 11, 0 };
                s.selectedRanges = std::vector<AccessibilityRange> { { 11, 0 } };
            },
            // The anchors moved, so identifier and path no longer prove it; its frame and labels do.
            InsertionTargetRelationship::sameField, true, true },
        { "the same field read twice", same, same, InsertionTargetRelationship::sameField, true, true },
        { "another field of the same window", same,
            [](ExternalFocusSnapshot& s) {
                s.identifier = QStringLiteral("subject");
                s.childPath = QList<int> { 0, 1 };
                s.role = QStringLiteral("AXTextField");
                s.position = QPointF(120, 140);
                s.size = QSizeF(640, 24);
                s.prefixAnchor.reset();
            },
            InsertionTargetRelationship::unrelated, false, false },
        { "a relaunched application (same bundle, new pid) keeps matching by bundle", same,
            [](ExternalFocusSnapshot& s) { s.appPID = 999; }, InsertionTargetRelationship::sameField, true, true },
        { "another application", same,
            [](ExternalFocusSnapshot& s) { s.appBundleIdentifier = QStringLiteral("org.example.Mail"); },
            InsertionTargetRelationship::unrelated, false, false },
        { "no bundle identifiers: pids decide", [](ExternalFocusSnapshot& s) { s.appBundleIdentifier.reset(); },
            [](ExternalFocusSnapshot& s) {
                s.appBundleIdentifier.reset();
                s.appPID = 813;
            },
            InsertionTargetRelationship::unrelated, false, false },
        { "a resized dynamic input: grew 200 up, bottom edge fixed",
            [](ExternalFocusSnapshot& s) {
                s.identifier.reset();
                s.childPath.reset();
            },
            [](ExternalFocusSnapshot& s) {
                s.identifier.reset();
                s.childPath.reset();
                s.position = QPointF(120, -20);
                s.size = QSizeF(640, 300);
            },
            InsertionTargetRelationship::sameField, true, true },
        { "a dynamic input that grew by 221 is another field",
            [](ExternalFocusSnapshot& s) {
                s.identifier.reset();
                s.childPath.reset();
            },
            [](ExternalFocusSnapshot& s) {
                s.identifier.reset();
                s.childPath.reset();
                s.position = QPointF(120, -41);
                s.size = QSizeF(640, 321);
            },
            InsertionTargetRelationship::unrelated, false, false },
        { "equal identifiers, different child paths", same,
            // After a write only the place is compared: the unchanged frame still matches.
            [](ExternalFocusSnapshot& s) { s.childPath = QList<int> { 0, 3 }; }, InsertionTargetRelationship::unrelated,
            false, true },
        { "a password field is never a target", same,
            [](ExternalFocusSnapshot& s) { s.subrole = QStringLiteral("AXSecureTextField"); },
            InsertionTargetRelationship::unrelated, false, false },
        { "window moved within tolerance, title changed", same,
            [](ExternalFocusSnapshot& s) {
                s.windowTitle = QStringLiteral("Draft (edited)");
                s.windowPosition = QPointF(132, 68);
                s.windowSize = QSizeF(948, 652);
            },
            InsertionTargetRelationship::sameField, true, true },
        { "window moved beyond 32", same, [](ExternalFocusSnapshot& s) { s.windowPosition = QPointF(133, 100); },
            InsertionTargetRelationship::unrelated, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExternalFocusSnapshot earlier = snapshotEdited(c.earlier);
        const ExternalFocusSnapshot later = snapshotEdited(c.later);
        EXPECT_EQ(earlier.targetRelationship(later), c.relationship);
        EXPECT_EQ(earlier.matchesWritebackLease(later, false), c.lease);
        EXPECT_EQ(earlier.matchesWritebackLease(later, true), c.leaseChanged);
    }
}

TEST(ExternalFocusSnapshotMatching, SameWindowComparesTitlesOnlyWhenGeometryIsIncomplete)
{
    ExternalFocusSnapshot s = snapshotTextArea();
    ExternalFocusSnapshot t = snapshotTextArea();
    t.windowTitle = QStringLiteral("Other");
    EXPECT_TRUE(s.sameWindow(t)) << "complete geometry within tolerance";
    t.windowSize.reset();
    EXPECT_FALSE(s.sameWindow(t)) << "one size missing: the titles decide";
    t.routeHint = VoiceDeliveryRouteHint::windowPaste;
    EXPECT_TRUE(s.sameWindow(t)) << "a window-level route skips the title";
    t.routeHint = VoiceDeliveryRouteHint::axStrict;
    t.role = QStringLiteral("AXWindow");
    EXPECT_TRUE(s.sameWindow(t)) << "a window role skips the title";
    t = snapshotTextArea();
    t.windowSize = QSizeF(949, 700);
    EXPECT_FALSE(s.sameWindow(t)) << "width beyond 48";
}

TEST(ExternalFocusSnapshotMatching, LegalUpgradeFromAContainerToTheFieldInsideIt)
{
    ExternalFocusSnapshot group = snapshotTextArea();
    group.role = QStringLiteral("AXGroup");
    group.identifier.reset();
    group.childPath = QList<int> { 0, 2 };
    group.position = QPointF(100, 150);
    group.size = QSizeF(700, 300);
    group.prefixAnchor.reset();
    ExternalFocusSnapshot field = snapshotTextArea();
    field.role = QStringLiteral("AXTextField");
    field.identifier.reset();
    field.position = QPointF(820, 170); // 20 points right of the group, inside the 32-point margin
    field.size = QSizeF(200, 24);
    EXPECT_EQ(group.targetRelationship(field), InsertionTargetRelationship::legalUpgrade);

    ExternalFocusSnapshot noCaret = field;
    noCaret.selectedRange.reset();
    noCaret.selectedRanges.reset();
    EXPECT_EQ(group.targetRelationship(noCaret), InsertionTargetRelationship::unrelated);

    ExternalFocusSnapshot elsewhere = field;
    elsewhere.childPath = QList<int> { 0, 3, 1 };
    EXPECT_EQ(group.targetRelationship(elsewhere), InsertionTargetRelationship::unrelated);

    ExternalFocusSnapshot far = field;
    far.position = QPointF(900, 170);
    EXPECT_EQ(group.targetRelationship(far), InsertionTargetRelationship::unrelated);
}

TEST(ExternalFocusSnapshotMatching, SelectionAndMarkerLeases)
{
    ExternalFocusSnapshot source = snapshotTextArea();
    source.selectedRange = AccessibilityRange { 5, 3 };
    source.selectedRanges = std::vector<AccessibilityRange> { { 5, 3 } };
    source.selectedTextAnchor = QStringLiteral("abc");

    ExternalFocusSnapshot current = source;
    EXPECT_TRUE(source.matchesSelectionReplacementTarget(current, { 5, 3 }));
    current.selectedRange = AccessibilityRange { 5, 4 };
    EXPECT_FALSE(source.matchesSelectionReplacementTarget(current, { 5, 3 })) << "same location, other length";
    current = source;
    current.selectedRanges = std::vector<AccessibilityRange> { { 5, 3 }, { 9, 1 } };
    EXPECT_FALSE(source.matchesSelectionReplacementTarget(current, { 5, 3 })) << "the range lists differ";
    current = source;
    current.selectedTextAnchor = QStringLiteral("abd");
    EXPECT_FALSE(source.matchesSelectionReplacementTarget(current, { 5, 3 })) << "the selected text changed";

    ExternalFocusSnapshot marked = snapshotTextArea();
    marked.selectedRange.reset();
    marked.selectedRanges.reset();
    marked.textMarkerRangeSignature = QStringLiteral("AAE=:AAI=");
    marked.selectedTextAnchor = QStringLiteral("abc");
    EXPECT_TRUE(marked.matchesMarkerSelectionReplacementTarget(marked, QStringLiteral("AAE=:AAI=")));
    EXPECT_FALSE(marked.matchesMarkerSelectionReplacementTarget(marked, QStringLiteral("AAE=:AAM=")));
    ExternalFocusSnapshot emptied = marked;
    emptied.selectedTextAnchor = QString();
    EXPECT_FALSE(marked.matchesMarkerSelectionReplacementTarget(emptied, QStringLiteral("AAE=:AAI=")));
}

TEST(ExternalFocusSnapshotMatching, OwnApplicationAndSensitiveFieldsCarryAStrongNegativeSignal)
{
    InfoDictionary::setMainForTesting(QVariantMap { { QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.olvo.venkal.agent") } });
    ExternalFocusSnapshot own = snapshotTextArea();
    own.appBundleIdentifier = QStringLiteral("com.olvo.venkal.agent");
    EXPECT_TRUE(own.hasStrongNegativeSignalForInsertion());
    EXPECT_FALSE(own.matchesWritebackLease(own, false));
    EXPECT_FALSE(own.matchesWritebackLease(own, true));
    EXPECT_EQ(own.targetRelationship(own), InsertionTargetRelationship::unrelated);

    struct Case {
        std::optional<QString> role;
        std::optional<QString> subrole;
        bool sensitive;
    };
    const Case cases[] = {
        { QStringLiteral("AXTextField"), QStringLiteral("AXSecureTextField"), true },
        { QStringLiteral("AXPasswordInput"), std::nullopt, true },
        { std::nullopt, QStringLiteral("PASSWORD"), true },
        { QStringLiteral("AXTextField"), std::nullopt, false },
    };
    for (const Case& c : cases) {
        ExternalFocusSnapshot s = snapshotTextArea();
        s.role = c.role;
        s.subrole = c.subrole;
        EXPECT_EQ(s.isSensitiveInput(), c.sensitive) << c.role.value_or("-").toStdString();
        EXPECT_EQ(s.hasStrongNegativeSignalForInsertion(), c.sensitive);
    }
}

TEST(ExternalFocusSnapshotMatching, StringConflictsIgnoreSurroundingBlankAndAbsence)
{
    struct Case {
        std::optional<QString> a;
        std::optional<QString> b;
        bool conflicts;
    };
    const Case cases[] = {
        { QStringLiteral(" Title\n"), QStringLiteral("Title"), false },
        { QStringLiteral("Title"), QStringLiteral("Other"), true },
        { QStringLiteral("  "), QStringLiteral("Other"), false },
        { std::nullopt, QStringLiteral("Other"), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExternalFocusSnapshot::stringAttributeConflicts(c.a, c.b), c.conflicts);
}

TEST(ExternalFocusSnapshotMatching, RawTextsOfTheStoredEnumerations)
{
    EXPECT_EQ(rawText(TextInputSurfaceCategory::verifiedCaretTarget), QStringLiteral("verified_caret_target"));
    EXPECT_EQ(rawText(TextInputSurfaceCategory::staleOrShellControl), QStringLiteral("stale_or_shell_control"));
    EXPECT_EQ(rawText(VoiceDeliveryRouteHint::axProbePaste), QStringLiteral("ax_probe_paste"));
    EXPECT_EQ(rawText(VoiceDeliveryRouteHint::windowTyping), QStringLiteral("window_typing"));
    EXPECT_EQ(rawText(TextSelectionSignalKind::selectedTextOnly), QStringLiteral("selectedTextOnly"));
}
