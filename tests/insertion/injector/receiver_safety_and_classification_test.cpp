#include "insertion/injector/current_frontmost_paste_receiver_safety.h"
#include "insertion/injector/default_input_capability_classifier.h"
#include "tests/insertion/injector/injector_desk.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Fact = CurrentFrontmostPasteReceiverSafetyFact;
using Node = CurrentFrontmostPasteReceiverLineageNode;
using Termination = CurrentFrontmostPasteReceiverLineageTermination;
using Profile = CurrentFrontmostPasteReceiverLineageProfile;

TEST(PasteReceiverSafetyTest, LineageVetoWordsAndCompleteness)
{
    const Node window { QStringLiteral("AXWindow"), QStringLiteral("AXStandardWindow"), true };
    const Node field { QStringLiteral("AXTextField"), std::nullopt, false };
    struct Case {
        const char* name;
        std::vector<Node> nodes;
        Termination termination;
        Profile profile;
        Fact expected;
    };
    const Case cases[] = {
        { "field in its window", { field, window }, Termination::reachedExpectedWindow, Profile::standard, Fact::clear },
        { "the window itself", { window }, Termination::reachedExpectedWindow, Profile::standard, Fact::clear },
        { "secure field", { { QStringLiteral("AXTextField"), QStringLiteral("AXSecureTextField"), false }, window },
            Termination::reachedExpectedWindow, Profile::standard, Fact::veto },
        { "inside a dialog", { field, { QStringLiteral("AXWindow"), QStringLiteral("AXDialog"), true } }, Termination::reachedExpectedWindow,
            Profile::standard, Fact::veto },
        { "inside a menu", { { QStringLiteral("AXMenuItem"), std::nullopt, false }, { QStringLiteral("AXMenu"), std::nullopt, false }, window },
            Termination::reachedExpectedWindow, Profile::standard, Fact::veto },
        { "list", { { QStringLiteral("AXList"), std::nullopt, false }, window }, Termination::reachedExpectedWindow, Profile::standard, Fact::veto },
        { "search field", { { QStringLiteral("AXSearchField"), std::nullopt, false }, window }, Termination::reachedExpectedWindow,
            Profile::standard, Fact::veto },
        { "cell in a table row, standard", { { QStringLiteral("AXCell"), std::nullopt, false }, { QStringLiteral("AXRow"), std::nullopt, false },
            { QStringLiteral("AXTable"), std::nullopt, false }, window }, Termination::reachedExpectedWindow, Profile::standard, Fact::veto },
        { "cell in a table row, spreadsheet", { { QStringLiteral("AXCell"), std::nullopt, false }, { QStringLiteral("AXRow"), std::nullopt, false },
            { QStringLiteral("AXTable"), std::nullopt, false }, window }, Termination::reachedExpectedWindow, Profile::spreadsheetCell, Fact::clear },
        { "never met the window", { field }, Termination::parentUnavailable, Profile::standard, Fact::unavailable },
        { "window twice", { window, window }, Termination::reachedExpectedWindow, Profile::standard, Fact::unavailable },
        { "no nodes", {}, Termination::reachedExpectedWindow, Profile::standard, Fact::unavailable },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurrentFrontmostPasteReceiverLineagePolicy::assessment(c.nodes, c.termination, c.profile), c.expected) << c.name;
}

TEST(PasteReceiverSafetyTest, AFailedReadIsNeverClear)
{
    struct Case {
        AccessibilityReply reply;
        Fact boolean;
        CurrentFrontmostPasteReceiverOptionalRoleRead::Kind role;
    };
    using Kind = CurrentFrontmostPasteReceiverOptionalRoleRead::Kind;
    const Case cases[] = {
        { AccessibilityReply::noValue(), Fact::clear, Kind::absent },
        { AccessibilityReply::unsupported(), Fact::clear, Kind::absent },
        { AccessibilityReply::failed(), Fact::unavailable, Kind::unavailable },
        { AccessibilityReply::of(true), Fact::veto, Kind::unavailable },
        { AccessibilityReply::of(false), Fact::clear, Kind::unavailable },
        { AccessibilityReply::of(qint64(1)), Fact::veto, Kind::unavailable },
        { AccessibilityReply::of(QStringLiteral("AXDialog")), Fact::unavailable, Kind::value },
        { AccessibilityReply { AccessibilityStatus::success, {} }, Fact::unavailable, Kind::unavailable },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(CurrentFrontmostPasteReceiverAttributePolicy::affirmativeNegativeBooleanFact(cases[i].reply), cases[i].boolean) << i;
        EXPECT_EQ(CurrentFrontmostPasteReceiverOptionalRolePolicy::read(cases[i].reply).kind, cases[i].role) << i;
    }
}

