#pragma once

#include "app/learning/cards/learning_card.h"
#include "app/learning/cards/learning_card_format.h"
#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

struct LearningCardRequest;

// What became of one learning-card request.
enum class LearningCardStatus { generated, empty, failed, disabled, cancelled, outcomeUnknown };

template <> struct RawValueTable<LearningCardStatus> {
    static constexpr std::array<const char*, 6> names { "generated", "empty", "failed", "disabled", "cancelled",
        "outcome_unknown" };
};

// Why the backend could not complete a card.
enum class LearningCardFailureReason {
    invalidJSON,
    invalidShape,
    blankExpression,
    blankExplanation,
    expressionNotVerbatim,
    sourceNotVerbatim,
    unsupportedExplanationLanguage,
    explanationLanguageMismatch,
    characterBudgetExceeded,
    providerTimeout,
    providerTransport,
    providerHTTP,
    providerResponseInvalid,
    providerRefusal,
    providerTruncated,
    providerContentFilter,
    providerIncomplete,
    invalidLearningOptions,
    invalidRequest,
    internalError,
};

template <> struct RawValueTable<LearningCardFailureReason> {
    static constexpr std::array<const char*, 20> names { "invalid_json", "invalid_shape", "blank_expression",
        "blank_explanation", "expression_not_verbatim", "source_not_verbatim", "unsupported_explanation_language",
        "explanation_language_mismatch", "character_budget_exceeded", "provider_timeout", "provider_transport",
        "provider_http", "provider_response_invalid", "provider_refusal", "provider_truncated",
        "provider_content_filter", "provider_incomplete", "invalid_learning_options", "invalid_request",
        "internal_error" };
};

// Which language the backend wrote a card's explanations in.
enum class LearningCardExplanationSelection { source, interface, ambiguousSourceInterface };

template <> struct RawValueTable<LearningCardExplanationSelection> {
    static constexpr std::array<const char*, 3> names { "source", "interface", "ambiguous_source_interface" };
};

// The outcome of one learning-card request for one history entry: the backend's learning
// record (its wire form has no storage version), or one made here when no usable record came.
// Stored on the translation's history entry with "storage_version" 2.
struct LearningCardOutcome {
    LearningCardStatus status = LearningCardStatus::outcomeUnknown;
    std::optional<LearningCardFailureReason> failureReason;
    std::optional<LearningCard> card;
    qint64 chars = 0;
    qint64 droppedVerbatim = 0;
    qint64 droppedBudget = 0;
    qint64 durationMs = 0;
    std::optional<QString> companionDeliveryID;
    std::optional<QString> parentValueDeliveryID;
    LearningCardFormat cardFormat = LearningCardFormat::legacyV1;
    std::optional<QString> explanationLanguageCode;
    std::optional<LearningCardExplanationSelection> explanationLanguageSelection;

    // The wire form or the stored form; every check of the card's format, all or nothing.
    static JsonResult<LearningCardOutcome> decode(const QJsonObject& object, const QString& path = QString());
    // The stored form, "storage_version" 2.
    QJsonObject toJson() const;

    // A decoded backend outcome fits the request it answers: ids, format, the card's quotes of
    // the translation and its explanation language.
    bool isValidResponse(const LearningCardRequest& request) const;
    // An outcome without a card, made here, for the request; a duration below 1 ms is 0.
    static LearningCardOutcome local(LearningCardStatus status, const LearningCardRequest& request, qint64 durationMs);

    bool operator==(const LearningCardOutcome&) const = default;
};

namespace learning_card_languages {

// The 14 codes a card may be explained in.
bool isSourceCode(const QString& code);
// The codes of the eight interface languages.
bool isInterfaceCode(const QString& code);

} // namespace learning_card_languages

} // namespace venkal
