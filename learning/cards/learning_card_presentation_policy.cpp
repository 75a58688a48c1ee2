#include "learning/cards/learning_card_presentation_policy.h"

#include "app/hub/venkal_runtime_features.h"
#include "learning/cards/learning_discover_reading.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

#include <array>
#include <cmath>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(learningTimingLog, "venkal.learning.timing")

constexpr qint64 timingLimitMs = 3'600'000;

} // namespace

QString LearningCardPresentationPolicy::surface(const DiscoverState& discover)
{
    const std::optional<learning_discover::LearningItem> item = learning_discover::learningItem(discover);
    if (!item || !item->isEnabled || item->needsReAdd)
        return QStringLiteral("history_only");
    const QJsonValue surface = item->stored.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("surface"));
    return surface.isString() ? surface.toString() : QStringLiteral("toast");
}

QString LearningCardDiagnostic::status(LearningCardStatus status)
{
    return QStringLiteral("status:") + rawValue(status);
}

QString LearningCardDiagnostic::status(const LearningCardOutcome& outcome)
{
    QString text = status(outcome.status);
    if (outcome.status == LearningCardStatus::failed && outcome.failureReason)
        text += QLatin1Char(':') + rawValue(*outcome.failureReason);
    return text;
}

QString LearningCardDiagnostic::readable(const QString& diagnostic)
{
    const QString failed = QStringLiteral("status:failed:");
    if (diagnostic.startsWith(failed) && fromRawValue<LearningCardFailureReason>(diagnostic.mid(failed.size())))
        return QStringLiteral("status (failed: %1)").arg(diagnostic.mid(failed.size()));
    const qsizetype colon = diagnostic.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return diagnostic;
    const QString head = diagnostic.left(colon);
    const QString tail = diagnostic.mid(colon + 1);
    return tail.isEmpty() ? head : QStringLiteral("%1 (%2)").arg(head, tail);
}

namespace LearningCardTiming {

namespace {

constexpr std::array<const char*, 15> stageKeys { "token_ms", "http_ms", "decode_ms", "service_ms", "capture_ms",
    "delivery_to_request_ms", "delivery_to_outcome_ms", "delivery_to_shown_ms", "pre_auth_ms", "auth_ms",
    "admission_ms", "model_ms", "validation_ms", "settlement_ms", "total_ms" };

} // namespace

QString key(Stage stage)
{
    return QString::fromLatin1(stageKeys.at(std::size_t(stage)));
}

bool isServerStage(Stage stage)
{
    return stage >= Stage::preAuth;
}

QMap<Stage, qint64> serverValues(const QByteArray& payload)
{
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    const QJsonValue timing = document.object().value(QStringLiteral("timing_ms"));
    if (!document.isObject() || !timing.isObject())
        return {};
    const QJsonObject values = timing.toObject();
    // The envelope reads as a whole: one value that is no number makes it unreadable.
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!it.value().isDouble())
            return {};
    }
    QMap<Stage, qint64> stages;
    for (std::size_t index = 0; index < stageKeys.size(); ++index) {
        const Stage stage = Stage(index);
        const QJsonValue value = values.value(key(stage));
        if (!isServerStage(stage) || !value.isDouble())
            continue;
        const double milliseconds = value.toDouble();
        if (!std::isfinite(milliseconds) || milliseconds < 0 || milliseconds > timingLimitMs
            || std::floor(milliseconds) != milliseconds)
            continue;
        stages.insert(stage, qint64(milliseconds));
    }
    return stages;
}

void record(Stage stage, qint64 milliseconds, const QString& companionDeliveryID)
{
    if (!VenkalRuntimeFeatures::internalTestMode())
        return;
    const QUuid companion = QUuid::fromString(companionDeliveryID);
    if (companion.isNull() || milliseconds < 0 || milliseconds > timingLimitMs)
        return;
    qCInfo(learningTimingLog).noquote() << QStringLiteral("companion=%1 stage=%2 ms=%3")
                                               .arg(companion.toString(QUuid::WithoutBraces).toUpper(), key(stage))
                                               .arg(milliseconds);
}

} // namespace LearningCardTiming

} // namespace venkal
