#include "dictation/hotkeys/hotkey_recorder_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "platform/fake/scripted_keyboard_map.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Evdev keycodes of a US keyboard, as the X server sends them.
constexpr quint32 kScanSuperLeft = 133;
constexpr quint32 kScanAltLeft = 64;
constexpr quint32 kScanEscape = 9;
constexpr quint32 kScanK = 45;

class HotkeyRecorderWidgetTest : public ::testing::Test {
protected:
    std::unique_ptr<HotkeyRecorderWidget> make(HotkeyRecorderViewModel::LayoutStyle layout, bool allowsChord = true)
    {
        HotkeyRecorderViewModel::Inputs inputs;
        inputs.title = QStringLiteral("Translate");
        inputs.hotkey = [this] { return current; };
        inputs.setHotkey = [this](const Hotkey& hotkey) {
            current = hotkey;
            writes.append(hotkey);
        };
        inputs.allowsModifierChord = allowsChord;
        inputs.layoutStyle = layout;
        auto widget = std::make_unique<HotkeyRecorderWidget>(std::move(inputs), &keyboard);
        widget->resize(360, 160);
        widget->show();
        return widget;
    }

    // A key event as X11 delivers it: the native scan code, and Qt's modifier state from
    // before the event (here deliberately wrong, to show it is not read).
    static bool send(QWidget& target, QEvent::Type type, quint32 scanCode)
    {
        QKeyEvent event(type, Qt::Key_unknown, Qt::ControlModifier, scanCode, 0, 0);
        return QCoreApplication::sendEvent(&target, &event);
    }

    static VenkalButtonWidget* button(QWidget& widget)
    {
        return widget.findChild<VenkalButtonWidget*>(QStringLiteral("hotkeyRecorderButton"));
    }

    ScriptedKeyboardMap keyboard;
    Hotkey current { 12, Hotkey::command | Hotkey::option };
    QList<Hotkey> writes;
};

TEST_F(HotkeyRecorderWidgetTest, RecordsKeysByScanCodeWithTheModifiersHeldFromTheirOwnEvents)
{
    auto widget = make(HotkeyRecorderViewModel::LayoutStyle::inlineRow);
    ASSERT_NE(button(*widget), nullptr);
    button(*widget)->click();
    ASSERT_TRUE(widget->model().isCapturing());
    EXPECT_EQ(button(*widget)->model().title.isEmpty(), false);

    send(*widget, QEvent::KeyPress, kScanSuperLeft);
    send(*widget, QEvent::KeyPress, kScanAltLeft);
    send(*widget, QEvent::KeyPress, kScanK);
    // Control (Super) + Option (Alt) + K, whatever Qt's modifier flags claimed.
    EXPECT_EQ(writes, QList<Hotkey> { (Hotkey { 40, Hotkey::control | Hotkey::option }) });
    EXPECT_FALSE(widget->model().isCapturing());

    // The capture is over: the application's key events flow again and nothing is written.
    send(*widget, QEvent::KeyRelease, kScanK);
    send(*widget, QEvent::KeyPress, kScanK);
    EXPECT_EQ(writes.size(), 1);
}

TEST_F(HotkeyRecorderWidgetTest, ChordIsSavedWhenItsLastModifierIsReleased)
{
    auto widget = make(HotkeyRecorderViewModel::LayoutStyle::buttonOnly);
    button(*widget)->click();
    send(*widget, QEvent::KeyPress, kScanSuperLeft);
    send(*widget, QEvent::KeyPress, kScanAltLeft);
    auto* message = widget->findChild<QLabel*>(QStringLiteral("hotkeyRecorderMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Release now to save Super+Alt."));
    EXPECT_TRUE(message->isVisibleTo(widget.get()));
    send(*widget, QEvent::KeyRelease, kScanAltLeft);
    EXPECT_EQ(message->text(), QStringLiteral("Release the remaining modifier to save Super+Alt."));
    EXPECT_TRUE(writes.isEmpty());
    send(*widget, QEvent::KeyRelease, kScanSuperLeft);
    EXPECT_EQ(writes, QList<Hotkey> { Hotkey::modifierChord(Hotkey::control | Hotkey::option) });
}

TEST_F(HotkeyRecorderWidgetTest, EscapeAndHidingEndTheCaptureAndKeepTheShortcut)
{
    auto widget = make(HotkeyRecorderViewModel::LayoutStyle::inlineRow);
    button(*widget)->click();
    send(*widget, QEvent::KeyPress, kScanSuperLeft);
    EXPECT_TRUE(send(*widget, QEvent::KeyPress, kScanEscape)) << "the capture takes the Escape";
    EXPECT_FALSE(widget->model().isCapturing());

    button(*widget)->click();
    widget->hide();
    EXPECT_FALSE(widget->model().isCapturing());
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(current, (Hotkey { 12, Hotkey::command | Hotkey::option }));

    // The person went to another program: the capture ends, and the program's global shortcuts
    // act there again.
    widget->show();
    button(*widget)->click();
    ASSERT_TRUE(widget->model().isCapturing());
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(widget->model().isCapturing());
    EXPECT_TRUE(writes.isEmpty());
}

TEST_F(HotkeyRecorderWidgetTest, LayoutsAndTheirMeasures)
{
    const struct {
        HotkeyRecorderViewModel::LayoutStyle layout;
        int spacing;
        bool titleShown;
        bool idleMessage;
    } cases[] = {
        { HotkeyRecorderViewModel::LayoutStyle::inlineRow, 4, true, true },
        { HotkeyRecorderViewModel::LayoutStyle::stacked, 8, true, false },
        { HotkeyRecorderViewModel::LayoutStyle::buttonOnly, 6, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.layout));
        current = Hotkey::off();
        auto widget = make(c.layout);
        EXPECT_EQ(widget->layout()->spacing(), c.spacing);
        auto* title = widget->findChild<QLabel*>(QStringLiteral("hotkeyRecorderTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->isVisibleTo(widget.get()), c.titleShown);
        auto* box = widget->findChild<QWidget*>(QStringLiteral("hotkeyRecorderMessageBox"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isVisibleTo(widget.get()), c.idleMessage);
        EXPECT_EQ(box->layout()->contentsMargins(), QMargins(12, 10, 12, 10));
        EXPECT_EQ(box->layout()->spacing(), 4);
        EXPECT_EQ(widget->findChild<QLabel*>(QStringLiteral("hotkeyRecorderMessage"))->font().pixelSize(), 12);
        EXPECT_EQ(widget->findChild<QLabel*>(QStringLiteral("hotkeyRecorderGuidance"))->font().pixelSize(), 11);
        EXPECT_EQ(button(*widget)->model().kind, VenkalButtonKind::outline);
        EXPECT_EQ(button(*widget)->model().size, VenkalButtonSize::small);
        // The button (and the title beside it) and the box, one spacing apart.
        widget->layout()->activate();
        if (c.idleMessage) {
            const int above = std::max(button(*widget)->geometry().bottom(), title->geometry().bottom());
            EXPECT_EQ(box->geometry().top() - above - 1, c.spacing);
        }
        // Capturing always shows its prompt box in the inline layout, none in the others.
        button(*widget)->click();
        EXPECT_EQ(box->isVisibleTo(widget.get()), c.layout == HotkeyRecorderViewModel::LayoutStyle::inlineRow);
    }
}

} // namespace
} // namespace venkal
