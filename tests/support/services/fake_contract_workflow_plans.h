#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal::testing::contract_workflow_plans {

// Contract plans ("venkal.voice-command.v2", semantics v8) the test backend makes of a quick
// command's own request, as a planner would: routed to the tools of the request's catalog, timed
// by its clock and zone, with versioned questions whose options the backend answers itself.
//
// "event_and_note": two barrier steps, in this order
//   event  an event "Dentist" (notes "Bring the insurance card.") into the catalog's calendar,
//          its default target; its start is a versioned field question ("when", single select)
//          with two options: tomorrow 09:00 ("morning") and tomorrow 14:30 ("afternoon"), an
//          hour each, in the request's zone
//   note   a ready note "Dentist questions" ("Ask about the filling.") into the catalog's vault
// Answered with one of its options, the event takes that option's times, the question goes and
// both steps are ready to write. With titles, the event and the note are titled by them instead.
inline constexpr const char* eventAndNote = "event_and_note";
// "page_then_note": two independent ready steps, in this order
//   page   a Notion page "Launch plan" ("Ship on Friday.") into the catalog's Notion inbox
//   note   a note "Packing list" ("Passport and charger.") into the catalog's vault, unrelated
// and no question.
inline constexpr const char* pageThenNote = "page_then_note";

inline constexpr const char* eventTitle = "Dentist";
inline constexpr const char* eventNotes = "Bring the insurance card.";
inline constexpr const char* noteTitle = "Dentist questions";
inline constexpr const char* noteContent = "Ask about the filling.";
inline constexpr const char* questionPrompt = "When is the dentist appointment?";
inline constexpr const char* pageTitle = "Launch plan";
inline constexpr const char* pageContent = "Ship on Friday.";
inline constexpr const char* unrelatedNoteTitle = "Packing list";
inline constexpr const char* unrelatedNoteContent = "Passport and charger.";

QStringList scenarios();

// The start an option of "event_and_note" gives for a request made at `requestedAt` in `zone`:
// the next day at 09:00 (first option) or 14:30 (second).
QDateTime optionStart(const QDateTime& requestedAt, const QString& zone, int option);

struct Made {
    std::optional<QJsonObject> workflow;
    // Why the scenario cannot plan this request (no calendar or vault in its catalog...).
    QString error;
};

// The titles "event_and_note" gives its event and its note.
struct Titles {
    QString event = QLatin1String(eventTitle);
    QString note = QLatin1String(noteTitle);
};

// The "workflow" of the scenario's first plan for a planning request body, for the plan's ids
// and catalog fingerprint.
Made firstWorkflow(const QString& scenario, const QJsonObject& request, const QString& runID, const QString& planID,
    const QString& catalogFingerprint, const Titles& titles = {});

// The workflow the scenario makes of its base plan for a "select_option" event, at
// `planVersion`: the chosen values in, the question gone, every binding at the new version.
Made answeredWorkflow(const QString& scenario, QJsonObject basePlan, const QJsonObject& event, qint64 planVersion);

} // namespace venkal::testing::contract_workflow_plans
