#pragma once

namespace venkal {

// The kind of a saved workflow connector, in declaration order.
enum class VoiceWorkflowConnectorKind {
    flomoMCP,
    obsidianVault,
    appleMail,
    appleNotes,
    appleReminders,
    appleCalendar,
    thingsURLScheme,
    todoistAPI,
    notionAPI,
    gmailAPI,
    googleCalendarAPI,
    remoteMCP,
};

}  // namespace venkal
