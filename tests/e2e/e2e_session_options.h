#pragma once

#include "tests/support/dictation_session.h"

namespace venkal::testing {

// The session of this build's end-to-end tests: its program, its test backend and the loopback
// origins it was configured with; VENKAL_E2E_NESTED=1 and VENKAL_E2E_PACE_MS for a person.
inline DictationSession::Options e2eBuildSessionOptions()
{
    DictationSession::Options options;
    options.venkalProgram = QStringLiteral(VENKAL_E2E_PROGRAM);
    options.backendProgram = QStringLiteral(VENKAL_E2E_BACKEND);
    options.backendOrigin = QStringLiteral(VENKAL_E2E_BACKEND_ORIGIN);
    options.identityOrigin = QStringLiteral(VENKAL_E2E_IDENTITY_ORIGIN);
    options.nested = qEnvironmentVariableIntValue("VENKAL_E2E_NESTED") == 1;
    options.pace = std::chrono::milliseconds(qEnvironmentVariableIntValue("VENKAL_E2E_PACE_MS"));
    return options;
}

} // namespace venkal::testing