TEST(PasteReceiverSafetyTest, ReadsOfTheLiveTree)
{
    testing::InjectorDesk desk;
    AccessibilityReader& reader = desk.injector->reader();
    // The field's parent is the window (set by its children list).
    EXPECT_EQ(currentFrontmostPasteReceiverFocusedLineage(reader, desk.field, desk.window, Profile::standard).fact, Fact::clear);
    const AccessibilityElement stranger { QStringLiteral(":1.30"), QStringLiteral("/other-window") };
    desk.client->setValue(stranger, QStringLiteral("AXRole"), QStringLiteral("AXWindow"));
    EXPECT_EQ(currentFrontmostPasteReceiverFocusedLineage(reader, desk.field, stranger, Profile::standard).fact, Fact::unavailable);

    struct WindowCase {
        const char* name;
        std::optional<AccessibilityReply> minimized;
        std::optional<AccessibilityReply> modal;
        Fact expected;
    };
    const WindowCase windowCases[] = {
        { "neither attribute", std::nullopt, std::nullopt, Fact::clear },
        { "minimized", AccessibilityReply::of(true), AccessibilityReply::of(false), Fact::veto },
        { "modal", AccessibilityReply::of(false), AccessibilityReply::of(true), Fact::veto },
        { "unreadable", AccessibilityReply::failed(), AccessibilityReply::of(false), Fact::unavailable },
    };
    for (const WindowCase& c : windowCases) {
        desk.client->removeAttribute(desk.window, QStringLiteral("AXMinimized"));
        desk.client->removeAttribute(desk.window, QStringLiteral("AXModal"));
        if (c.minimized)
            desk.client->setReply(desk.window, QStringLiteral("AXMinimized"), *c.minimized);
        if (c.modal)
            desk.client->setReply(desk.window, QStringLiteral("AXModal"), *c.modal);
        EXPECT_EQ(currentFrontmostPasteReceiverWindowStateFact(reader, desk.window), c.expected) << c.name;
    }

    struct SelectionCase {
        AccessibilityReply reply;
        CurrentFrontmostPasteReceiverSelectionAssessment expected;
    };
    const SelectionCase selectionCases[] = {
        { AccessibilityReply::of(AccessibilityRange { 4, 0 }), CurrentFrontmostPasteReceiverSelectionAssessment::caret },
        { AccessibilityReply::of(AccessibilityRange { 4, 2 }), CurrentFrontmostPasteReceiverSelectionAssessment::selection },
        { AccessibilityReply::of(AccessibilityRange { 4, -1 }), CurrentFrontmostPasteReceiverSelectionAssessment::unavailable },
        { AccessibilityReply::noValue(), CurrentFrontmostPasteReceiverSelectionAssessment::unavailable },
    };
    for (const SelectionCase& c : selectionCases) {
        desk.client->setReply(desk.field, QStringLiteral("AXSelectedTextRange"), c.reply);
        EXPECT_EQ(currentFrontmostPasteReceiverSelectionAssessment(reader, desk.field), c.expected);
    }
}

TEST(PasteReceiverSafetyTest, ValueReplacementPlan)
{
    const auto plan = TextInsertionSafetyPolicy::plan(QStringLiteral("abcdef"), { 2, 3 }, QStringLiteral("XY"));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->text, QStringLiteral("abXYf"));
    EXPECT_EQ(plan->caretLocation, 4);
    for (const AccessibilityRange range : { AccessibilityRange { 7, 0 }, AccessibilityRange { 4, 3 }, AccessibilityRange { -1, 1 },
             AccessibilityRange { std::numeric_limits<qint64>::max(), 0 } })
        EXPECT_FALSE(TextInsertionSafetyPolicy::plan(QStringLiteral("abcdef"), range, QStringLiteral("X"))) << range.location;
    EXPECT_FALSE(TextInsertionSafetyPolicy::plan(QStringLiteral("abc"), { 0, 0 }, QString()));
}

