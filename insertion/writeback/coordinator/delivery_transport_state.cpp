#include "insertion/writeback/coordinator/delivery_transport_state.h"

namespace venkal {

QString WriteObserverActivationState::preparationText() const
{
    switch (kind) {
    case Kind::notRequested:
        return QStringLiteral("not_requested");
    case Kind::prepared:
    case Kind::bound:
        return QStringLiteral("prepared");
    case Kind::unavailable:
        break;
    }
    switch (lossReason) {
    case WriteObserverLossReason::notAuthorized:
        return QStringLiteral("not_authorized");
    case WriteObserverLossReason::preparationUnavailable:
        return QStringLiteral("unavailable");
    default:
        return QStringLiteral("prepared");
    }
}

QString WriteObserverActivationState::bindingText() const
{
    switch (kind) {
    case Kind::notRequested:
        return QStringLiteral("not_requested");
    case Kind::prepared:
        return QStringLiteral("not_bound");
    case Kind::bound:
        return QStringLiteral("bound");
    case Kind::unavailable:
        break;
    }
    switch (lossReason) {
    case WriteObserverLossReason::notAuthorized:
    case WriteObserverLossReason::preparationUnavailable:
        return QStringLiteral("not_requested");
    case WriteObserverLossReason::inputFenceBindingFailed:
        return QStringLiteral("failed");
    default:
        return QStringLiteral("unavailable");
    }
}

std::optional<QString> WriteObserverActivationState::lossReasonText() const
{
    if (kind != Kind::unavailable)
        return std::nullopt;
    return writebackRawValue(lossReason);
}

} // namespace venkal
