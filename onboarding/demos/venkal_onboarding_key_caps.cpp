#include "onboarding/demos/venkal_onboarding_key_caps.h"

#include "app/design/controls/venkal_control_look.h"
#include "app/design/controls/venkal_keycap_widget.h"
#include "app/design/venkal_typography.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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

constexpr qreal capHeight = 28;

} // namespace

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

VenkalOnboardingKeyCaps::VenkalOnboardingKeyCaps(QList<Group> groups, QWidget* parent)
    : QWidget(parent)
    , m_groups(std::move(groups))
{
    setObjectName(QStringLiteral("onboarding-key-caps"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(32);
    row->addStretch(1);
    const QFontMetrics metrics(VenkalControlLook::filterControlFont());
    for (const Group& group : m_groups) {
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        auto* caps = new QHBoxLayout;
        caps->setSpacing(group.isSequential ? 12 : 6);
        QStringList spoken;
        for (const Cap& cap : group.caps) {
            const qreal width = std::max(capHeight, qreal(metrics.horizontalAdvance(cap.symbol) + 16));
            auto* key = new VenkalKeycapWidget(VenkalKeycapModel { cap.symbol, width, capHeight }, this);
            key->setObjectName(QStringLiteral("onboarding-key-cap"));
            key->setAccessibleName(cap.label.value_or(cap.symbol));
            caps->addWidget(key);
            spoken << cap.label.value_or(cap.symbol);
        }
        column->addLayout(caps);
        if (group.caption) {
            auto* caption = new QLabel(*group.caption, this);
            caption->setObjectName(QStringLiteral("onboarding-key-caption"));
            caption->setTextFormat(Qt::PlainText);
            caption->setAlignment(Qt::AlignHCenter);
            caption->setFont(VenkalTypography::font(VenkalTextStyle::meta));
            QPalette palette = caption->palette();
            palette.setColor(QPalette::WindowText, VenkalControlLook::textSecondary());
            caption->setPalette(palette);
            column->addWidget(caption);
        }
        row->addLayout(column);
    }
    row->addStretch(1);
}

} // namespace venkal
