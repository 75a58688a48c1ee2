#pragma once

#include "app/assistants/agents/expression_agent.h"
#include "app/storage/json_decoding.h"
#include "app/storage/raw_value_enum.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

enum class OfficialAgentCategory { all, workCommunication, reply, crossLanguage, fun, aiWorkflow };
template <> struct RawValueTable<OfficialAgentCategory> {
    static constexpr std::array<const char*, 6> names { "all", "work_communication", "reply", "cross_language", "fun",
        "ai_workflow" };
};

// One official assistant template: a preset of assistant settings, shipped with the program.
struct OfficialAgentTemplate {
    QString id;
    QString version;
    OfficialAgentCategory category = OfficialAgentCategory::all;
    ExpressionAgentMode mode = ExpressionAgentMode::write;
    QString name;
    QString summary;
    QString instructions;
    QString scenarioHint;
    QString audienceHint;
    QString guardrails;
    QString signaturePhrases;
    ExpressionOutputLength outputLength = ExpressionOutputLength::balanced;
    ExpressionAgentAccent accent = ExpressionAgentAccent::violet;
    QString symbol;
    std::optional<TranslationTargetLanguage> translationTargetLanguage;
    std::optional<ExpressionInputLanguage> inputLanguage;
    std::optional<SmartReplyStyle> replyStyle;
    std::optional<SmartTranslateStyle> translateStyle;
    QString sampleInput;
    QString sampleOutput;
    QStringList customizableFields;

    // Strict: every required key with a value of its kind, enumerated values exact; an
    // optional key absent or null; unknown keys ignored.
    static JsonResult<OfficialAgentTemplate> decode(const QJsonValue& value, const QString& path);
    // The same keys; an optional field without a value is left out.
    QJsonObject toJson() const;
    bool operator==(const OfficialAgentTemplate&) const = default;
};

// The official assistant templates of the resource "OfficialAgentCatalog.json". One faulty
// element, or any other fault of the resource, gives no templates at all.
struct OfficialAgentCatalog {
    QList<OfficialAgentTemplate> templates;

    // Loaded once per process, on first access, from the application's resources.
    static const OfficialAgentCatalog& bundled();
    // The document's templates, or the empty catalogue for any fault.
    static OfficialAgentCatalog fromDocument(const QByteArray& document);
    // The first template whose id is exactly `id`.
    const OfficialAgentTemplate* templateWithID(const QString& id) const;
};

// The template an assistant was made from: its trimmed source id looked up, none for an
// absent or blank one.
const OfficialAgentTemplate* analyticsOfficialAgentTemplate(const ExpressionAgent& agent, const OfficialAgentCatalog& catalog);

} // namespace venkal
