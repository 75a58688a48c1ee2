#pragma once

#include "app/storage/raw_value_enum.h"
#include "app/workflows/connected_app_transport_kind.h"

namespace venkal {

// The connected applications, coded as their raw values; an unknown text fails decoding.
enum class ConnectedAppID {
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
    remoteMCP,
};

template <> struct RawValueTable<ConnectedAppID> {
    static constexpr std::array<const char*, 12> names { "flomo", "obsidian", "apple_mail", "apple_notes",
        "apple_reminders", "apple_calendar", "things", "todoist", "notion", "gmail", "google_calendar", "remote_mcp" };
};

template <> struct RawValueTable<ConnectedAppTransportKind> {
    static constexpr std::array<const char*, 5> names { "native_api", "local_file", "webhook", "oauth_api", "mcp" };
};

} // namespace venkal
