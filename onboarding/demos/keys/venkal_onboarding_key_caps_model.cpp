#include "onboarding/demos/keys/venkal_onboarding_key_caps_model.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace venkal {

namespace {

using Cap = VenkalOnboardingKeyCaps::Cap;

struct ModifierCap {
    quint32 bit;
    const char* symbol;
    const char* label;
};

// The order the caps are drawn in, with this desktop's key names for the stored bits.
constexpr std::array<ModifierCap, 4> modifierCaps { {
    { Hotkey::command, "Ctrl", "control" },
    { Hotkey::shift, "Shift", "shift" },
    { Hotkey::option, "Alt", "alt" },
    { Hotkey::control, "Super", "super" },
} };

Cap modifierCap(const ModifierCap& modifier)
{
    return Cap { QString::fromLatin1(modifier.symbol), QString::fromLatin1(modifier.label) };
}

} // namespace

bool VenkalOnboardingKeyCaps::isPressed(qsizetype group, qsizetype cap) const
{
    return pressedGroup == group && pressedCaps.contains(cap);
}

void VenkalOnboardingKeyCaps::tick(bool reduceMotion, const Schedule& schedule, const Changed& changed)
{
    if (reduceMotion || groups.isEmpty())
        return;
    play(nextGroup, schedule, changed);
    nextGroup = (nextGroup + 1) % groups.size();
}

void VenkalOnboardingKeyCaps::play(qsizetype group, const Schedule& schedule, const Changed& changed)
{
    if (group < 0 || group >= groups.size())
        return;
    const auto press = [this, group, changed](QSet<qsizetype> caps) {
        pressedGroup = group;
        pressedCaps = std::move(caps);
        changed(pressEase);
    };
    // A release touches only its own press: another group may have been pressed since.
    const auto release = [this, group, schedule, changed](double after, std::function<void()> then) {
        schedule(after, [this, group, schedule, changed, then = std::move(then)] {
            if (pressedGroup != group)
                return;
            pressedCaps.clear();
            changed(releaseEase);
            if (!then)
                return;
            schedule(betweenTaps, [this, group, then] {
                if (pressedGroup == group)
                    then();
            });
        });
    };
    const Group& played = groups.at(group);
    if (played.isSequential && played.caps.size() >= 2) {
        press({ 0 });
        release(tapDuration, [press, release, this] {
            press({ 1 });
            release(tapDuration, {});
        });
        return;
    }
    QSet<qsizetype> all;
    for (qsizetype cap = 0; cap < played.caps.size(); ++cap)
        all.insert(cap);
    press(std::move(all));
    release(holdDuration, {});
}

void VenkalOnboardingKeyCaps::reportCapWidth(qreal widest)
{
    if ((!capWidth && widest > 0) || (capWidth && widest > *capWidth))
        capWidth = widest;
}

qreal VenkalOnboardingKeyCaps::capFrameWidth(qreal contentWidth) const
{
    return std::max(capMinimumWidth, capWidth.value_or(contentWidth));
}

QString VenkalOnboardingKeyCaps::accessibilityDescription() const
{
    QStringList spoken;
    for (const Group& group : groups) {
        QStringList names;
        for (const Cap& cap : group.caps)
            names << cap.symbol;
        spoken << names.join(QLatin1Char('+'));
    }
    return spoken.join(QStringLiteral(", "));
}

QList<Cap> onboardingKeyCaps(const Hotkey& hotkey)
{
    if (hotkey.keyCode == Hotkey::offKeyCode)
        return {};
    if (hotkey.keyCode == Hotkey::doubleTapCommandKeyCode)
        return { modifierCap(modifierCaps[0]), modifierCap(modifierCaps[0]) };
    if (hotkey.keyCode == Hotkey::doubleTapControlKeyCode)
        return { modifierCap(modifierCaps[3]), modifierCap(modifierCaps[3]) };
    QList<Cap> caps;
    for (const ModifierCap& modifier : modifierCaps) {
        if (hotkey.modifiers & modifier.bit)
            caps.append(modifierCap(modifier));
    }
    if (hotkey.keyCode != Hotkey::modifierOnlyKeyCode)
        caps.append(Cap { Hotkey::keyName(hotkey.keyCode), std::nullopt });
    return caps;
}

VenkalOnboardingKeyCaps::Group onboardingKeyCapGroup(const Hotkey& hotkey, const QString& caption)
{
    return { onboardingKeyCaps(hotkey), hotkey.isDoubleTap(), caption };
}

} // namespace venkal
