#pragma once

#include "app/assistants/agents/agent_flow_kind.h"
#include "app/assistants/agents/expression_agent_mode.h"
#include "app/assistants/agents/expression_agent_origin.h"
#include "app/assistants/agents/expression_agent_remote_sync_state.h"
#include "app/assistants/text/expression_output_length.h"
#include "app/localization/interface_language.h"
#include "app/recording/voice_capture_operation.h"
#include "app/settings/dictation_mode.h"
#include "app/settings/expression_input_language.h"
#include "app/settings/smart_reply_style.h"
#include "app/settings/smart_translate_style.h"
#include "app/settings/translation_target_language.h"
#include "app/shortcuts/hotkey.h"
#include "app/storage/json_decoding.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

template <> struct RawValueTable<ExpressionAgentMode> {
    static constexpr std::array<const char*, 6> names { "polish", "reply", "translate", "smart_processing", "write",
        "workflow" };
};

template <> struct RawValueTable<ExpressionAgentOrigin> {
    static constexpr std::array<const char*, 4> names { "custom", "core_builtin", "official_market", "official_agent" };
};

template <> struct RawValueTable<DictationMode> {
    static constexpr std::array<const char*, 2> names { "fast", "enhanced" };
};

// The colour of an assistant's card; the views own the colours themselves.
enum class ExpressionAgentAccent { violet, cyan, blue, amber };

template <> struct RawValueTable<ExpressionAgentAccent> {
    static constexpr std::array<const char*, 4> names { "violet", "cyan", "blue", "amber" };
};

namespace expression_agent_mode {
// "AI Dictation", "Smart Reply", ...: English and Chinese as written, the smart actions and voice
// command titles fixed in every language, the others through the catalog.
QString title(ExpressionAgentMode mode, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});
// The modes the assistant editor offers for a custom assistant: write, workflow, polish, translate.
const std::array<ExpressionAgentMode, 4>& customCases();
// Every mode but smart actions.
bool isAvailableForCustomAgents(ExpressionAgentMode mode);
} // namespace expression_agent_mode

namespace expression_output_length {
QString title(ExpressionOutputLength length, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});
} // namespace expression_output_length

// One assistant of the user's workspace: built-in (fixed identifier), official (from the
// catalog) or custom. Every stored key is a member; the JSON key of a member is its name.
struct ExpressionAgent {
    QUuid id;
    QString name;
    QString summary;
    QString instructions;
    Hotkey shortcut = Hotkey::off();
    ExpressionAgentMode mode = ExpressionAgentMode::polish;
    std::optional<TranslationTargetLanguage> translationTargetLanguage;
    ExpressionInputLanguage inputLanguage = ExpressionInputLanguage::automatic;
    std::optional<SmartReplyStyle> replyStyle;
    std::optional<SmartTranslateStyle> translateStyle;
    QString scenarioHint;
    QString audienceHint;
    QString guardrails;
    QString signaturePhrases;
    ExpressionOutputLength outputLength = ExpressionOutputLength::balanced;
    // A retired switch kept only in the stored form: always read and written as false.
    bool enhancedPolishEnabled = false;
    // Read only for the built-in AI dictation assistant.
    DictationMode dictationMode = DictationMode::fast;
    ExpressionAgentRemoteSyncState remoteSyncState = ExpressionAgentRemoteSyncState::localOnly;
    ExpressionAgentAccent accent = ExpressionAgentAccent::violet;
    QString symbol = QStringLiteral("sparkles");
    ExpressionAgentOrigin origin = ExpressionAgentOrigin::custom;
    std::optional<QString> sourceOfficialAgentID;
    std::optional<QString> sourceOfficialAgentVersion;
    std::optional<QString> sourceTemplateHash;
    std::optional<QString> officialAgentID;
    bool isBuiltIn = false;
    // Successful runs with the assistant.
    qint64 usageCount = 0;
    QDateTime createdAt;
    // Place in the assistant list; -1 until the workspace gives one.
    qint64 sortOrder = -1;
    // Whether a custom voice-command assistant may use connected apps, and which.
    bool workflowAppsEnabled = false;
    QList<VoiceWorkflowConnectorKind> workflowAllowedConnectorKinds;
    // The backend's time of last change of the copy this computer last read or wrote, for a
    // custom assistant: a copy changed there since is another device's work, never overwritten
    // without a word. Absent when unknown (never read, or a document from before it was kept);
    // stored only when known, so older documents read as they are.
    std::optional<QDateTime> remoteUpdatedAt;
    // A digest of the copy last sent in an update that no answer confirmed: the backend may
    // have applied it, and a backend copy that matches it is then this computer's own write,
    // not another device's, also after a restart. Absent once an answer came; stored only when
    // present, so older documents read as they are.
    std::optional<QString> remoteUnansweredCopyDigest;

