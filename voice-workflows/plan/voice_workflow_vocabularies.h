#pragma once

#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_intent_category.h"

#include <QString>

namespace venkal {

enum class InterfaceLanguage;

// What a planned workflow step does with the spoken text, the shape of the written item, and
// how carefully the write is treated. Each travels as its raw text and decodes strictly (see
// json::readRawValue); titles are fixed texts in the eight interface languages.
enum class VoiceWorkflowActionMode { transcribe, cleanUp, rewrite, structure, draft, taskExtract };

template <> struct RawValueTable<VoiceWorkflowActionMode> {
    static constexpr std::array<const char*, 6> names { "transcribe", "clean_up", "rewrite", "structure", "draft", "task_extract" };
};

enum class VoiceWorkflowFormatProfile { plainText, flomoMemo, emailDraft, notionPage, obsidianNote, blogPost, taskItem, genericMCP };

template <> struct RawValueTable<VoiceWorkflowFormatProfile> {
    static constexpr std::array<const char*, 8> names { "plain_text", "flomo_memo", "email_draft", "notion_page", "obsidian_note", "blog_post", "task_item", "generic_mcp" };
};

enum class VoiceWorkflowActionSafetyPolicy { personalCapture, workspaceCreate, communicationDraft, externalUnknown };

template <> struct RawValueTable<VoiceWorkflowActionSafetyPolicy> {
    static constexpr std::array<const char*, 4> names { "personal_capture", "workspace_create", "communication_draft", "external_unknown" };
};

QString voiceWorkflowTitle(VoiceWorkflowActionMode mode, InterfaceLanguage language);
QString voiceWorkflowTitle(VoiceWorkflowFormatProfile profile, InterfaceLanguage language);
QString voiceWorkflowTitle(VoiceWorkflowActionSafetyPolicy policy, InterfaceLanguage language);
QString voiceWorkflowTitle(VoiceWorkflowIntentCategory category, InterfaceLanguage language);

// What an operation kind ("create_note", ...) stands for when a step does not say: matched
// exactly; any other kind, "none" included, is `other` transcribed as generic MCP content.
struct VoiceWorkflowOperationDefaults {
    VoiceWorkflowIntentCategory intentCategory = VoiceWorkflowIntentCategory::other;
    VoiceWorkflowActionMode actionMode = VoiceWorkflowActionMode::transcribe;
    VoiceWorkflowFormatProfile formatProfile = VoiceWorkflowFormatProfile::genericMCP;

    static VoiceWorkflowOperationDefaults forKind(const QString& kind);
};

} // namespace venkal
