#pragma once

#include <QString>

namespace venkal {

// The account-bound backend service named in a FirebaseAuthenticatedServiceError.
enum class FirebaseAuthenticatedServiceKind {
    proAssistantQuery,
    agentCreate,
    agentList,
    agentUpdate,
    agentDelete,
    voiceWorkflowPlan,
    officialCatalog,
    translationLearningCard,
};

QString englishName(FirebaseAuthenticatedServiceKind kind);
QString chineseName(FirebaseAuthenticatedServiceKind kind);

} // namespace venkal
