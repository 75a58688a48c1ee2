#include "app/learning/cards/learning_card_outcome.h"

#include "app/catalog/official_catalog.h"
#include "app/learning/cards/learning_card_text.h"
#include "app/learning/translation_learning_cards.h"

#include <array>

namespace venkal {

using learning_card_text::corrupted;

namespace learning_card_languages {

bool isSourceCode(const QString& code)
{
    static constexpr std::array<const char*, 14> codes { "en", "es", "de", "fr", "pt", "zh", "ja", "ko", "it", "nl",
        "pl", "tr", "ru", "sv" };
    return std::any_of(codes.cbegin(), codes.cend(), [&](const char* known) { return code == QLatin1String(known); });
}

bool isInterfaceCode(const QString& code)
{
    for (std::size_t index = 0; index < RawValueTable<InterfaceLanguage>::names.size(); ++index) {
        if (code == OfficialCatalog::languageCode(InterfaceLanguage(index)))
            return true;
    }
    return false;
}

} // namespace learning_card_languages

namespace {

using learning_card_languages::isInterfaceCode;
using learning_card_languages::isSourceCode;
using Selection = LearningCardExplanationSelection;

constexpr qint64 storageVersion = 2;

QString interfaceCode(InterfaceLanguage language)
{
    return OfficialCatalog::languageCode(language);
}

// The language rule of the reading-layout formats: explained in the spoken language, or in
// one that is at once the spoken and the interface language.
bool readingDeclarationIsValid(const std::optional<QString>& code, const std::optional<Selection>& selection)
{
    if (!code || !isSourceCode(*code) || !selection)
        return false;
    return *selection == Selection::source || (*selection == Selection::ambiguousSourceInterface && isInterfaceCode(*code));
}

bool compactDeclarationIsValid(const std::optional<QString>& code, const std::optional<Selection>& selection)
{
    if (!code || !isSourceCode(*code) || !selection)
        return false;
    return *selection == Selection::source || isInterfaceCode(*code);
}

// A compact, selective or contrastive outcome of another status: "card" is there, and null.
JsonResult<bool> checkNoCard(const QJsonObject& object, const QString& path, qint64 chars, const char* error)
{
    const auto found = object.constFind(QStringLiteral("card"));
    if (found == object.constEnd())
        return Unexpected { json::keyNotFound(json::joinPath(path, QStringLiteral("card")), QStringLiteral("card")) };
    if (!found->isNull() || chars != 0)
        return Unexpected { corrupted(json::joinPath(path, QStringLiteral("card")), error) };
    return true;
}

// The fixed texts of a reading-layout format's outcome.
struct ReadingResultErrors {
    const char* nonGenerated;
    const char* wireKeys;
    const char* result;
};

// The card of a reading-layout outcome: none unless generated; a generated card in the wire
// form carries "items" alone, and must match the outcome's count and language declaration.
template <class Card>
JsonResult<std::optional<LearningCard>> readingCardOf(const QJsonObject& object, const QString& path, bool wireForm,
    const LearningCardOutcome& outcome, ReadingResultErrors errors)
{
    if (outcome.status != LearningCardStatus::generated) {
        VENKAL_JSON_TRY(none, checkNoCard(object, path, outcome.chars, errors.nonGenerated));
        Q_UNUSED(none);
        return std::optional<LearningCard> {};
    }
    const QString at = json::joinPath(path, QStringLiteral("card"));
    VENKAL_JSON_TRY(cardObject, json::readRequired(object, QStringLiteral("card"), path, json::readObject));
    if (wireForm && learning_card_text::keys(cardObject) != QSet<QString> { QStringLiteral("items") })
        return Unexpected { corrupted(at, errors.wireKeys) };
    VENKAL_JSON_TRY(card, Card::decode(cardObject, at));
    if (card.chars() != outcome.chars
        || !readingDeclarationIsValid(outcome.explanationLanguageCode, outcome.explanationLanguageSelection))
        return Unexpected { corrupted(at, errors.result) };
    return std::optional<LearningCard>(LearningCard(card));
}

bool sameID(const std::optional<QString>& outcomeID, const QString& requestID)
{
    return !outcomeID || outcomeID->toLower() == requestID.toLower();
}

} // namespace

JsonResult<LearningCardOutcome> LearningCardOutcome::decode(const QJsonObject& object, const QString& path)
{
    VENKAL_JSON_TRY(version, json::readOptional(object, QStringLiteral("storage_version"), path, json::readInt64));
    if (version && *version != storageVersion)
        return Unexpected { corrupted(json::joinPath(path, QStringLiteral("storage_version")),
            "Unsupported learning storage version") };
    const bool wireForm = !version;

    LearningCardOutcome outcome;
    VENKAL_JSON_TRY(status,
        json::readRequired(object, QStringLiteral("status"), path, json::readRawValue<LearningCardStatus>));
    outcome.status = status;
    // A reason the backend names badly is only left out: the outcome still says it failed.
    if (status == LearningCardStatus::failed)
        outcome.failureReason = fromRawValue<LearningCardFailureReason>(
            object.value(QStringLiteral("failure_reason")).toString());
    VENKAL_JSON_TRY(format, json::readOr(object, QStringLiteral("card_format"), path,
                                json::readRawValue<LearningCardFormat>, LearningCardFormat::legacyV1));
    outcome.cardFormat = format;
    VENKAL_JSON_TRY(chars, json::readOr(object, QStringLiteral("chars"), path, json::readInt64, qint64(0)));
    VENKAL_JSON_TRY(droppedVerbatim, json::readOr(object, QStringLiteral("dropped_verbatim"), path, json::readInt64, qint64(0)));
    VENKAL_JSON_TRY(droppedBudget, json::readOr(object, QStringLiteral("dropped_budget"), path, json::readInt64, qint64(0)));
    VENKAL_JSON_TRY(durationMs, json::readOr(object, QStringLiteral("duration_ms"), path, json::readInt64, qint64(0)));
    VENKAL_JSON_TRY(companion, json::readOptional(object, QStringLiteral("companion_delivery_id"), path, json::readString));
    VENKAL_JSON_TRY(parent, json::readOptional(object, QStringLiteral("parent_value_delivery_id"), path, json::readString));
    VENKAL_JSON_TRY(code, json::readOptional(object, QStringLiteral("explanation_language_code"), path, json::readString));
    VENKAL_JSON_TRY(selection, json::readOptional(object, QStringLiteral("explanation_language_selection"), path,
                                   json::readRawValue<LearningCardExplanationSelection>));
    outcome.chars = chars;
    outcome.droppedVerbatim = droppedVerbatim;
    outcome.droppedBudget = droppedBudget;
    outcome.durationMs = durationMs;
    outcome.companionDeliveryID = companion;
    outcome.parentValueDeliveryID = parent;
    outcome.explanationLanguageCode = code;
    outcome.explanationLanguageSelection = selection;

    const bool generated = status == LearningCardStatus::generated;
    const QString cardPath = json::joinPath(path, QStringLiteral("card"));
    switch (format) {
    case LearningCardFormat::compactV1: {
        if (!generated) {
            VENKAL_JSON_TRY(none, checkNoCard(object, path, chars, "Invalid non-generated compact result"));
            Q_UNUSED(none);
            break;
        }
        VENKAL_JSON_TRY(cardObject, json::readRequired(object, QStringLiteral("card"), path, json::readObject));
        VENKAL_JSON_TRY(card, CompactLearningCard::decode(cardObject, cardPath));
        if (!card.isValid() || card.chars() != chars || !compactDeclarationIsValid(code, selection))
            return Unexpected { corrupted(cardPath, "Invalid compact learning result") };
        outcome.card = LearningCard(card);
        break;
    }
    case LearningCardFormat::selectiveV2: {
        VENKAL_JSON_TRY(card, readingCardOf<SelectiveLearningCard>(object, path, wireForm, outcome,
                                  { "Invalid non-generated selective result", "Invalid selective wire card keys",
                                      "Invalid selective result" }));
        outcome.card = card;
        break;
    }
    case LearningCardFormat::contrastiveV3: {
        VENKAL_JSON_TRY(card, readingCardOf<ContrastiveLearningCard>(object, path, wireForm, outcome,
                                  { "Invalid non-generated contrastive result", "Invalid contrastive wire card keys",
                                      "Invalid contrastive result" }));
        outcome.card = card;
        break;
    }
    case LearningCardFormat::legacyV1: {
        VENKAL_JSON_TRY(cardObject, json::readOptional(object, QStringLiteral("card"), path, json::readObject));
        if (!cardObject)
            break;
        VENKAL_JSON_TRY(card, LearningCard::decode(*cardObject, cardPath));
        if (card.format() != LearningCardFormat::legacyV1)
            return Unexpected { corrupted(json::joinPath(path, QStringLiteral("card_format")), "Mismatched learning format") };
        outcome.card = std::move(card);
        break;
    }
    }
    return outcome;
}

QJsonObject LearningCardOutcome::toJson() const
{
    QJsonObject object { { QStringLiteral("storage_version"), storageVersion },
        { QStringLiteral("status"), rawValue(status) }, { QStringLiteral("card_format"), rawValue(cardFormat) },
        { QStringLiteral("card"), card ? QJsonValue(card->toJson()) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("chars"), chars }, { QStringLiteral("dropped_verbatim"), droppedVerbatim },
        { QStringLiteral("dropped_budget"), droppedBudget }, { QStringLiteral("duration_ms"), durationMs } };
    if (failureReason)
        object.insert(QStringLiteral("failure_reason"), rawValue(*failureReason));
    if (companionDeliveryID)
        object.insert(QStringLiteral("companion_delivery_id"), *companionDeliveryID);
    if (parentValueDeliveryID)
        object.insert(QStringLiteral("parent_value_delivery_id"), *parentValueDeliveryID);
    if (explanationLanguageCode)
        object.insert(QStringLiteral("explanation_language_code"), *explanationLanguageCode);
    if (explanationLanguageSelection)
        object.insert(QStringLiteral("explanation_language_selection"), rawValue(*explanationLanguageSelection));
    return object;
}

bool LearningCardOutcome::isValidResponse(const LearningCardRequest& request) const
{
    if (status == LearningCardStatus::cancelled || status == LearningCardStatus::outcomeUnknown)
        return false;
    if (!sameID(companionDeliveryID, request.companionDeliveryID) || !sameID(parentValueDeliveryID, request.parentValueDeliveryID))
        return false;
    const std::optional<LearningCardFormat> requested
        = request.cardFormat ? fromRawValue<LearningCardFormat>(*request.cardFormat) : std::nullopt;
    if (requested && usesReadingLayout(*requested) && cardFormat != *requested)
        return false;
    if (status != LearningCardStatus::generated)
        return !card && chars == 0;
    if (!card || !card->isDisplayable())
        return false;
    const QString interface = interfaceCode(request.interfaceLanguage);
    // Literal, case-sensitive UTF-16 search: a quote must stand in the translation as delivered.
    const auto quoted = [&](const QString& text) { return request.translationText.contains(text, Qt::CaseSensitive); };
    if (card->as<LegacyLearningCard>())
        return true;
    if (const auto* compact = card->as<CompactLearningCard>()) {
        if (!quoted(compact->expression) || !explanationLanguageCode || !explanationLanguageSelection)
            return false;
        const QString& code = *explanationLanguageCode;
        if (request.explanationLanguage == QLatin1String("interface"))
            return *explanationLanguageSelection == Selection::interface && code == interface;
        switch (*explanationLanguageSelection) {
        case Selection::source:
            return isSourceCode(code);
        case Selection::ambiguousSourceInterface:
            return code == interface;
        case Selection::interface:
            return false;
        }
        return false;
    }
    if (const auto* selective = card->as<SelectiveLearningCard>()) {
        for (const SelectiveLearningItem& item : selective->items) {
            if (!quoted(item.expression))
                return false;
        }
    } else if (const auto* contrastive = card->as<ContrastiveLearningCard>()) {
        for (const ContrastiveLearningItem& item : contrastive->items) {
            if (!quoted(item.target))
                return false;
        }
    }
    if (!explanationLanguageCode || !explanationLanguageSelection)
        return false;
    if (*explanationLanguageSelection == Selection::source)
        return isSourceCode(*explanationLanguageCode);
    if (*explanationLanguageSelection == Selection::ambiguousSourceInterface)
        return *explanationLanguageCode == interface;
    return false;
}

LearningCardOutcome LearningCardOutcome::local(LearningCardStatus status, const LearningCardRequest& request, qint64 durationMs)
{
    LearningCardOutcome outcome;
    outcome.status = status;
    outcome.durationMs = durationMs < 1 ? 0 : durationMs;
    outcome.companionDeliveryID = request.companionDeliveryID;
    outcome.parentValueDeliveryID = request.parentValueDeliveryID;
    outcome.cardFormat = request.cardFormat ? fromRawValue<LearningCardFormat>(*request.cardFormat).value_or(LearningCardFormat::legacyV1)
                                            : LearningCardFormat::legacyV1;
    return outcome;
}

} // namespace venkal
