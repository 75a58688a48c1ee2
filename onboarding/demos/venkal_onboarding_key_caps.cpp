#include "onboarding/demos/venkal_onboarding_key_caps.h"

#include "app/design/controls/venkal_control_look.h"
#include "app/design/controls/venkal_keycap_widget.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "onboarding/screens/venkal_onboarding_permission_card.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/animation_clock.h"
#include "ui-kit/animation_curve.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>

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

// A cap tinted by how far it is pressed, read from its row at each paint.
class PressableKeycap final : public VenkalKeycapWidget {
public:
    PressableKeycap(const VenkalKeycapModel& model, std::function<double()> pressed, QWidget* parent)
        : VenkalKeycapWidget(model, parent)
        , m_pressed(std::move(pressed))
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        VenkalKeycapWidget::paintEvent(event);
        const double down = std::clamp(m_pressed(), 0.0, 1.0);
        if (down <= 0.0)
            return;
        // Held down, the cap darkens with the brand colour.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = VenkalColorTokens::current().brandDefault;
        tint.setAlphaF(0.22 * down);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    std::function<double()> m_pressed;
};

// Down over 0.1 s from `start`, held until `start + length`, up over 0.1 s.
double pressCurve(double elapsed, double start, double length)
{
    const TimingCurve ease = TimingCurve::easeOut(VenkalOnboardingKeyCaps::pressEaseSeconds);
    if (elapsed < start)
        return 0.0;
    if (elapsed < start + length)
        return ease.progress(elapsed - start);
    const double held = ease.progress(length);
    return held * (1.0 - ease.progress(elapsed - start - length));
}

} // namespace

double VenkalOnboardingKeyCaps::pressed(const QList<Group>& groups, const Timing& timing, qsizetype group, qsizetype cap, double elapsed)
{
    if (groups.isEmpty() || group < 0 || group >= groups.size() || elapsed < 0 || timing.cycleInterval <= 0)
        return 0.0;
    const auto cycle = qint64(elapsed / timing.cycleInterval);
    if (cycle % groups.size() != group)
        return 0.0;
    const double within = elapsed - double(cycle) * timing.cycleInterval;
    const Group& pressedGroup = groups.at(group);
    if (pressedGroup.isSequential && pressedGroup.caps.size() > 1)
        return pressCurve(within, double(cap) * 2.0 * timing.tapDuration, timing.tapDuration);
    return pressCurve(within, 0.0, timing.holdDuration);
}

bool VenkalOnboardingKeyCaps::isAnimating() const
{
    return m_ticker && m_ticker->isActive();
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

VenkalOnboardingKeyCaps::VenkalOnboardingKeyCaps(QList<Group> groups, QWidget* parent, std::optional<Timing> timing)
    : QWidget(parent)
    , m_groups(std::move(groups))
    , m_timing(DesktopReduceMotion::isOn() ? std::nullopt : timing)
    , m_startedAt(AnimationClock::shared().now())
{
    setObjectName(QStringLiteral("onboarding-key-caps"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(32);
    row->addStretch(1);
    const QFontMetrics metrics(VenkalControlLook::filterControlFont());
    for (qsizetype g = 0; g < m_groups.size(); ++g) {
        const Group& group = m_groups.at(g);
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        auto* caps = new QHBoxLayout;
        caps->setSpacing(group.isSequential ? 12 : 6);
        QStringList spoken;
        for (qsizetype c = 0; c < group.caps.size(); ++c) {
            const Cap& cap = group.caps.at(c);
            const qreal width = std::max(capHeight, qreal(metrics.horizontalAdvance(cap.symbol) + 16));
            auto* key = new PressableKeycap(VenkalKeycapModel { cap.symbol, width, capHeight },
                [this, g, c] {
                    return m_timing ? pressed(m_groups, *m_timing, g, c, AnimationClock::shared().now() - m_startedAt) : 0.0;
                },
                this);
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
    if (m_timing && !m_groups.isEmpty()) {
        m_ticker = new QTimer(this);
        m_ticker->setInterval(16);
        connect(m_ticker, &QTimer::timeout, this, [this] {
            for (QWidget* key : findChildren<QWidget*>(QStringLiteral("onboarding-key-cap")))
                key->update();
        });
        m_ticker->start();
    }
}

VenkalOnboardingShortcutRecapCard::VenkalOnboardingShortcutRecapCard(const QString& systemImage, const QString& title,
    const QString& detail, const QList<VenkalOnboardingKeyCaps::Cap>& caps, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboarding-recap-card"));
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(new VenkalOnboardingSymbolWidget(systemImage, 16, QSize(32, 32),
                          [] { return VenkalColorTokens::current().brandDefault; }, this,
                          [] {
                              QColor tile = VenkalColorTokens::current().brandDefault;
                              tile.setAlphaF(0.08);
                              return tile;
                          }),
        0, Qt::AlignLeft);
    const auto label = [this](const QString& shown, VenkalTextStyle style, const QColor& colour, const char* name) {
        auto* line = new QLabel(shown, this);
        line->setObjectName(QString::fromLatin1(name));
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setFont(VenkalTypography::font(style));
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, colour);
        line->setPalette(palette);
        return line;
    };
    column->addWidget(label(title, VenkalTextStyle::cardTitle, VenkalControlLook::textPrimary(), "onboarding-recap-title"));
    column->addWidget(label(detail, VenkalTextStyle::meta, VenkalControlLook::textSecondary(), "onboarding-recap-detail"));
    if (!caps.isEmpty()) {
        auto* keys = new VenkalOnboardingKeyCaps({ VenkalOnboardingKeyCaps::Group { caps, false, std::nullopt } }, this);
        column->addWidget(keys, 0, Qt::AlignLeft);
        // The caps breathe: down to 60 % and back every 0.8 s, unless the desktop asks for
        // reduced motion.
        if (!DesktopReduceMotion::isOn()) {
            auto* breath = new QGraphicsOpacityEffect(keys);
            breath->setOpacity(1.0);
            keys->setGraphicsEffect(breath);
            m_breathing = new QPropertyAnimation(breath, "opacity", this);
            m_breathing->setDuration(int(breathPeriodSeconds * 1000));
            m_breathing->setKeyValueAt(0.0, 1.0);
            m_breathing->setKeyValueAt(0.5, breathDimmest);
            m_breathing->setKeyValueAt(1.0, 1.0);
            m_breathing->setEasingCurve(QEasingCurve::InOutSine);
            m_breathing->setLoopCount(-1);
            m_breathing->start();
        }
    }
    column->addStretch(1);
}

void VenkalOnboardingShortcutRecapCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOnboardingDemoCard(painter, rect());
}

} // namespace venkal
