#pragma once

#include "account/backend/services/firebase_builtin_agent_service_error.h"

#include <QString>

namespace venkal {

// The failure of a polished dictation whose language contract does not allow delivery: a 422
// "language_contract_unverified" whose detail names the stage that refused it. The detail keeps
// its keys in this order, without spaces (a JSON object writer would sort them).
QString languageContractRejectionDetail();
FirebaseBuiltinAgentServiceError languageContractRejection();

} // namespace venkal
