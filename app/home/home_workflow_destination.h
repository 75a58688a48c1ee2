#pragma once

#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_intent_category.h"

#include <QString>

namespace venkal {

enum class InterfaceLanguage;

// The connected application that received a workflow's result, one case per connector kind in
// the connectors' order. The raw values are the stored form and stay as they are on every
// desktop; only the titles say what this build writes to.
enum class HomeWorkflowDestination {
    flomo,
    obsidian,
    appleMail,
    appleNotes,
    appleReminders,
    appleCalendar,
    things,
    todoist,
    notion,
    gmail,
    googleCalendar,
    remote,
};

template <> struct RawValueTable<HomeWorkflowDestination> {
    static constexpr std::array<const char*, 12> names { "flomo", "obsidian", "appleMail", "appleNotes",
        "appleReminders", "appleCalendar", "things", "todoist", "notion", "gmail", "googleCalendar", "remote" };
};

namespace home_workflow_destination {
// The display name in the interface language: the desktop's own places (mail drafts, notes,
// tasks, calendar) for the four system destinations, a product's own name for the others.
QString title(HomeWorkflowDestination destination, InterfaceLanguage language);
} // namespace home_workflow_destination

} // namespace venkal
