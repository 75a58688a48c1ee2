#pragma once

#include <QString>

namespace venkal {

// The backend function a recording is admitted for. Admission sessions and permits are bound
// to one function's admission endpoint.
enum class RuntimeAdmissionEndpointScope {
    expressionPolishAudioV2,
    crossLanguageAudioV2,
};

// The backend function name of the scope, as the last component of its production address.
inline QString runtimeAdmissionFunctionName(RuntimeAdmissionEndpointScope scope)
{
    switch (scope) {
    case RuntimeAdmissionEndpointScope::expressionPolishAudioV2:
        return QStringLiteral("expression_polish_audio_v2");
    case RuntimeAdmissionEndpointScope::crossLanguageAudioV2:
        return QStringLiteral("cross_language_audio_v2");
    }
    return {};
}

} // namespace venkal
