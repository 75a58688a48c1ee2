#pragma once

#include "app/storage/raw_value_enum.h"

#include <QString>

namespace venkal {

// The kind of request a voice workflow answered. Stored as its raw text; a text this build
// does not know makes the record that holds it unreadable.
enum class VoiceWorkflowIntentCategory { note, emailDraft, task, reply, other };

template <> struct RawValueTable<VoiceWorkflowIntentCategory> {
    static constexpr std::array<const char*, 5> names { "note", "email_draft", "task", "reply", "other" };
};

enum class InterfaceLanguage;

namespace voice_workflow_intent_category {
// The category's name in the interface language.
QString title(VoiceWorkflowIntentCategory category, InterfaceLanguage language);
} // namespace voice_workflow_intent_category

} // namespace venkal
