#include "insertion/writer/correction_observation_runtime_target.h"

#include "insertion/focus/focused_external_target.h"
#include "insertion/focus/target_identity_tokens.h"

#include <QCryptographicHash>

namespace venkal {

std::optional<CorrectionObservationRuntimeTargetCapability> correctionObservationRuntimeCapability(
    const FocusedExternalTarget& target, const TargetToken& token)
{
    if (target.editableElement.isNull())
        return std::nullopt;
    const WritebackSurfaceToken surface = expressionSurfaceToken(target);
    if (!token.surfaceToken.rawValue.isEmpty() && surface != token.surfaceToken)
        return std::nullopt;
    CorrectionObservationRuntimeTargetCapability capability;
    capability.targetToken = token;
    capability.windowElement = target.windowElement;
    capability.editableElement = target.editableElement;
    capability.surfaceToken = surface;
    capability.role = target.snapshot.role;
    capability.subrole = target.snapshot.subrole;
    // The identifier may name the user's document; only its digest travels.
    if (target.snapshot.identifier && !target.snapshot.identifier->isEmpty())
        capability.identifierDigest = QString::fromLatin1(
            QCryptographicHash::hash(target.snapshot.identifier->toUtf8(), QCryptographicHash::Sha256).toHex());
    capability.childPath = target.snapshot.childPath;
    capability.position = target.snapshot.position;
    capability.size = target.snapshot.size;
    return capability;
}

} // namespace venkal
