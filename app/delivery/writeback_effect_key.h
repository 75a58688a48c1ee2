#pragma once

#include <QUuid>
#include <QtGlobal>

namespace venkal {

// Identifies one delivery attempt of a recording's result: the recording and the writeback
// generation it was given.
struct WritebackEffectKey {
    QUuid sessionID;
    quint64 generation = 0;

    bool operator==(const WritebackEffectKey&) const = default;
};

} // namespace venkal
