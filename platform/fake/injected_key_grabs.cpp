#include "platform/fake/injected_key_grabs.h"

namespace venkal {

Result<Done, qint32> InjectedKeyGrabs::grab(quint32 keycode, quint32 modifiers, quint32 lockModifiers)
{
    requests.append(QStringLiteral("grab %1").arg(keycode));
    if (connectionErrorCode)
        return Unexpected { qint32(connectionErrorCode) };
    if (const auto found = refused.constFind((quint64(keycode) << 32) | modifiers); found != refused.constEnd())
        return Unexpected { *found };
    for (const quint32 variant : lockCombinations(lockModifiers))
        grabs.append({ keycode, modifiers | variant });
    return Done {};
}

void InjectedKeyGrabs::ungrab(quint32 keycode, quint32 modifiers, quint32 lockModifiers)
{
    requests.append(QStringLiteral("ungrab %1").arg(keycode));
    for (const quint32 variant : lockCombinations(lockModifiers))
        grabs.removeAll(Grab { keycode, modifiers | variant });
}

std::optional<QSet<quint32>> InjectedKeyGrabs::queryKeysDown()
{
    ++keysDownQueries;
    if (connectionErrorCode)
        return std::nullopt;
    return keysDown;
}

bool InjectedKeyGrabs::press(quint32 keycode, quint32 modifiers, quint32 serverTime)
{
    if (!grabs.contains(Grab { keycode, modifiers }))
        return false;
    emit keyPressed(keycode, modifiers, serverTime);
    return true;
}

} // namespace venkal

#include "moc_injected_key_grabs.cpp"
