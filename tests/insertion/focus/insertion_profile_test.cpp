#include "insertion/focus/text_injector_configuration.h"
#include "insertion/focus/write_policies.h"
#include "insertion/injector/correction_target_segment_range_policy.h"

#include <gtest/gtest.h>

using namespace venkal;

namespace {

std::optional<QString> profileText(const char* text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

TEST(InsertionProfile, ProfilesByBundleIdentifierThenByName)
{
    const TextInjectorConfiguration config = TextInjectorConfiguration::standard();
    struct Case {
        const char* bundle;
        const char* name;
        AppInsertionProfile profile;
        bool windowPaste;
    };
    const Case cases[] = {
        { "com.tencent.xinWeChat", "WeChat", AppInsertionProfile::windowPastePreferred, true },
        { nullptr, "微信", AppInsertionProfile::windowPastePreferred, true },
        { "org.example.chat", "WeChat Helper", AppInsertionProfile::standard, false },
        { "com.sublimetext.4", "Sublime Text", AppInsertionProfile::windowPastePreferred, true },
        { "com.sublimetext.5", "Editor", AppInsertionProfile::windowPastePreferred, true },
        { "sublime_text", "Sublime_text", AppInsertionProfile::windowPastePreferred, true },
        { "notion.id", "Notion", AppInsertionProfile::axPastePreferred, false },
        { "org.example.tool", "My CODEX tool", AppInsertionProfile::axPastePreferred, false },
        { "com.apple.finder", "Sublime Finder", AppInsertionProfile::windowPastePreferred, false },
        { "com.apple.dock", "Dock", AppInsertionProfile::standard, false },
        { "com.openai.codex", "Codex", AppInsertionProfile::axPastePreferred, true },
        { "org.gnome.TextEditor", "Text Editor", AppInsertionProfile::standard, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle ? c.bundle : c.name);
        EXPECT_EQ(config.insertionProfile(profileText(c.bundle), profileText(c.name)), c.profile);
        EXPECT_EQ(config.supportsWindowPasteProfile(profileText(c.bundle), profileText(c.name)), c.windowPaste);
        EXPECT_EQ(config.supportsWindowFallbackProfile(profileText(c.bundle), profileText(c.name)), c.windowPaste);
    }
}

TEST(InsertionProfile, RouteHintsOfSurfaceModeRoleAndApplication)
{
    const TextInjectorConfiguration config = TextInjectorConfiguration::standard();
    using C = TextInputSurfaceCategory;
    using M = ExternalTargetMode;
    using H = VoiceDeliveryRouteHint;
    struct Case {
        C category;
        M mode;
        const char* role;
        const char* bundle;
        H hint;
    };
    const Case cases[] = {
        { C::verifiedCaretTarget, M::editableCandidate, "AXTextArea", "com.openai.chat", H::axProbePaste },
        { C::verifiedCaretTarget, M::editableCandidate, "AXTextArea", "org.example.app", H::axStrict },
        { C::probeConfirmedSurface, M::editableCandidate, "AXTextArea", "org.example.app", H::axProbePaste },
        { C::staleOrShellControl, M::editableCandidate, "AXTextArea", "org.example.app", H::blocked },
        { C::unresolvedTarget, M::windowFallback, nullptr, "com.hnc.Discord", H::blocked },
        { C::probeConfirmedSurface, M::focusedFallback, "AXScrollArea", "com.hnc.Discord", H::windowPaste },
        { C::probeConfirmedSurface, M::focusedFallback, "AXTextField", "com.hnc.Discord", H::axProbePaste },
        { C::probeConfirmedSurface, M::windowFallback, "AXWindow", "com.hnc.Discord", H::windowPaste },
        { C::probeConfirmedSurface, M::windowFallback, "AXWindow", "org.example.app", H::axProbePaste },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundle) + " " + (c.role ? c.role : "-"));
        EXPECT_EQ(config.deliveryRouteHint(c.category, c.mode, profileText(c.role), profileText(c.bundle), std::nullopt), c.hint);
    }
}

