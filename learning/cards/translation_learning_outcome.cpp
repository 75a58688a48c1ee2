#include "learning/cards/translation_learning_outcome.h"

#include "learning/cards/learning_card_presentation_policy.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace venkal {

namespace {

bool sameID(const std::optional<QString>& outcomeID, const QString& requestID)
{
    return outcomeID && outcomeID->toLower() == requestID.toLower();
}

} // namespace

LearningCardOutcome translationLearningOutcome(
    const TranslationLearningTail& tail, bool started, const LearningCardRequest& request)
{
    const LearningCardStatus unconfirmed = started ? LearningCardStatus::outcomeUnknown : LearningCardStatus::cancelled;
    if (tail.failed)
        return LearningCardOutcome::local(unconfirmed, request, 0);
    if (!tail.payload)
        return LearningCardOutcome::local(LearningCardStatus::disabled, request, 0);
    const QJsonDocument document = QJsonDocument::fromJson(*tail.payload);
    if (!document.isObject())
        return LearningCardOutcome::local(unconfirmed, request, 0);
    JsonResult<LearningCardOutcome> decoded = LearningCardOutcome::decode(document.object());
    if (!decoded)
        return LearningCardOutcome::local(unconfirmed, request, 0);
    LearningCardOutcome outcome = std::move(decoded).value();
    if (outcome.status == LearningCardStatus::outcomeUnknown) {
        // The backend's own "unconfirmed" counts only when it is a bare one for this request.
        const bool bare = !outcome.card && outcome.chars == 0 && sameID(outcome.parentValueDeliveryID, request.parentValueDeliveryID)
            && sameID(outcome.companionDeliveryID, request.companionDeliveryID);
        return LearningCardOutcome::local(LearningCardStatus::outcomeUnknown, request, bare ? outcome.durationMs : 0);
    }
    if (!outcome.isValidResponse(request))
        return LearningCardOutcome::local(unconfirmed, request, 0);
    const QMap<LearningCardTiming::Stage, qint64> timings = LearningCardTiming::serverValues(*tail.payload);
    for (auto it = timings.cbegin(); it != timings.cend(); ++it)
        LearningCardTiming::record(it.key(), it.value(), request.companionDeliveryID);
    if (outcome.status != LearningCardStatus::failed)
        outcome.failureReason.reset();
    outcome.companionDeliveryID = request.companionDeliveryID;
    outcome.parentValueDeliveryID = request.parentValueDeliveryID;
    return outcome;
}

} // namespace venkal
