#include "app/home/home_savings_v1.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

bool isItemKind(HomeTimeSavingsTask kind)
{
    return kind == HomeTimeSavingsTask::note || kind == HomeTimeSavingsTask::reminder || kind == HomeTimeSavingsTask::task
        || kind == HomeTimeSavingsTask::calendar;
}

// The items' allowances and one allowance per destination; none when a result is not an item
// or (with a fixed kind) not of that kind.
std::optional<double> itemSum(const QList<HomeSavingsV1::Result>& results, std::optional<HomeTimeSavingsTask> onlyKind)
{
    if (results.isEmpty())
        return std::nullopt;
    double sum = 0;
    QSet<qint64> destinations;
    for (const HomeSavingsV1::Result& result : results) {
        if (!isItemKind(result.kind) || (onlyKind && result.kind != *onlyKind))
            return std::nullopt;
        const double units = result.text.typingUnits();
        switch (result.kind) {
        case HomeTimeSavingsTask::note:
            sum += 10 + std::min(120.0, units);
            break;
        case HomeTimeSavingsTask::reminder:
        case HomeTimeSavingsTask::task:
            sum += 10 + std::min(45.0, units) + 4.0 * double(result.extraFields);
            break;
        default:
            sum += 15 + std::min(60.0, units) + 4.0 * double(result.extraFields);
            break;
        }
        destinations.insert(result.destinationGroup);
    }
    return sum + 15.0 * double(destinations.size());
}

} // namespace

bool HomeSavingsV1::sizeInBounds(const TextSize& size)
{
    return size.words >= 0 && size.words <= maximumTextUnits && size.cjk >= 0 && size.cjk <= maximumTextUnits;
}

bool HomeSavingsV1::observedSecondsInBounds(double seconds)
{
    return std::isfinite(seconds) && seconds >= 0 && seconds <= maximumObservedSeconds;
}

bool HomeSavingsV1::observedSecondsPlausible(HomeTimeSavingsFeature feature, double seconds)
{
    if (!observedSecondsInBounds(seconds))
        return false;
    switch (feature) {
    case HomeTimeSavingsFeature::aiDictation:
    case HomeTimeSavingsFeature::voiceTranslation:
        return seconds <= maximumVoiceRunSeconds;
    case HomeTimeSavingsFeature::vozudiRidi:
    case HomeTimeSavingsFeature::smartActions:
        break;
    }
    return true;
}

bool HomeSavingsV1::structurallyValid(const Observation& observation)
{
    if (!sizeInBounds(observation.input) || !sizeInBounds(observation.output))
        return false;
    if (observation.results.size() > maximumResults)
        return false;
    QSet<QUuid> ids;
    for (const Result& result : observation.results) {
        if (!sizeInBounds(result.text) || result.extraFields < 0 || result.extraFields > maximumExtraFields
            || result.destinationGroup < 0)
            return false;
        ids.insert(result.id);
    }
    return ids.size() == observation.results.size();
}

std::optional<double> HomeSavingsV1::manualSeconds(const Observation& observation)
{
    if (!observation.completedAt.isValid() || !structurallyValid(observation))
        return std::nullopt;
    const double in = observation.input.typingUnits();
    const double out = observation.output.typingUnits();
    const bool noResults = observation.results.isEmpty();
    using Task = HomeTimeSavingsTask;
    switch (observation.feature) {
    case HomeTimeSavingsFeature::aiDictation:
        if (observation.task == Task::dictation && noResults && out > 0)
            return out;
        return std::nullopt;
    case HomeTimeSavingsFeature::voiceTranslation:
        if (observation.task == Task::translation && noResults && in > 0 && out > 0)
            return 15 + in;
        return std::nullopt;
    case HomeTimeSavingsFeature::smartActions:
        if (observation.task == Task::create)
            return itemSum(observation.results, std::nullopt);
        if (!noResults || out <= 0)
            return std::nullopt;
        switch (observation.task) {
        case Task::translation:
        case Task::custom:
            return 15 + std::min(60.0, 0.1 * in + 0.1 * out);
        case Task::rewrite:
            return 20 + std::min(90.0, 0.15 * in + 0.1 * out);
        case Task::summarize:
            return 25 + std::min(120.0, 0.1 * in + 0.1 * out);
        case Task::explain:
            return 20 + std::min(90.0, 0.1 * in + 0.1 * out);
        default:
            return std::nullopt;
        }
    case HomeTimeSavingsFeature::vozudiRidi:
        if (observation.task == Task::create)
            return itemSum(observation.results, std::nullopt);
        if (isItemKind(observation.task))
            return itemSum(observation.results, observation.task);
        return std::nullopt;
    }
    return std::nullopt;
}

HomeSavingsV1::Settlement HomeSavingsV1::settle(const Observation& observation)
{
    Settlement settlement { observation.id, observation.completedAt, observation.feature, policyVersion(), std::nullopt };
    const std::optional<double> manual = manualSeconds(observation);
    if (!manual || !observation.observedSeconds
        || !observedSecondsPlausible(observation.feature, *observation.observedSeconds))
        return settlement;
    double net = *manual - *observation.observedSeconds;
    if (observation.requiresConfirmation)
        net -= 5;
    if (std::isfinite(net))
        settlement.netSeconds = net;
    return settlement;
}

} // namespace venkal
