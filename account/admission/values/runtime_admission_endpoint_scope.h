#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace venkal {

// The backend function a recording is admitted for. Admission sessions and permits are bound
// to one function's admission endpoint.
enum class RuntimeAdmissionEndpointScope {
    expressionPolishAudioV2,
    crossLanguageAudioV2,
};

// The backend function name of the scope, as the last component of its production address;
// also the scope's wire value.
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

// The scope of a wire value: an exact, case-sensitive match, else none.
inline std::optional<RuntimeAdmissionEndpointScope> runtimeAdmissionEndpointScope(const QString& rawValue)
{
    for (const auto scope :
        { RuntimeAdmissionEndpointScope::expressionPolishAudioV2, RuntimeAdmissionEndpointScope::crossLanguageAudioV2 }) {
        if (runtimeAdmissionFunctionName(scope) == rawValue)
            return scope;
    }
    return std::nullopt;
}

// A scope hashes as its wire value.
inline size_t qHash(RuntimeAdmissionEndpointScope scope, size_t seed = 0)
{
    return qHash(runtimeAdmissionFunctionName(scope), seed);
}

} // namespace venkal
