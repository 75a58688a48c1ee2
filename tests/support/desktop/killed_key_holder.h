#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace venkal::testing {

// A process of Venkal's keyboard SIGKILLed while `keyCodes` are down through XTest (pressed in
// this order, never released), as a run killed in the middle of its paste chord leaves them;
// those of `letGo` released again first, as an earlier chord's keys are. The process is a fork of
// the caller's, killed once the server has every key. False when a key failed or the process did
// not end by the kill.
bool killWithKeysDown(const QByteArray& display, const std::vector<std::uint16_t>& keyCodes,
    const std::vector<std::uint16_t>& letGo = {});

} // namespace venkal::testing