TEST(InsertionProfile, WritebackApplicationProfileFromBundleAndRawText)
{
    EXPECT_EQ(writebackApplicationProfile(std::nullopt), WritebackApplicationProfile::unavailable);
    EXPECT_EQ(writebackApplicationProfile(QStringLiteral("com.tencent.xinWeChat")), WritebackApplicationProfile::wechat);
    EXPECT_EQ(writebackApplicationProfile(QStringLiteral("com.sublimetext.3")), WritebackApplicationProfile::sublime);
    EXPECT_EQ(writebackApplicationProfile(QStringLiteral("org.example")), WritebackApplicationProfile::other);
    EXPECT_EQ(writebackApplicationProfileFromRawText(QStringLiteral("sublime")), WritebackApplicationProfile::sublime);
    EXPECT_FALSE(writebackApplicationProfileFromRawText(QStringLiteral("Sublime")).has_value());
    EXPECT_FALSE(TextInjectorConfiguration::standard().prefersUnicodeTyping(QStringLiteral("notion.id"), std::nullopt));
}

TEST(WritePolicies, CommitWithoutIntentRefusesToOverwriteASelection)
{
    struct Case {
        const char* name;
        std::optional<AccessibilityRange> range;
        TextSelectionSignalKind kind;
        std::optional<QString> selectedText;
        bool permits;
    };
    const Case cases[] = {
        { "caret", AccessibilityRange { 4, 0 }, TextSelectionSignalKind::singleRange, std::nullopt, true },
        { "selection", AccessibilityRange { 4, 2 }, TextSelectionSignalKind::singleRange, std::nullopt, false },
        { "selected text only", std::nullopt, TextSelectionSignalKind::selectedTextOnly, std::nullopt, false },
        { "a selected-text anchor", std::nullopt, TextSelectionSignalKind::none, QStringLiteral("ab"), false },
    };
    for (const Case& c : cases) {
        ExternalFocusSnapshot s;
        s.selectedRange = c.range;
        s.selectionSignalKind = c.kind;
        s.selectedTextAnchor = c.selectedText;
        EXPECT_EQ(VoiceSelectionCommitPolicy::permits(s, std::nullopt, std::nullopt), c.permits) << c.name;
    }
}

