#pragma once

#include "app/home/discover_state.h"
#include "app/learning/cards/learning_card_outcome.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace venkal {

// Whether a generated card is shown in the card HUD ("toast") or kept in history only.
namespace LearningCardPresentationPolicy {
// The enabled, current learning item's "surface" text parameter, else "toast"; "history_only"
// without such an item.
QString surface(const DiscoverState& discover);
} // namespace LearningCardPresentationPolicy

// The short status of a card stored on its history entry in internal test mode.
namespace LearningCardDiagnostic {
inline constexpr const char* suppressedHistoryOnly = "suppressed:history_only";
// "status:" and the status word, with ":" and the reason of a failed outcome that has one.
QString status(const LearningCardOutcome& outcome);
QString status(LearningCardStatus status);
// The stored text as the history list shows it: "status (generated)".
QString readable(const QString& diagnostic);
} // namespace LearningCardDiagnostic

// The server's stage timings of a learning card, logged per card in internal test mode.
namespace LearningCardTiming {

enum class Stage {
    token,
    http,
    decode,
    service,
    capture,
    deliveryToRequest,
    deliveryToOutcome,
    deliveryToShown,
    preAuth,
    auth,
    admission,
    model,
    validation,
    settlement,
    serverTotal,
};

QString key(Stage stage);
bool isServerStage(Stage stage);
// The whole milliseconds of the server stages in the payload's "timing_ms" (0 to 3,600,000;
// anything else is left out); empty when the payload has no such object of numbers.
QMap<Stage, qint64> serverValues(const QByteArray& payload);
// One line under "venkal.learning.timing", in internal test mode, for a UUID companion and a
// duration within an hour.
void record(Stage stage, qint64 milliseconds, const QString& companionDeliveryID);

} // namespace LearningCardTiming

} // namespace venkal
