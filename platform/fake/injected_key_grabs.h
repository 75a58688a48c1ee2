#pragma once

#include "platform/input/global_key_grabs.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

namespace venkal {

// Key grabs without a display: grabs are recorded, a test presses a grabbed key by hand, and
// a test can make the desktop refuse a combination (as another client holding it would) or
// report no display at all.
class InjectedKeyGrabs final : public GlobalKeyGrabs {
    Q_OBJECT

public:
    struct Grab {
        quint32 keycode = 0;
        quint32 modifiers = 0;
        bool operator==(const Grab&) const = default;
    };

    using GlobalKeyGrabs::GlobalKeyGrabs;

    int connectionError() const override { return connectionErrorCode; }
    Result<Done, qint32> grab(quint32 keycode, quint32 modifiers, quint32 lockModifiers) override;
    void ungrab(quint32 keycode, quint32 modifiers, quint32 lockModifiers) override;
    std::optional<QSet<quint32>> queryKeysDown() override;

    // Delivers a press when the combination is grabbed (locks ignored); false otherwise.
    bool press(quint32 keycode, quint32 modifiers, quint32 serverTime = 0);

    // Every combination grabbed now, each lock variant listed.
    QList<Grab> grabs;
    // Each grab and ungrab asked for, in order ("grab 45" / "ungrab 45", by keycode).
    QStringList requests;
    // Combinations the desktop refuses, with the error code it gives.
    QHash<quint64, qint32> refused;
    void refuse(quint32 keycode, quint32 modifiers, qint32 errorCode = 10)
    {
        refused.insert((quint64(keycode) << 32) | modifiers, errorCode);
    }
    int connectionErrorCode = 0;
    QSet<quint32> keysDown;
    int keysDownQueries = 0;
};

} // namespace venkal