TEST(WritePolicies, CommitWithIntentNeedsNoLaterInteractionAndTheSameSelection)
{
    ExternalFocusSnapshot field;
    field.appPID = 7;
    field.role = QStringLiteral("AXTextArea");
    field.identifier = QStringLiteral("body");
    field.childPath = QList<int> { 1 };
    field.selectedRange = AccessibilityRange { 3, 2 };
    field.selectedTextAnchor = QStringLiteral("lo");
    const QDateTime captured = QDateTime::fromString(QStringLiteral("2026-01-01T10:00:00.500Z"), Qt::ISODateWithMs);
    VoiceSelectionReplacementIntent intent { captured, field, AccessibilityRange { 3, 2 },
        VoiceSelectionReplacementIntent::selectionDigest(QStringLiteral("lo")) };
    EXPECT_TRUE(VoiceSelectionCommitPolicy::permits(field, intent, std::nullopt));

    InteractionAnchorSnapshot click;
    click.recordedAt = captured.addMSecs(200);
    EXPECT_FALSE(VoiceSelectionCommitPolicy::permits(field, intent, click)) << "clicked after the capture";
    click.recordedAt = captured.addMSecs(-200);
    EXPECT_TRUE(VoiceSelectionCommitPolicy::permits(field, intent, click));

    ExternalFocusSnapshot changed = field;
    changed.selectedTextAnchor = QStringLiteral("LO");
    EXPECT_FALSE(VoiceSelectionCommitPolicy::permits(changed, intent, std::nullopt)) << "digest differs";

    EXPECT_EQ(VoiceSelectionReplacementIntent::selectionDigest(QString()),
        QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_FALSE(VoiceSelectionReplacementIntent::selectionDigest(std::nullopt).has_value());
}

TEST(WritePolicies, PreparedTargetsInAnotherWindowNeverMatch)
{
    FocusedExternalTarget prepared;
    prepared.appPID = 7;
    prepared.windowElement = AccessibilityElement { QStringLiteral(":1.4"), QStringLiteral("/w1") };
    prepared.snapshot.appPID = 7;
    prepared.snapshot.position = QPointF(10, 10);
    prepared.snapshot.size = QSizeF(300, 40);
    FocusedExternalTarget current = prepared;
    EXPECT_TRUE(expressionPreparedCommitTarget(prepared, current, false));
    current.windowElement = AccessibilityElement { QStringLiteral(":1.4"), QStringLiteral("/w2") };
    EXPECT_FALSE(expressionPreparedCommitTarget(prepared, current, false));
    current = prepared;
    current.editableElement = AccessibilityElement { QStringLiteral(":1.4"), QStringLiteral("/other") };
    EXPECT_FALSE(expressionPreparedCommitTarget(prepared, current, true)) << "exact elements required";
}

TEST(WritePolicies, SublimeAndWeChatSpecialCases)
{
    const auto sublime = QStringLiteral("com.sublimetext.4");
    EXPECT_TRUE(SublimeEditorAnchorPolicy::rejectsAnchorlessDirectControl(sublime, QStringLiteral("AXTextField"), QStringLiteral("AXSearchField")));
    EXPECT_FALSE(SublimeEditorAnchorPolicy::rejectsAnchorlessDirectControl(sublime, QStringLiteral("AXTextArea"), std::nullopt));
    EXPECT_FALSE(SublimeEditorAnchorPolicy::rejectsAnchorlessDirectControl(QStringLiteral("org.x"), QStringLiteral("AXTextField"), std::nullopt));
    EXPECT_TRUE(SublimeEditorAnchorPolicy::blocksAnchorlessOverlayNode(QStringLiteral("AXRow"), std::nullopt, std::nullopt));
    EXPECT_FALSE(SublimeEditorAnchorPolicy::blocksAnchorlessOverlayNode(QStringLiteral("AXRow"), std::nullopt, false));
    EXPECT_TRUE(SublimeEditorAnchorPolicy::blocksAnchorlessOverlayNode(QStringLiteral("AXGroup"), QStringLiteral("AXDialogPanel"), false));
    EXPECT_FALSE(SublimeEditorAnchorPolicy::blocksAnchorlessOverlayNode(QStringLiteral("AXTextArea"), std::nullopt, true));
    EXPECT_TRUE(WeChatFocusedTargetPolicy::bypassesDirectFocusedTarget(QStringLiteral("com.tencent.xinWeChat"), QStringLiteral("_SC_SEARCH_FIELD")));
    EXPECT_FALSE(WeChatFocusedTargetPolicy::bypassesDirectFocusedTarget(QStringLiteral("com.tencent.xinWeChat"), QStringLiteral("input")));
}

TEST(WritePolicies, SegmentEnvelopeFollowsTheFieldLength)
{
    using W = CorrectionTargetSegmentContinuityWitness;
    EXPECT_FALSE(CorrectionTargetSegmentRangePolicy::currentEnvelopeRange(W { true, 0, {} }, 5000));
    EXPECT_EQ(CorrectionTargetSegmentRangePolicy::currentEnvelopeRange(W { true, 0, {} }, 12), (AccessibilityRange { 0, 12 }));
    EXPECT_EQ(CorrectionTargetSegmentRangePolicy::currentEnvelopeRange(W { false, 100, { 10, 5 } }, 103),
        (AccessibilityRange { 10, 8 }));
    EXPECT_FALSE(CorrectionTargetSegmentRangePolicy::currentEnvelopeRange(W { false, 100, { 10, 5 } }, 95)) << "segment gone";
    EXPECT_FALSE(CorrectionTargetSegmentRangePolicy::currentEnvelopeRange(W { false, 100, { 10, 5 } }, -1));
    EXPECT_FALSE(CorrectionTargetSegmentRangePolicy::currentEnvelopeRange(
        W { false, std::numeric_limits<qint64>::min(), { 10, 5 } }, 1)) << "overflow";
}
