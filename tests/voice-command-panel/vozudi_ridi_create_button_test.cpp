// The create button's look by state, and its size and keys.
#include "voice-command-panel/preview/vozudi_ridi_create_button.h"

#include <QKeyEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Style = VozudiRidiCreateButtonStyle;

const Style::Colours kColours { QColor("#3355ff"), QColor("#ffaa00"), QColor("#dddddd"), QColor("#777777"), QColor("#bbbbbb") };

TEST(VozudiRidiCreateButtonStyle, TheLookFollowsTheStateTable)
{
    const QColor clear(Qt::transparent);
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const struct {
        const char* label;
        Style::State state;
        QColor background;
        QColor text;
        double shade;
        QColor border;
        bool ring;
    } cases[] = {
        { "resting", {}, kColours.brandDefault, white, 0.2, clear, false },
        { "hovered", { .isHovered = true }, kColours.brandDefault, white, 0.16, clear, false },
        { "pressed while hovered", { .isHovered = true, .isPressed = true }, kColours.brandDefault, white, 0.28, clear, false },
        { "focused", { .isFocused = true }, kColours.brandDefault, white, 0.2, clear, true },
        { "busy and disabled: active, resting shade whatever the pointer",
            { .isBusy = true, .isFocused = true, .isEnabled = false, .isHovered = true, .isPressed = true },
            kColours.brandDefault, white, 0.2, clear, false },
        { "disabled and idle", { .isFocused = true, .isEnabled = false, .isHovered = true }, kColours.fillStrong,
            kColours.textSecondary, 0, kColours.borderDefault, false },
        { "attention resting", { .isAttention = true }, kColours.warning, black, 0, clear, false },
        { "attention hovered", { .isAttention = true, .isHovered = true }, kColours.warning, black, 0, clear, false },
        { "attention pressed", { .isAttention = true, .isHovered = true, .isPressed = true }, kColours.warning, black, 0.12, clear,
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Style::Look look = Style::look(c.state, kColours);
        EXPECT_EQ(look.background, c.background);
        EXPECT_EQ(look.label, c.text);
        EXPECT_DOUBLE_EQ(look.shade, c.shade);
        EXPECT_EQ(look.border, c.border);
        EXPECT_EQ(look.showsFocusRing, c.ring);
        EXPECT_EQ(look.ring, kColours.brandDefault);
    }
}

TEST(VozudiRidiCreateButton, NeverSmallerThan160By36AndPressedBySpaceReturnOrEnter)
{
    VozudiRidiCreateButton button;
    const int around = 2 * Style::widgetOutset;
    button.setText(QStringLiteral("Go"));
    EXPECT_EQ(button.sizeHint(), QSize(160 + around, 36 + around));
    button.setText(QString(60, QLatin1Char('W')));
    EXPECT_GT(button.sizeHint().width(), 160 + around) << "a long label widens it";
    EXPECT_EQ(button.sizeHint().height(), 36 + around);

    // Each key presses it once, as every button of the kit.
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space }) {
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&button, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&button, &release);
    }
    EXPECT_EQ(clicks.count(), 3);

    // The button's own state feeds the look: busy keeps it active while disabled.
    button.setBusy(true);
    button.setEnabled(false);
    EXPECT_TRUE(Style::isActive(button.state()));
}

} // namespace
} // namespace venkal
