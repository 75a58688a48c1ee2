#include "account/backend/services/firebase_agent_prompt_configuration.h"

#include "account/backend/exchange/backend_request_address.h"

namespace venkal {

std::optional<QString> FirebaseAgentPromptConfiguration::promptValue() const
{
    return firebaseTrimmedNonEmpty(m_custom);
}

} // namespace venkal
