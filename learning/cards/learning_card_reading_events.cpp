#include "learning/cards/learning_card_reading_events.h"

namespace venkal {

AnalyticsParameters learningCardReadingParameters(const QVariantMap& parameters)
{
    AnalyticsParameters sent;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (it.value().typeId() == QMetaType::Int || it.value().typeId() == QMetaType::LongLong)
            sent.emplace(it.key(), AnalyticsValue(it.value().toLongLong()));
        else
            sent.emplace(it.key(), AnalyticsValue(it.value().toString()));
    }
    return sent;
}

} // namespace venkal
