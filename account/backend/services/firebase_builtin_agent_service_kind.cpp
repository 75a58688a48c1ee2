#include "account/backend/services/firebase_builtin_agent_service_kind.h"

namespace venkal {

QString localizedName(FirebaseBuiltinAgentServiceKind kind, InterfaceLanguage language)
{
    switch (kind) {
    case FirebaseBuiltinAgentServiceKind::expressionPolish:
        return BackendCopy::text(language, QStringLiteral("语音输入"), QStringLiteral("AI Dictation"));
    case FirebaseBuiltinAgentServiceKind::smartReply:
        return BackendCopy::text(language, QStringLiteral("智能回复"), QStringLiteral("Smart Reply"));
    case FirebaseBuiltinAgentServiceKind::crossLanguage:
        return BackendCopy::text(language, QStringLiteral("语音翻译"), QStringLiteral("Voice Translation"));
    case FirebaseBuiltinAgentServiceKind::smartActions:
        switch (language) {
        case backend_language::english:
            return QStringLiteral("Smart Actions");
        case backend_language::chinese:
            return QStringLiteral("智能操作");
        case backend_language::spanish:
            return QStringLiteral("Acciones IA");
        case backend_language::german:
            return QStringLiteral("KI-Aktionen");
        case backend_language::french:
            return QStringLiteral("Actions IA");
        case backend_language::portuguese:
            return QStringLiteral("Ações IA");
        case backend_language::japanese:
            return QStringLiteral("AIアクション");
        case backend_language::korean:
            return QStringLiteral("스마트 액션");
        }
        break;
    }
    return QStringLiteral("AI Dictation");
}

} // namespace venkal