TargetEvidence classifierEditableEvidence()
{
    TargetEvidence evidence;
    evidence.source = TargetEvidenceSource::axFocus;
    evidence.surfaceKind = TargetSurfaceKind::textArea;
    evidence.editableState = EditableState::confirmed;
    evidence.expectedDeltaCapability = ExpectedDeltaCapability::boundedRange;
    evidence.acceptedWriteChannels = { WriteChannel::axSelectedText, WriteChannel::nativePaste };
    evidence.protectionAssessment = ProtectionAssessment::ordinary;
    return evidence;
}

TargetEvidence classifierReceiverEvidence()
{
    TargetEvidence evidence;
    evidence.source = TargetEvidenceSource::axFocus;
    evidence.surfaceKind = TargetSurfaceKind::currentFrontmostPasteReceiver;
    evidence.editableState = EditableState::unknown;
    evidence.expectedDeltaCapability = ExpectedDeltaCapability::none;
    evidence.acceptedWriteChannels = { WriteChannel::nativePaste };
    evidence.protectionAssessment = ProtectionAssessment::noKnownProtectedSignal;
    return evidence;
}

ResolvedDeliveryTarget classifierTarget(QList<TargetEvidence> evidence, ProtectionAssessment protection)
{
    ResolvedDeliveryTarget target;
    target.winningEvidence = std::move(evidence);
    target.protection = protection;
    target.targetToken.processIdentity.bundleIdentifier = QStringLiteral("org.example.Editor");
    return target;
}

