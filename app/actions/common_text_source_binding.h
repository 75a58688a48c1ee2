#pragma once

#include <QVariant>

namespace venkal {

// The field the common-text palette was opened from, so that the chosen snippet goes back into
// that same field. Its three parts are the writeback layer's identities, carried opaquely.
struct CommonTextSourceBinding {
    QVariant processIdentity;
    QVariant windowToken;
    QVariant surfaceToken;

    bool operator==(const CommonTextSourceBinding&) const = default;
};

} // namespace venkal
