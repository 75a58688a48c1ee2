#pragma once

#include "insertion/writeback/identity/writeback_effect_key.h"
#include "insertion/writeback/identity/writeback_target_tokens.h"

#include <QDateTime>

#include <optional>

namespace venkal {

// What the user's pinned destination rests on.
enum class ExpressionWritebackDestinationAuthority {
    // the continuity of the target captured when the recording started
    captureContinuity,
    // an explicit interaction of the user after the recording started
    explicitPostStartInteraction,
};

template <> struct WritebackRawValues<ExpressionWritebackDestinationAuthority> {
    static constexpr std::array<const char*, 2> names { "capture_continuity", "explicit_post_start_interaction" };
};

// The destination the user's intent pins for one request.
struct ExpressionWritebackDestinationIntent {
    WritebackEffectKey requestKey;
    WritebackProcessIdentity processIdentity;
    WritebackWindowToken windowToken;
    WritebackSurfaceToken surfaceToken;
    // When present, the resolved target must carry the same epoch.
    std::optional<quint64> interactionEpoch;
    ExpressionWritebackDestinationAuthority authority = ExpressionWritebackDestinationAuthority::captureContinuity;
    QDateTime authorityRecordedAt;

    bool operator==(const ExpressionWritebackDestinationIntent&) const = default;
};

} // namespace venkal
