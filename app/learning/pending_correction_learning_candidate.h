#pragma once

#include "app/learning/correction_candidate.h"
#include "app/learning/correction_learning_delivery_context.h"
#include "app/learning/correction_observation_identity.h"

#include <QDateTime>
#include <QUuid>

namespace venkal {

// The one learned correction that waits for the user's answer in the correction panel.
struct PendingCorrectionLearningCandidate {
    // Fresh for this question; the panel's buttons and the expiry refer to it.
    QUuid id;
    // The observation that produced the candidate.
    CorrectionObservationIdentity identity;
    // The candidate's position in its observation's candidate list.
    int candidateIndex = 0;
    CorrectionCandidate candidate;
    // The confirmation an answer would give: 1 without usable evidence, 2 after one.
    int confirmationStage = 1;
    CorrectionLearningDeliveryContext deliveryContext;
    QDateTime expiresAt;
};

} // namespace venkal
