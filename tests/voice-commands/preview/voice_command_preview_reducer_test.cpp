#include "voice-commands/preview/voice_command_preview_reducer.h"

#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_test;
using Kind = VoiceCommandOutcomeKind;
using Availability = VoiceCommandCapabilityAvailability;
using Operation = VoiceCommandPreviewOperation;
using Source = VoiceCommandValidationIssueSource;
using VoiceCommandPreviewReducer::reduce;

VoiceCommandPreviewAttentionItem attention(const QString& id, const QString& code = "unsupported",
    std::optional<QString> discoveryID = std::nullopt)
{
    VoiceCommandPreviewAttentionItem item;
    item.attentionID = id;
    item.code = code;
    item.discoveryID = discoveryID;
    return item;
}

VoiceCommandPreviewOutcome withAvailability(VoiceCommandPreviewOutcome outcome, Availability state,
    std::optional<QString> reason = std::nullopt)
{
    outcome.availability = { state, std::nullopt, reason, {} };
    return outcome;
}

VoiceCommandPreviewMutation selection(const QString& outcomeID, const QString& connectorID,
    std::optional<QString> targetToken = std::nullopt)
{
    VoiceCommandPreviewMutation mutation = mutationOf(Operation::selectApp, outcomeID);
    mutation.connectorID = connectorID;
    mutation.targetToken = targetToken;
    return mutation;
}

QList<VoiceCommandPreviewOutcome> creatable(int count)
{
    QList<VoiceCommandPreviewOutcome> outcomes;
    for (int index = 0; index < count; ++index)
        outcomes.append(readyOutcome(QString("o%1").arg(index)));
    return outcomes;
}

TEST(VoiceCommandPreviewReducer, PlanStateCountsAndConfirmationFollowTheOutcomesAndAttention)
{
    const VoiceCommandPreviewOutcome unsupported = withAvailability(readyOutcome("u"), Availability::notSupported);
    const struct {
        const char* what;
        VoiceCommandPreviewPlan plan;
        QList<VoiceCommandPreviewMutation> mutations;
        const char* state;
        bool allowed;
        VoiceCommandPreviewSummary summary;
    } cases[] = {
        { "nothing", planOf({}), {}, "cancelled", false, { 0, 0, 0 } },
        { "attention alone", planOf({}, { attention("a1") }), {}, "needs_input", false, { 0, 0, 1 } },
        { "eleven creatable", planOf(creatable(11)), {}, "over_limit", false, { 11, 11, 0 } },
        { "ten creatable", planOf(creatable(10)), {}, "ready_for_confirmation", true, { 10, 10, 0 } },
        { "one unsupported", planOf({ readyOutcome("o0"), unsupported }), {}, "partially_supported", false, { 2, 1, 1 } },
        { "creatable one removed", planOf({ readyOutcome("o0"), unsupported }), { mutationOf(Operation::removeOutcome, "o0") },
            "unsupported", false, { 1, 0, 1 } },
        { "attention beside creatable", planOf(creatable(2), { attention("a1"), attention("a2") }), {}, "needs_input", false, { 2, 2, 2 } },
        { "attention removed", planOf(creatable(2), { attention("a1") }), { mutationOf(Operation::removeAttention, "a1") },
            "ready_for_confirmation", true, { 2, 2, 0 } },
        { "one needs input", planOf({ readyOutcome("o0"), readyOutcome("o1") }), { setFieldMutation("o1", "body", textValue(" ")) },
            "needs_input", false, { 2, 1, 1 } },
    };
    for (const auto& c : cases) {
        const VoiceCommandPreviewPlan reduced = reduce(c.plan, c.mutations);
        EXPECT_EQ(reduced.state, c.state) << c.what;
        EXPECT_EQ(reduced.confirmationAllowed, c.allowed) << c.what;
        EXPECT_EQ(reduced.summary, c.summary) << c.what;
    }
}

