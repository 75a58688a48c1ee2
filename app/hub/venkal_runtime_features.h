#pragma once

#include <QHash>
#include <QString>

namespace venkal {

// Verdict of the rollout of result-time writeback.
enum class UnifiedVoiceWritebackRollout {
    disabled,
    enabled,
};

// Boolean switches that change behaviour without a new build. Every read goes to the
// information dictionary and the process environment again: nothing is cached, so a switch
// changed in the environment of a running process is seen at its next read.
namespace VenkalRuntimeFeatures {

// The information dictionary's value for infoKey when it is a real Boolean (a string such as
// "YES" counts as absent); else the environment variable envKey, trimmed and lower-cased:
// "1", "true", "yes", "on" give true; "0", "false", "no", "off" give false; anything else,
// the empty string included, and an unset variable give defaultValue.
bool boolOverride(const QString& infoKey, const QString& envKey, bool defaultValue);

// Test backend, "_test" function names, the "test" data namespace and the internal tools.
bool internalTestMode();
// The internal pages; only meaningful together with internal test mode.
bool internalTestUIVisible();
// Whether the main window shows the internal pages and panels: internal test mode, and only
// when that is on, the test-UI switch.
bool showsInternalTestUI();
// Stops every result-time writeback before it writes.
bool unifiedVoiceWritebackEmergencyStop();
// Lets learned corrections be promoted into the dictionary without asking.
bool dictionaryAutoPromotion();
// The on-device live transcript while recording (which also needs internal test mode).
bool localLivePreview();
// Lets correction observation skip the input-method composition signal on plain layouts.
bool correctionPlainLayoutObservation();

// The rollout verdict from an environment map (callers pass Environment::all()). Only
// "disabled", "off", "false" and "0" (trimmed, any case) turn it off; an unset variable and
// every other value, the named rollout scopes included, leave it on.
UnifiedVoiceWritebackRollout unifiedVoiceWritebackRollout(const QHash<QString, QString>& environment);

} // namespace VenkalRuntimeFeatures

} // namespace venkal
