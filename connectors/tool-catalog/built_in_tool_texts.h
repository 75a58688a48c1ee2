#pragma once

#include "voice-workflows/plan/voice_workflow_vocabularies.h"

#include <QString>
#include <QStringList>

namespace venkal {

// The fixed row of one built-in connector tool as the planner reads it. Every character of the
// description and schema is part of the planner's prompt and of the argument names it answers
// with, so the texts are kept exactly as published, never re-serialised.
struct BuiltInToolText {
    QString providerID;
    QString toolName;
    QString description;
    QString inputSchemaJSON;
    VoiceWorkflowActionSafetyPolicy safetyPolicy = VoiceWorkflowActionSafetyPolicy::personalCapture;
};

namespace built_in_tools {

const BuiltInToolText& flomoWebhook();
// The create tool's name and schema are the server's; only the description is ours.
const QString& flomoMCPDescription();
const BuiltInToolText& obsidian();
const BuiltInToolText& appleMail();
const BuiltInToolText& appleNotes();
const BuiltInToolText& appleReminders();
const BuiltInToolText& appleCalendarWorkflow();
// The voice-command calendar tool; its schema is made per catalog from the calendar tokens.
const BuiltInToolText& appleCalendarVoiceCommand();
const BuiltInToolText& things();
const BuiltInToolText& todoist();
const BuiltInToolText& notion();

// The voice-command calendar schema with "enum" the tokens in their order, compact, keys sorted.
QString appleCalendarVoiceCommandSchema(const QStringList& targetTokens);

} // namespace built_in_tools

} // namespace venkal
