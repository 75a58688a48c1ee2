#include "account/backend/services/firebase_authenticated_service_kind.h"

namespace venkal {

QString englishName(FirebaseAuthenticatedServiceKind kind)
{
    switch (kind) {
    case FirebaseAuthenticatedServiceKind::proAssistantQuery:
        return QStringLiteral("Professional Assistant");
    case FirebaseAuthenticatedServiceKind::agentCreate:
        return QStringLiteral("Agent Create");
    case FirebaseAuthenticatedServiceKind::agentList:
        return QStringLiteral("Agent List");
    case FirebaseAuthenticatedServiceKind::agentUpdate:
        return QStringLiteral("Agent Update");
    case FirebaseAuthenticatedServiceKind::agentDelete:
        return QStringLiteral("Agent Delete");
    case FirebaseAuthenticatedServiceKind::voiceWorkflowPlan:
        return QStringLiteral("Vozudi Ridi");
    case FirebaseAuthenticatedServiceKind::officialCatalog:
        return QStringLiteral("Official Catalog");
    case FirebaseAuthenticatedServiceKind::translationLearningCard:
        return QStringLiteral("Learning Card");
    }
    return {};
}

QString chineseName(FirebaseAuthenticatedServiceKind kind)
{
    switch (kind) {
    case FirebaseAuthenticatedServiceKind::proAssistantQuery:
        return QStringLiteral("专业助手");
    case FirebaseAuthenticatedServiceKind::agentCreate:
        return QStringLiteral("Agent 创建");
    case FirebaseAuthenticatedServiceKind::agentList:
        return QStringLiteral("Agent 列表");
    case FirebaseAuthenticatedServiceKind::agentUpdate:
        return QStringLiteral("Agent 更新");
    case FirebaseAuthenticatedServiceKind::agentDelete:
        return QStringLiteral("Agent 删除");
    case FirebaseAuthenticatedServiceKind::voiceWorkflowPlan:
        return QStringLiteral("Vozudi Ridi");
    case FirebaseAuthenticatedServiceKind::officialCatalog:
        return QStringLiteral("官方目录");
    case FirebaseAuthenticatedServiceKind::translationLearningCard:
        return QStringLiteral("学习卡片");
    }
    return {};
}

} // namespace venkal
