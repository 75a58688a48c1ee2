#include "voice-workflows/clarification/voice_workflow_capability_family.h"

#include <array>

namespace venkal {

std::optional<VoiceWorkflowCapabilityFamily> voiceWorkflowCapabilityFamily(const QString& capability)
{
    using Family = VoiceWorkflowCapabilityFamily;
    struct Words {
        Family family;
        std::array<const char*, 4> parts;
    };
    // Matched as parts of the value: "google_calendar", "todo_list", "邮箱账号".
    static constexpr std::array<Words, 5> words { {
        { Family::calendar, { "calendar", "日历", "日程", nullptr } },
        { Family::reminders, { "reminder", "提醒", nullptr, nullptr } },
        { Family::email, { "gmail", "email", "mail", "邮箱" } },
        { Family::notes, { "note", "备忘录", "笔记", nullptr } },
        { Family::tasks, { "task", "todo", "任务", nullptr } },
    } };
    const QString value = capability.trimmed().toLower();
    for (const Words& entry : words) {
        for (const char* part : entry.parts) {
            if (part && value.contains(QString::fromUtf8(part)))
                return entry.family;
        }
    }
    return std::nullopt;
}

} // namespace venkal