TEST(DefaultInputCapabilityClassifierTest, DecisionTable)
{
    using Class = InputCapabilityClass;
    const SelectedTextAXRoutingPolicy off;
    const SelectedTextAXRoutingPolicy on { true, {} };
    const SelectedTextAXRoutingPolicy denied { true, { QStringLiteral("org.example.Editor") } };
    auto with = [](TargetEvidence evidence, const std::function<void(TargetEvidence&)>& change) {
        change(evidence);
        return evidence;
    };
    const TargetEvidence editable = classifierEditableEvidence();
    const TargetEvidence receiver = classifierReceiverEvidence();
    ResolvedDeliveryTarget adapter = classifierTarget({ editable }, ProtectionAssessment::ordinary);
    adapter.adapterID = QStringLiteral("a");
    ResolvedDeliveryTarget contradicted = classifierTarget({ editable }, ProtectionAssessment::ordinary);
    contradicted.negativeEvidence = { FocusContradiction::differentWindow };
    ResolvedDeliveryTarget anonymous = classifierTarget({ editable }, ProtectionAssessment::ordinary);
    anonymous.targetToken.processIdentity.bundleIdentifier.reset();

    struct Case {
        const char* name;
        ResolvedDeliveryTarget target;
        SelectedTextAXRoutingPolicy policy;
        Class expected;
    };
    const Case cases[] = {
        { "editable, shipped policy", classifierTarget({ editable }, ProtectionAssessment::ordinary), off, Class::pasteReadable },
        { "editable, policy on", classifierTarget({ editable }, ProtectionAssessment::ordinary), on, Class::selectedTextAXQualified },
        { "editable, application denied", classifierTarget({ editable }, ProtectionAssessment::ordinary), denied, Class::pasteReadable },
        { "no bundle identifier, policy on", anonymous, on, Class::selectedTextAXQualified },
        { "content editable, policy on",
            classifierTarget({ with(editable, [](TargetEvidence& e) { e.surfaceKind = TargetSurfaceKind::contentEditable; }) },
                ProtectionAssessment::ordinary),
            on, Class::pasteReadable },
        { "selected text only",
            classifierTarget({ with(editable, [](TargetEvidence& e) { e.acceptedWriteChannels = { WriteChannel::axSelectedText }; }) },
                ProtectionAssessment::ordinary),
            on, Class::ineligible },
        { "notification only",
            classifierTarget({ with(editable, [](TargetEvidence& e) { e.expectedDeltaCapability = ExpectedDeltaCapability::notificationOnly; }) },
                ProtectionAssessment::ordinary),
            off, Class::ineligible },
        { "editability unknown",
            classifierTarget({ with(editable, [](TargetEvidence& e) { e.editableState = EditableState::unknown; }) }, ProtectionAssessment::ordinary),
            off, Class::ineligible },
        { "shell", classifierTarget({ with(editable, [](TargetEvidence& e) { e.surfaceKind = TargetSurfaceKind::shell; }) },
                        ProtectionAssessment::ordinary),
            off, Class::ineligible },
        { "password", classifierTarget({ with(editable, [](TargetEvidence& e) { e.protectionAssessment = ProtectionAssessment::password; }) },
                           ProtectionAssessment::password),
            off, Class::ineligible },
        { "protection unknown", classifierTarget({ editable }, ProtectionAssessment::unknown), off, Class::ineligible },
        { "evidence disagrees on kind",
            classifierTarget({ editable, with(editable, [](TargetEvidence& e) { e.surfaceKind = TargetSurfaceKind::textField; }) },
                ProtectionAssessment::ordinary),
            off, Class::ineligible },
        { "evidence protection differs from the target's", classifierTarget({ editable }, ProtectionAssessment::noKnownProtectedSignal), off,
            Class::ineligible },
        { "adapter", adapter, off, Class::ineligible },
        { "contradiction", contradicted, off, Class::ineligible },
        { "no evidence", classifierTarget({}, ProtectionAssessment::ordinary), off, Class::ineligible },
        { "paste receiver", classifierTarget({ receiver }, ProtectionAssessment::noKnownProtectedSignal), off, Class::pasteOpaque },
        { "paste receiver that also types",
            classifierTarget({ with(receiver, [](TargetEvidence& e) { e.acceptedWriteChannels << WriteChannel::keyboardTyping; }) },
                ProtectionAssessment::noKnownProtectedSignal),
            off, Class::ineligible },
        { "paste receiver from a hit test",
            classifierTarget({ with(receiver, [](TargetEvidence& e) { e.source = TargetEvidenceSource::axHitTest; }) },
                ProtectionAssessment::noKnownProtectedSignal),
            off, Class::ineligible },
    };
    for (const Case& c : cases) {
        const CapabilityDescriptor descriptor = DefaultInputCapabilityClassifier(c.policy).classify(c.target);
        EXPECT_EQ(writebackRawValue(descriptor.capabilityClass), writebackRawValue(c.expected)) << c.name;
        EXPECT_FALSE(descriptor.weakQualification.isEnabled) << c.name;
        if (c.expected == Class::ineligible)
            EXPECT_EQ(descriptor, DefaultInputCapabilityClassifier::ineligible()) << c.name;
    }

    const CapabilityDescriptor readable = DefaultInputCapabilityClassifier().classify(classifierTarget({ editable }, ProtectionAssessment::ordinary));
    EXPECT_EQ(readable.writeStrategy, WriteStrategy::nativePaste);
    EXPECT_EQ(readable.confirmationPolicy, ConfirmationPolicy::strongExpectedDelta);
    EXPECT_EQ(readable.requiredCommitEvidence, (QSet<CommitEvidenceRequirement> { CommitEvidenceRequirement::sameProcess,
                                                   CommitEvidenceRequirement::sameWindow, CommitEvidenceRequirement::sameSurface,
                                                   CommitEvidenceRequirement::ordinaryProtection }));
    const CapabilityDescriptor opaque
        = DefaultInputCapabilityClassifier().classify(classifierTarget({ receiver }, ProtectionAssessment::noKnownProtectedSignal));
    EXPECT_EQ(opaque.writeStrategy, WriteStrategy::nativePaste);
    EXPECT_EQ(opaque.confirmationPolicy, ConfirmationPolicy::none);
    EXPECT_TRUE(opaque.requiredCommitEvidence.contains(CommitEvidenceRequirement::noKnownProtectedSignal));
    EXPECT_FALSE(opaque.requiredCommitEvidence.contains(CommitEvidenceRequirement::ordinaryProtection));
    EXPECT_EQ(DefaultInputCapabilityClassifier(on).classify(classifierTarget({ editable }, ProtectionAssessment::ordinary)).writeStrategy,
        WriteStrategy::axSelectedText);
}

TEST(DefaultInputCapabilityClassifierTest, RawValuesDecodeExactly)
{
    for (const InputCapabilityClass value : writebackAllCases<InputCapabilityClass>())
        EXPECT_EQ(writebackFromRawValue<InputCapabilityClass>(writebackRawValue(value)), value);
    EXPECT_EQ(writebackFromRawValue<InputCapabilityClass>(QStringLiteral("paste_opaque ")), std::nullopt);
    EXPECT_EQ(writebackFromRawValue<ConfirmationPolicy>(QStringLiteral("None")), std::nullopt);
    EXPECT_EQ(writebackFromRawValue<CommitEvidenceRequirement>(QStringLiteral("same_interaction_epoch")),
        CommitEvidenceRequirement::sameInteractionEpoch);
}

} // namespace
} // namespace venkal
