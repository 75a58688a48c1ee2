#pragma once

#include "app/actions/content_action_kind.h"
#include "app/assistants/text/expression_output_length.h"
#include "app/localization/interface_language.h"
#include "app/settings/translation_target_language.h"
#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace venkal {

struct ContentActionDefinition;

// The option groups a built-in content action can offer.
enum class ContentActionParameterKind {
    targetLanguage,
    outputLanguage,
    register_, // "register" is a C++ keyword
    length,
    format,
    detail,
    depth,
    mode,
    tone,
};

enum class ContentActionRegister { formal, neutral, casual };
enum class SummaryFormat { bullets, paragraph };
enum class SummaryDetail { brief, detailed };
enum class ExplanationDepth { plain, professional };
enum class RewriteMode { polish, shorten, expand };
enum class RewriteTone { preserve, professional, friendly, polite, direct };

template <> struct RawValueTable<ContentActionRegister> {
    static constexpr std::array<const char*, 3> names { "formal", "neutral", "casual" };
};
template <> struct RawValueTable<SummaryFormat> {
    static constexpr std::array<const char*, 2> names { "bullets", "paragraph" };
};
template <> struct RawValueTable<SummaryDetail> {
    static constexpr std::array<const char*, 2> names { "brief", "detailed" };
};
template <> struct RawValueTable<ExplanationDepth> {
    static constexpr std::array<const char*, 2> names { "plain", "professional" };
};
template <> struct RawValueTable<RewriteMode> {
    static constexpr std::array<const char*, 3> names { "polish", "shorten", "expand" };
};
template <> struct RawValueTable<RewriteTone> {
    static constexpr std::array<const char*, 5> names { "preserve", "professional", "friendly", "polite", "direct" };
};

// The groups of an action kind, in the order the panel shows them: translate offers the
// target language and the register; summarize, explain and rewrite an output language and
// their own menus; every other kind nothing.
std::vector<ContentActionParameterKind> parameterKinds(ContentActionKind kind);
// Format, detail, depth, mode and tone: the groups shown as a menu under a catalog key.
bool isMenuParameter(ContentActionParameterKind kind);
// "format", "detail", "depth", "mode", "tone"; empty for the other kinds.
QString parameterKey(ContentActionParameterKind kind);
// The raw values a menu offers, in order; the first is the one in effect while unset.
QStringList menuOptions(ContentActionParameterKind kind);

// Formal and casual through the catalog; neutral is the value label of "preserve".
QString title(ContentActionRegister value, InterfaceLanguage language);
QString title(ExpressionOutputLength value, InterfaceLanguage language);

// The chosen options of the open built-in action; an unset field keeps the action's default.
struct ContentActionParameterValues {
    std::optional<TranslationTargetLanguage> targetLanguage;
    std::optional<TranslationTargetLanguage> outputLanguage;
    std::optional<ContentActionRegister> register_;
    std::optional<ExpressionOutputLength> length;
    std::optional<SummaryFormat> format;
    std::optional<SummaryDetail> detail;
    std::optional<ExplanationDepth> depth;
    std::optional<RewriteMode> mode;
    std::optional<RewriteTone> tone;

    // The raw value in effect for a menu key: the field's, else the menu's first option.
    QString selectedOption(const QString& key) const;
    // A copy with the menu field of `key` set to the option with that raw value (unchanged for
    // an unknown key or value).
    ContentActionParameterValues withOption(const QString& key, const QString& option) const;

    // The defaults of the kind's fields: the given target language, neutral register, bullets,
    // brief, plain, polish, preserve; the output language stays unset.
    static ContentActionParameterValues defaults(ContentActionKind kind, TranslationTargetLanguage targetLanguage);
    // Only the fields the kind uses; every field unset for kinds without parameters.
    ContentActionParameterValues filtered(ContentActionKind kind) const;
    // Field by field: this record's value where set, else `fallback`'s.
    ContentActionParameterValues over(const ContentActionParameterValues& fallback) const;
    bool isEmpty() const;

    // The option map of a built-in request: only for a built-in definition of the table whose
    // kind is `actionKind`, and a prompt that is not the user's own. Languages never go in it.
    static std::optional<QMap<QString, QString>> actionOptions(const ContentActionParameterValues& values,
        const ContentActionDefinition* definition, std::optional<ContentActionKind> actionKind, bool customPrompt);

    // The field names as keys, each written only when set; an unknown raw value fails the record.
    static JsonResult<ContentActionParameterValues> decode(const QJsonValue& value, const QString& path);
    QJsonObject toJson() const;

    friend bool operator==(const ContentActionParameterValues&, const ContentActionParameterValues&) = default;
};

} // namespace venkal
