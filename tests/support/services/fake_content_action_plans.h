#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace venkal::testing::content_action_plans {

// What the test backend's planner answers a spoken instruction on selected content with (entry
// point "content_actions"), made from the request itself as a planner would: steps routed to
// the tools of its catalog, times from its clock and zone, the note's body from its source.
//
//   note           one ready step: a note "Meeting notes" whose content is the request's
//                  "source_text", into the catalog's first note tool ("*.create_note")
//   timed_event    one ready step: an event "Dentist" tomorrow 09:00-09:45 in the request's
//                  zone, into the catalog's first calendar tool ("*.create_event")
//   all_day_event  one step: an all-day event "Holiday" tomorrow, into that calendar tool,
//                  marked as needing the all-day capability the calendar lacks
//   no_steps       no steps, no reason: the instruction is a question, not something to write
//   forbidden_edit no steps, routed "none" for "forbidden_existing_content_action" (the
//                  instruction edits content that exists)
//   several_steps  two ready steps in a multi plan: the note, then the timed event
//   titled_events  one ready timed event per title given with the scenario, as given, tomorrow
//                  from 09:00 one hour apart, into that calendar tool
//   unavailable    503 "voice_workflow_plan_unavailable"
//   not_a_plan     200 with a JSON body that is no plan (no schema version, no workflow)
// Steps keep the planner's text contract (their texts marked as its own and repeated in their
// canonical payload, bound to the catalog tool by its provider), as the client requires.
// A step whose tool the catalog does not hold is refused with 422 "voice_workflow_plan_failed".
inline constexpr const char* note = "note";
inline constexpr const char* timedEvent = "timed_event";
inline constexpr const char* allDayEvent = "all_day_event";
inline constexpr const char* noSteps = "no_steps";
inline constexpr const char* forbiddenEdit = "forbidden_edit";
inline constexpr const char* severalSteps = "several_steps";
inline constexpr const char* titledEvents = "titled_events";
inline constexpr const char* unavailable = "unavailable";
inline constexpr const char* notAPlan = "not_a_plan";

inline constexpr const char* noteTitle = "Meeting notes";
inline constexpr const char* eventTitle = "Dentist";
inline constexpr const char* allDayTitle = "Holiday";
inline constexpr const char* eventNotes = "Bring the insurance card.";
inline constexpr int eventMinutes = 45;

QStringList scenarios();

struct Answer {
    int status = 200;
    // The whole answer body; for a plan, without its run and plan ids and catalog fingerprint,
    // which the caller sets.
    QJsonObject body;
};

// The scenario's answer to a planning request body, its steps bound under the catalog's
// fingerprint; `titles` for the scenarios that take them.
Answer answer(const QString& scenario, const QJsonObject& request, const QString& catalogFingerprint, const QStringList& titles = {});

} // namespace venkal::testing::content_action_plans