    // "id" is required; a missing or null key takes its default (`createdAt` the decoding
    // moment; origin and sync state follow "isBuiltIn"; a custom voice-command assistant may
    // use connected apps). A value of the wrong type or a word outside a vocabulary fails the
    // record. "enhancedPolishEnabled" is never read.
    static JsonResult<ExpressionAgent> decode(const QJsonValue& value, const QString& path = {},
        const QDateTime& decodedAt = QDateTime::currentDateTimeUtc());
    // All 31 keys; absent target language and styles as null, absent official texts, an
    // unknown backend time and the digest of no unanswered copy left out.
    QJsonObject toJson() const;

    // The record the editor starts a custom assistant from: a new identifier, created now, a
    // writing workflow with the document symbol and the amber accent.
    static ExpressionAgent newCustomDraft();

    // The record cleaned as it is stored: texts trimmed, official identifiers trimmed (blank
    // ones dropped), built-ins and official agents synced, a built-in marked core built-in, an
    // official catalog agent in write mode, connected-app access only where it applies, a
    // blank symbol "sparkles", a negative usage count 0. The texts of an older "优化助手"
    // are upgraded. No length limit applies.
    ExpressionAgent normalized() const;

    // A name, and instructions unless the assistant is official or a custom translator.
    bool isValid() const;
    // A custom voice-command assistant.
    bool supportsWorkflowAppAccess() const;
    AgentFlowKind flowKind() const;
    // The other record's connected-app settings on this one when it is a custom voice-command
    // assistant (then normalized); this record unchanged otherwise.
    ExpressionAgent preservingCustomWorkflowAppAccess(const ExpressionAgent& other) const;

    // What a recording with the assistant is for.
    VoiceCaptureOperation captureOperation(TranslationTargetLanguage defaultTargetLanguage) const;
    // The assistant's own target; for the built-in voice translation, Spanish from English and
    // Chinese from anything else (the default without a preferred source); else the preferred
    // source, else the default.
    TranslationTargetLanguage resolvedTranslationTargetLanguage(const QString& text,
        std::optional<TranslationTargetLanguage> preferredSourceLanguage,
        TranslationTargetLanguage defaultTargetLanguage) const;
    // The distinct kinds in their declaration order.
    static QList<VoiceWorkflowConnectorKind> normalizedWorkflowConnectorKinds(
        const QList<VoiceWorkflowConnectorKind>& kinds);

    // The instruction blocks sent with AI requests, at most `maxCharacters` graphemes:
    // "Agent Instructions" and "Agent Summary"; the translation block has "Agent Context"
    // (scenario, audience, guardrails, signature phrases) between them.
    QString customPolishPromptPayload(int maxCharacters) const;
    QString customReplyPromptPayload(int maxCharacters) const;
    QString customTranslatePromptPayload(int maxCharacters) const;
    // Titled sections ("Title:\n" and the body, a blank line between sections), blank bodies
    // left out, each body cut so the whole stays within `maxCharacters` graphemes; trimmed.
    // Empty for a limit below 1.
    static QString compactPromptSections(const QList<QPair<QString, QString>>& sections, int maxCharacters);

    // For an active built-in, its kind's current definition in the language on every field that
    // still holds one of the kind's managed values (an emptied text included), the user's own
    // values kept; any other assistant unchanged.
    ExpressionAgent applyingBuiltInDefinition(
        InterfaceLanguage language, const LocalizedTextLookup& catalog = {}) const;
    // The kind's whole default in the language, keeping only identity, usage, creation and place.
    ExpressionAgent restoredBuiltInDefaults(InterfaceLanguage language, const LocalizedTextLookup& catalog = {}) const;
    // Whether the editor's restore would change a setting the user sees.
    bool differsFromBuiltInDefaults(InterfaceLanguage language, const LocalizedTextLookup& catalog = {}) const;
    // An old shortcut of the kind (or a switched-off dictation or voice command shortcut) becomes
    // the kind's default.
    ExpressionAgent applyingBuiltInShortcutMigration() const;

    // The active built-ins as a first launch creates them, in the kinds' order.
    static QList<ExpressionAgent> defaultBuiltIns(
        InterfaceLanguage language = InterfaceLanguage::chinese, const LocalizedTextLookup& catalog = {});

    bool operator==(const ExpressionAgent&) const = default;
};

} // namespace venkal