TEST(VoiceCommandPreviewReducer, SetFieldKeepsRequiredBlanksDropsOptionalBlanksAndJudgesNamesLater)
{
    const VoiceCommandPreviewPlan plan = planOf({ readyOutcome("e", Kind::calendarEvent), readyOutcome("t", Kind::task) });
    auto outcome = [](const VoiceCommandPreviewPlan& p, int index) { return p.outcomes.at(index); };

    VoiceCommandPreviewPlan withNotes = reduce(plan, { setFieldMutation("e", "notes", textValue("Bring slides")) });
    ASSERT_TRUE(outcome(withNotes, 0).canonicalFields.contains("notes"));
    EXPECT_EQ(outcome(withNotes, 0).canonicalFields["notes"].origin, VoiceCommandFieldOrigin::userEdit);
    EXPECT_TRUE(outcome(withNotes, 0).canonicalFields["notes"].sourceRefs.isEmpty());

    const auto cleared = reduce(plan, { setFieldMutation("e", "notes", textValue("x")), setFieldMutation("e", "notes", textValue(" \n")),
        setFieldMutation("e", "subject", textValue("  ")) });
    EXPECT_FALSE(outcome(cleared, 0).canonicalFields.contains("notes"));
    EXPECT_EQ(outcome(cleared, 0).canonicalFields["subject"].value, textValue("  "));
    EXPECT_EQ(outcome(cleared, 0).validation.missingFields, QStringList { "subject" });
    EXPECT_EQ(outcome(cleared, 0).validation.state, VoiceCommandValidationState::needsInput);

    // Required names are reported in table order, before the optional ones the backend asked for.
    VoiceCommandPreviewOutcome bare = readyOutcome("e", Kind::calendarEvent);
    bare.canonicalFields.clear();
    bare.validation.missingFields = { "location", "start" };
    EXPECT_EQ(reduce(planOf({ bare }), {}).outcomes[0].validation.missingFields,
        (QStringList { "subject", "start", "end", "timezone", "location" }));

    const auto tagsOnTask = reduce(plan, { setFieldMutation("t", "tags", listValue({ "x" })) });
    EXPECT_EQ(outcome(tagsOnTask, 1).canonicalFields["tags"].value, listValue({ "x" }));
    EXPECT_EQ(outcome(tagsOnTask, 1).validation.issues, (QList<VoiceCommandValidationIssue> { { "tags", Source::fieldValue } }));
    EXPECT_EQ(outcome(tagsOnTask, 1).validation.invalidFields, QStringList { "tags" });
    const auto emptyTagsOnTask = reduce(plan, { setFieldMutation("t", "tags", listValue({})) });
    EXPECT_FALSE(outcome(emptyTagsOnTask, 1).canonicalFields.contains("tags"));
    EXPECT_EQ(outcome(emptyTagsOnTask, 1).validation.state, VoiceCommandValidationState::ready);

    VoiceCommandPreviewMutation noValue = setFieldMutation("t", "item", textValue(""));
    noValue.value.reset();
    EXPECT_EQ(reduce(plan, { noValue }).outcomes, reduce(plan, {}).outcomes);
}

TEST(VoiceCommandPreviewReducer, BackendIssuesSurviveByTheirSourceAndTheEditedFields)
{
    VoiceCommandPreviewOutcome event = readyOutcome("e", Kind::calendarEvent);
    event.validation = { VoiceCommandValidationState::needsInput, {}, { "end", "location", "subject" },
        QList<VoiceCommandValidationIssue> { { "subject", Source::upstream }, { "subject", Source::fieldValue },
            { "location", Source::configuration }, { "end", Source::calendarInterval } } };
    VoiceCommandPreviewOutcome note = readyOutcome("n");
    note.validation = { VoiceCommandValidationState::needsInput, {}, { "body", "title" },
        QList<VoiceCommandValidationIssue> { { "title", Source::calendarInterval }, { "body", Source::profileConstraint } } };
    const VoiceCommandPreviewPlan plan = planOf({ event, note });

    const auto untouched = reduce(plan, {});
    // A calendar event's interval is always checked again and a profile constraint always is.
    EXPECT_EQ(untouched.outcomes[0].validation.issues, (QList<VoiceCommandValidationIssue> { { "location", Source::configuration },
        { "subject", Source::fieldValue }, { "subject", Source::upstream } }));
    EXPECT_EQ(untouched.outcomes[0].validation.invalidFields, (QStringList { "location", "subject" }));
    EXPECT_EQ(untouched.outcomes[1].validation.issues, (QList<VoiceCommandValidationIssue> { { "title", Source::calendarInterval } }));

    const auto edited = reduce(plan, { setFieldMutation("e", "subject", textValue("Retro")), setFieldMutation("n", "title", textValue("T")) });
    EXPECT_EQ(edited.outcomes[0].validation.issues, (QList<VoiceCommandValidationIssue> { { "location", Source::configuration } }));
    EXPECT_EQ(edited.outcomes[1].validation.state, VoiceCommandValidationState::ready);

    // Without stored issues, each invalid field is the backend's own verdict.
    VoiceCommandPreviewOutcome lean = readyOutcome("l");
    lean.validation = { VoiceCommandValidationState::needsInput, {}, { "body" }, std::nullopt };
    const auto kept = reduce(planOf({ lean }), {});
    EXPECT_EQ(kept.outcomes[0].validation, lean.validation);
    const auto cleared = reduce(planOf({ lean }), { setFieldMutation("l", "body", textValue("New")) });
    EXPECT_EQ(cleared.outcomes[0].validation,
        (VoiceCommandOutcomeValidation { VoiceCommandValidationState::ready, {}, {}, QList<VoiceCommandValidationIssue> {} }));
}

