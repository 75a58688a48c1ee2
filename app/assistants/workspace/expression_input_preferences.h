#pragma once

#include "app/settings/expression_input_language.h"
#include "app/settings/translation_target_language.h"
#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// The user's answer to whether corrections of inserted text may be learned. Stored as its
// raw value.
enum class CorrectionLearningConsent { notAsked, enabled, disabled };

template <> struct RawValueTable<CorrectionLearningConsent> {
    static constexpr std::array<const char*, 3> names { "not_asked", "enabled", "disabled" };
};

// The two-letter code a recognizer is given for a spoken language; empty for automatic
// detection.
QString transcriptionLanguageCode(ExpressionInputLanguage language);

// The user's choices about spoken input: the workspace's `inputPreferences`. Keys of the
// stored record this build does not know stay in `otherFields` and are written back.
struct ExpressionInputPreferences {
    bool multilingualInputEnabled = true;
    bool smartCorrectionEnabled = true;
    bool contextSharingEnabled = true;
    CorrectionLearningConsent correctionLearningConsent = CorrectionLearningConsent::notAsked;
    ExpressionInputLanguage inputLanguage = ExpressionInputLanguage::automatic;
    TranslationTargetLanguage translationTargetLanguage = TranslationTargetLanguage::english;
    QJsonObject otherFields;

    // Each key optional (missing or null: its default); a value of the wrong type or an unknown
    // vocabulary word fails the whole record.
    static JsonResult<ExpressionInputPreferences> decode(const QJsonValue& value, const QString& path = {});
    // All six keys, and the unknown ones as read.
    QJsonObject toJson() const;

    // The output language matching the spoken one; none for automatic detection.
    std::optional<TranslationTargetLanguage> preferredAgentOutputLanguage() const;
    // The recognition language of a new recording; empty (detection) with mixed-language
    // input on or automatic detection.
    QString transcriptionLanguageCode() const;

    bool operator==(const ExpressionInputPreferences&) const = default;
};

} // namespace venkal
