#pragma once

#include "app/localization/interface_language.h"

namespace venkal {

struct VoiceCommandPreviewBackendFailure;

// Every text the cast shows: the labels of its source editor, the tray's entry of parked casts,
// the refusals of its input and the messages of its planning failures, written out in the eight
// interface languages here (the catalog is never consulted). Every failure text from
// `planningFailed` on, `stopped` aside, tells the user the text is kept, so a caller that shows
// one keeps the source and instruction in its draft. Pure functions.
class CastCopy {
public:
    enum class Key {
        findingActions,
        pending,
        source,
        instruction,
        replan,
        inputUnsupported,
        inputTooLong,
        inputEmpty,
        editSource,
        noIntent,
        planningFailed,
        connectionFailed,
        stopped,
        signInRequired,
        rateLimited,
        updateRequired,
        serviceUnavailable,
        accessDenied,
    };
    static constexpr int keyCount = 18;

    static QString text(Key key, InterfaceLanguage language);
    // The key shown for a planning failure: a cancellation is `stopped`, a transfer that got no
    // answer `connectionFailed`, a missing sign-in `signInRequired`, a service's refusal by its
    // code and status, anything else `planningFailed`.
    static Key planningFailureKey(const VoiceCommandPreviewBackendFailure& failure);
    // The key of a service's code (trimmed, lower-cased) and HTTP status.
    static Key serviceFailureKey(const QString& code, int statusCode);
};

} // namespace venkal