TEST(VoiceCommandPreviewReducer, LocalChecksCoverCalendarsRelationshipsAndObsidianTags)
{
    VoiceCommandPreviewOutcome obsidian = readyOutcome("n");
    obsidian.selectedApp = appCandidate("obsidian", QStringLiteral("vault"), "obsidian.create_note.v1");
    obsidian.canonicalFields.insert("tags", { listValue({ "42" }), VoiceCommandFieldOrigin::explicitSource, {} });
    VoiceCommandPreviewOutcome related = readyOutcome("r");
    related.sourceRefs = { { { "s1" }, "if it rains", "execution_condition" } };
    const VoiceCommandPreviewPlan plan = planOf({ readyOutcome("e", Kind::calendarEvent), obsidian, related });
    const auto issuesOf = [](const VoiceCommandPreviewPlan& p, int index) { return *p.outcomes.at(index).validation.issues; };

    const struct {
        const char* what;
        QList<VoiceCommandPreviewMutation> mutations;
        int outcome;
        QList<VoiceCommandValidationIssue> issues;
    } cases[] = {
        { "event as made", {}, 0, {} },
        { "equal instants", { setFieldMutation("e", "end", instantValue("2026-03-14T10:00:00+01:00")) }, 0, { { "end", Source::calendarInterval } } },
        { "end before start", { setFieldMutation("e", "end", instantValue("2026-03-14T08:00:00Z")) }, 0, { { "end", Source::calendarInterval } } },
        { "unreadable end", { setFieldMutation("e", "end", instantValue("tomorrow")) }, 0, { { "end", Source::fieldValue } } },
        { "unknown zone", { setFieldMutation("e", "timezone", textValue("Mars/Olympus")) }, 0, { { "timezone", Source::fieldValue } } },
        { "zone of another case", { setFieldMutation("e", "timezone", listValue({ "UTC" })) }, 0, { { "timezone", Source::fieldValue } } },
        { "digit tag", {}, 1, { { "tags", Source::profileConstraint } } },
        { "good tag", { setFieldMutation("n", "tags", listValue({ "work/42" })) }, 1, {} },
        { "execution relationship", {}, 2, { { "execution_relationship", Source::upstream } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(issuesOf(reduce(plan, c.mutations), c.outcome), c.issues) << c.what;
}

TEST(VoiceCommandPreviewReducer, SetDateFillsOnlyAbsentFieldsAndClearsTheClarification)
{
    VoiceCommandPreviewOutcome event = readyOutcome("e", Kind::calendarEvent);
    event.canonicalFields.remove("end");
    VoiceCommandTemporalClarification clarification;
    clarification.start = VoiceCommandTemporalClarification::Clock { 9, 0, "UTC", {} };
    clarification.end = VoiceCommandTemporalClarification::Clock { 10, 0, "UTC", {} };
    clarification.referenceNow = "2026-03-13T20:00:00Z";
    clarification.dateChoices = { "2026-03-20" };
    event.temporalClarification = clarification;
    VoiceCommandPreviewOutcome plain = readyOutcome("p", Kind::calendarEvent);
    const VoiceCommandPreviewPlan plan = planOf({ event, plain });

    VoiceCommandPreviewMutation chosen = mutationOf(Operation::setDate, "e");
    chosen.value = textValue("2026-03-20");
    const auto reduced = reduce(plan, { chosen });
    const auto& fields = reduced.outcomes[0].canonicalFields;
    EXPECT_EQ(fields["start"].value, instantValue("2026-03-14T09:00:00Z"));
    EXPECT_EQ(fields["start"].origin, VoiceCommandFieldOrigin::explicitSource);
    ASSERT_TRUE(fields.contains("end"));
    EXPECT_EQ(fields["end"].origin, VoiceCommandFieldOrigin::userEdit);
    EXPECT_FALSE(reduced.outcomes[0].temporalClarification);

    VoiceCommandPreviewMutation instant = chosen;
    instant.value = instantValue("2026-03-20");
    VoiceCommandPreviewMutation badDay = chosen;
    badDay.value = textValue("2026-02-30");
    VoiceCommandPreviewMutation noClarification = chosen;
    noClarification.outcomeID = "p";
    for (const auto& skipped : { instant, badDay, noClarification })
        EXPECT_EQ(reduce(plan, { skipped }), reduce(plan, {}));
}

TEST(VoiceCommandPreviewReducer, SelectionsChooseOneCandidateOrGoStale)
{
    VoiceCommandPreviewOutcome outcome = withAvailability(readyOutcome("o"), Availability::chooseTarget, "target_required");
    outcome.appAlternatives = { appCandidate("obsidian", QStringLiteral("vault")), appCandidate("bear", QStringLiteral("a")),
        appCandidate("bear", QStringLiteral("b")) };
    const VoiceCommandPreviewPlan plan = planOf({ outcome });

    const auto chosen = reduce(plan, { selection("o", "obsidian") }).outcomes[0];
    ASSERT_TRUE(chosen.selectedApp);
    EXPECT_EQ(chosen.selectedApp->connectorID, "obsidian");
    EXPECT_EQ(chosen.selectedApp->routingSource, "explicit_eligible_app");
    EXPECT_EQ(chosen.requestedAppID, "obsidian");
    EXPECT_EQ(chosen.requestedSelection, (VoiceCommandRequestedSelection { "notes.default", "obsidian", std::nullopt, "vault" }));
    EXPECT_EQ(chosen.appAlternatives.size(), 3);
    EXPECT_EQ(chosen.appAlternatives.first().connectorID, "notes");
    EXPECT_EQ(chosen.availability, (VoiceCommandOutcomeAvailability { Availability::ready, std::nullopt, std::nullopt, {} }));

    const auto ambiguous = reduce(plan, { selection("o", "bear") }).outcomes[0];
    EXPECT_FALSE(ambiguous.selectedApp);
    EXPECT_EQ(ambiguous.appAlternatives.size(), 4);
    EXPECT_EQ(ambiguous.appAlternatives.first().connectorID, "notes");
    EXPECT_EQ(ambiguous.availability, (VoiceCommandOutcomeAvailability { Availability::chooseTarget, "choose_target", "stale_app_choice", {} }));
    EXPECT_EQ(ambiguous.requestedAppID, outcome.requestedAppID);
    EXPECT_EQ(reduce(plan, { selection("o", "bear", "b") }).outcomes[0].selectedApp->targetToken, "b");
    EXPECT_FALSE(reduce(plan, { selection("o", "things") }).outcomes[0].selectedApp);

    // A chosen candidate that still needs its target is turned back by the target check.
    VoiceCommandPreviewOutcome needsTarget = outcome;
    needsTarget.appAlternatives = { appCandidate("todo", std::nullopt) };
    needsTarget.appAlternatives[0].targetProviderArgument = "list";
    const auto untargeted = reduce(planOf({ needsTarget }), { selection("o", "todo") }).outcomes[0];
    EXPECT_FALSE(untargeted.requestedSelection);
    EXPECT_EQ(untargeted.availability, (VoiceCommandOutcomeAvailability { Availability::chooseTarget, "choose_target", "target_required", {} }));
}

TEST(VoiceCommandPreviewReducer, ASelectionClearsABlockingAvailabilityOnlyFromAnUnselectedAlternative)
{
    const struct {
        const char* what;
        Availability state;
        std::optional<QString> reason;
        bool hadSelection;
        bool ready;
    } cases[] = {
        { "connect required, unselected", Availability::connectRequired, std::nullopt, false, true },
        { "connect required, selected", Availability::connectRequired, std::nullopt, true, false },
        { "stale, unselected", Availability::stale, std::nullopt, false, true },
        { "reconnect", Availability::reconnectRequired, std::nullopt, false, false },
        { "reconnect, app unavailable", Availability::reconnectRequired, QStringLiteral("explicit_app_unavailable"), false, true },
        { "reconnect, app unavailable, selected", Availability::reconnectRequired, QStringLiteral("explicit_app_unavailable"), true, false },
        { "not supported", Availability::notSupported, std::nullopt, false, false },
    };
    for (const auto& c : cases) {
        VoiceCommandPreviewOutcome outcome = withAvailability(readyOutcome("o"), c.state, c.reason);
        if (!c.hadSelection)
            outcome.selectedApp.reset();
        outcome.appAlternatives = { appCandidate("obsidian") };
        const auto reduced = reduce(planOf({ outcome }), { selection("o", "obsidian") }).outcomes[0];
        EXPECT_EQ(reduced.availability.state, c.ready ? Availability::ready : c.state) << c.what;
        EXPECT_EQ(reduced.selectedApp->connectorID, "obsidian") << c.what;
    }
}

TEST(VoiceCommandPreviewReducer, ExclusionsUnknownOutcomesAndCancelledOutcomes)
{
    VoiceCommandPreviewOutcome cancelled = withAvailability(readyOutcome("c"), Availability::stale);
    cancelled.validation = { VoiceCommandValidationState::cancelled, { "x" }, {}, std::nullopt };
    const VoiceCommandPreviewPlan plan = planOf({ readyOutcome("outcome_1"), cancelled },
        { attention("rel", "unsupported_execution_relationship", QStringLiteral("1")), attention("plain") });

    const auto kept = reduce(plan, { mutationOf(Operation::removeAttention, "rel") });
    EXPECT_EQ(kept.attentionItems.size(), 2);
    const auto dropped = reduce(plan, { mutationOf(Operation::removeOutcome, "outcome_1") });
    ASSERT_EQ(dropped.attentionItems.size(), 1);
    EXPECT_EQ(dropped.attentionItems[0].attentionID, "plain");

    const auto unknownFirst = reduce(plan, { setFieldMutation("nope", "body", textValue("x")), setFieldMutation("outcome_1", "body", textValue("y")) });
    EXPECT_EQ(unknownFirst.outcomes[0].canonicalFields["body"].value, textValue("y"));

    const auto edited = reduce(plan, { setFieldMutation("c", "body", textValue("")), selection("c", "nothing") });
    EXPECT_EQ(edited.outcomes[1].validation, cancelled.validation);
    EXPECT_EQ(edited.outcomes[1].availability.reason, "stale_app_choice");
    EXPECT_FALSE(VoiceCommandPreviewReducer::isCreatable(edited.outcomes[1]));
    // A cancelled outcome counts as neither creatable nor unsupported.
    EXPECT_EQ(edited.state, "needs_input");
}

TEST(VoiceCommandPreviewReducer, AnUntouchedConsistentPlanReducesToItselfAndReducingIsStable)
{
    VoiceCommandPreviewOutcome waiting = readyOutcome("w");
    waiting.canonicalFields.clear();
    waiting.validation = { VoiceCommandValidationState::needsInput, { "body" }, { "body" },
        QList<VoiceCommandValidationIssue> { { "body", Source::configuration } } };
    VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o"), waiting });
    plan.state = "needs_input";
    plan.summary = { 2, 1, 1 };
    plan.confirmationAllowed = false;
    EXPECT_EQ(reduce(plan, {}), plan);

    const QList<VoiceCommandPreviewMutation> edits { setFieldMutation("w", "body", textValue("x")), selection("o", "bear") };
    const auto once = reduce(plan, edits);
    EXPECT_EQ(reduce(once, {}), once);
}

TEST(VoiceCommandPreviewReducer, ConfirmationMutationsDropTheEditsOfRemovedOutcomes)
{
    const auto a = setFieldMutation("A", "body", textValue("x"));
    const auto removeA = mutationOf(Operation::removeOutcome, "A");
    const auto b = setFieldMutation("B", "body", textValue("y"));
    const auto attentionNamedA = mutationOf(Operation::removeAttention, "A");
    EXPECT_EQ(VoiceCommandPreviewReducer::confirmationMutations({ a, removeA, b }), (QList<VoiceCommandPreviewMutation> { removeA, b }));
    EXPECT_EQ(VoiceCommandPreviewReducer::confirmationMutations({ a, b, attentionNamedA }), (QList<VoiceCommandPreviewMutation> { a, b, attentionNamedA }));
    EXPECT_EQ(VoiceCommandPreviewReducer::confirmationMutations({ attentionNamedA, removeA }), QList<VoiceCommandPreviewMutation> { removeA });

    VoiceCommandPreviewOutcome noApp = readyOutcome("o");
    EXPECT_TRUE(VoiceCommandPreviewReducer::isCreatable(noApp));
    noApp.selectedApp.reset();
    EXPECT_FALSE(VoiceCommandPreviewReducer::isCreatable(noApp));
}

} // namespace
} // namespace venkal
