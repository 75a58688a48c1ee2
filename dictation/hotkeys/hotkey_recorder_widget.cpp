#include "dictation/hotkeys/hotkey_recorder_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "platform/input/keyboard_map.h"
#include "platform/linux/x11/keyboard/ansi_key_table.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/text/plain_label.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QWindow>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

namespace venkal {

namespace {
Q_LOGGING_CATEGORY(lcHotkeyRecorder, "venkal.hotkeys")
}

// The rounded box under the button: the message and its guidance, coloured by the tone.
class HotkeyRecorderWidget::MessageBox : public QWidget {
public:
    explicit MessageBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("hotkeyRecorderMessageBox"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(HotkeyRecorderViewModel::messageHorizontalPadding,
            HotkeyRecorderViewModel::messageVerticalPadding, HotkeyRecorderViewModel::messageHorizontalPadding,
            HotkeyRecorderViewModel::messageVerticalPadding);
        column->setSpacing(HotkeyRecorderViewModel::messageSpacing);
        m_message = new PlainLabel(this);
        m_message->setObjectName(QStringLiteral("hotkeyRecorderMessage"));
        m_guidance = new PlainLabel(this);
        m_guidance->setObjectName(QStringLiteral("hotkeyRecorderGuidance"));
        for (QLabel* label : { m_message, m_guidance }) {
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
            column->addWidget(label);
        }
        m_message->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::regular,
            HotkeyRecorderViewModel::messagePointSize));
        m_guidance->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::regular,
            HotkeyRecorderViewModel::guidancePointSize));
    }

    void show(const HotkeyRecorderViewModel::RecorderFeedback& feedback)
    {
        m_tone = feedback.tone;
        m_message->setText(feedback.message);
        m_guidance->setText(feedback.guidance.value_or(QString()));
        m_guidance->setVisible(feedback.guidance.has_value());
        applyTextColours();
        setVisible(true);
        update();
    }

    HotkeyRecorderViewModel::FeedbackTone tone() const { return m_tone; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        applyTextColours();
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        const bool warning = m_tone == HotkeyRecorderViewModel::FeedbackTone::warning;
        QColor stroke = warning ? palette.warning : palette.outline;
        stroke.setAlphaF(stroke.alphaF()
            * (warning ? HotkeyRecorderViewModel::warningStrokeOpacity : HotkeyRecorderViewModel::neutralStrokeOpacity));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(
            box, HotkeyRecorderViewModel::messageCornerRadius, HotkeyRecorderViewModel::messageCornerRadius);
        painter.fillPath(path, fill());
        painter.setPen(QPen(stroke, 1));
        painter.drawPath(path);
    }

private:
    QColor fill() const
    {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        return m_tone == HotkeyRecorderViewModel::FeedbackTone::warning ? palette.warningSoft : palette.neutralFill;
    }

    // The words are read on the box's own fill: the creative look's warning fill is a bright
    // yellow and the light one's a pale cream, on which neither its white words nor its amber
    // read, so each colour darkens (or lightens) just until it does.
    void applyTextColours()
    {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        const bool warning = m_tone == HotkeyRecorderViewModel::FeedbackTone::warning;
        const QColor surface = colour_contrast::composedOver(fill(), palette.panel);
        QPalette message = m_message->palette();
        message.setColor(QPalette::WindowText, colour_contrast::legibleOn(palette.textPrimary, surface));
        m_message->setPalette(message);
        QPalette guidance = m_guidance->palette();
        guidance.setColor(
            QPalette::WindowText, colour_contrast::legibleOn(warning ? palette.warning : palette.textSecondary, surface));
        m_guidance->setPalette(guidance);
    }

    QLabel* m_message;
    QLabel* m_guidance;
    HotkeyRecorderViewModel::FeedbackTone m_tone = HotkeyRecorderViewModel::FeedbackTone::neutral;
};

HotkeyRecorderWidget::HotkeyRecorderWidget(
    HotkeyRecorderViewModel::Inputs inputs, KeyboardMap* keyboard, QWidget* parent)
    : QWidget(parent), m_model(new HotkeyRecorderViewModel(std::move(inputs), this)), m_keyboard(keyboard)
{
    setObjectName(QStringLiteral("hotkeyRecorder"));
    m_model->setBeep([] { QApplication::beep(); });

    VenkalButtonModel button;
    button.kind = VenkalButtonKind::outline;
    button.size = VenkalButtonSize::small;
    button.title = m_model->buttonTitle();
    m_button = new VenkalButtonWidget(button, this);
    m_button->setObjectName(QStringLiteral("hotkeyRecorderButton"));
    m_message = new MessageBox(this);
    m_title = new PlainLabel(this);
    m_title->setObjectName(QStringLiteral("hotkeyRecorderTitle"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m_model->layoutSpacing());
    switch (m_model->inputs().layoutStyle) {
    case HotkeyRecorderViewModel::LayoutStyle::inlineRow: {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(m_title);
        row->addStretch(1);
        row->addWidget(m_button);
        column->addLayout(row);
        column->addWidget(m_message);
        break;
    }
    case HotkeyRecorderViewModel::LayoutStyle::stacked: {
        m_title->setFont(VenkalTypography::font(VenkalTextStyle::meta));
        QPalette secondary = m_title->palette();
        secondary.setColor(QPalette::WindowText, TarvoPalette::shared().current().textSecondary);
        m_title->setPalette(secondary);
        column->addWidget(m_title, 0, Qt::AlignLeading);
        column->addWidget(m_button, 0, Qt::AlignLeading);
        column->addWidget(m_message);
        break;
    }
    case HotkeyRecorderViewModel::LayoutStyle::buttonOnly:
        m_title->hide();
        column->addWidget(m_button, 0, Qt::AlignLeading);
        column->addWidget(m_message);
        break;
    }
    column->addStretch(1);

    connect(m_button, &QAbstractButton::clicked, m_model, &HotkeyRecorderViewModel::recordButtonPressed);
    // A recording hears only this program's keys, and while it listens the program's global
    // shortcuts are chords being recorded: once the person goes to another program it ends, so
    // that their shortcuts work there again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            stopCapture("the application is no longer active");
    });
    connect(m_model, &HotkeyRecorderViewModel::changed, this, &HotkeyRecorderWidget::refresh);
    refresh();
}

HotkeyRecorderWidget::~HotkeyRecorderWidget()
{
    setCaptureFilter(false);
}

void HotkeyRecorderWidget::refresh()
{
    m_title->setText(m_model->inputs().title);
    m_button->setTitle(m_model->buttonTitle());
    if (const auto feedback = m_model->visibleFeedback())
        m_message->show(*feedback);
    else
        m_message->setVisible(false);
    if (!m_model->isCapturing())
        m_heldModifierKeys.clear();
    setCaptureFilter(m_model->isCapturing());
}

void HotkeyRecorderWidget::setCaptureFilter(bool on)
{
    if (on == m_filtering || !qApp)
        return;
    m_filtering = on;
    // Which window the application sends keys to: one that a modal sheet blocks drops them
    // before any filter, so a chord pressed then is never heard.
    const QWindow* focus = QGuiApplication::focusWindow();
    const char* keysGoTo = "another window of this program";
    if (!focus)
        keysGoTo = "no window of this program";
    else if (focus == window()->windowHandle())
        keysGoTo = "the recorder's window";
    else if (QGuiApplication::modalWindow() && !focus->isModal())
        keysGoTo = "another window, which a modal window blocks";
    qCDebug(lcHotkeyRecorder, "recorder %s; keys go to %s", on ? "listening" : "no longer listening", keysGoTo);
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void HotkeyRecorderWidget::hideEvent(QHideEvent* event)
{
    stopCapture("hidden");
    QWidget::hideEvent(event);
}

void HotkeyRecorderWidget::stopCapture(const char* why)
{
    if (m_model->isCapturing())
        qCDebug(lcHotkeyRecorder, "recorder stopped: %s", why);
    m_model->stopCapture();
}

std::optional<quint32> HotkeyRecorderWidget::storedKeyCode(const QKeyEvent& event, const KeyboardMap* keyboard)
{
    quint32 keysym = 0;
    if (keyboard && event.nativeScanCode() != 0)
        keysym = keyboard->keysymForKeycode(event.nativeScanCode());
    if (keysym == 0)
        keysym = event.nativeVirtualKey();
    if (keysym == 0)
        return std::nullopt;
    return ansi_key_table::keyCodeForKeysym(keysym);
}

quint32 HotkeyRecorderWidget::heldModifiers() const
{
    quint32 mask = 0;
    for (const quint32 key : m_heldModifierKeys)
        mask |= HotkeyRecorderViewModel::modifierOfKeyCode(key);
    return mask;
}

bool HotkeyRecorderWidget::handleKeyEvent(QKeyEvent& event)
{
    const std::optional<quint32> code = storedKeyCode(event, m_keyboard);
    const bool press = event.type() == QEvent::KeyPress;
    // That a recording heard a key, and which modifiers were held: a chord pressed and never
    // recorded shows here whether it reached the program at all. Not the key itself: a person who
    // types, thinking a field has the keyboard, would leave their text in the log.
    const bool modifier = code && HotkeyRecorderViewModel::isModifierKeyCode(*code);
    qCDebug(lcHotkeyRecorder, "recorder heard a %s %s, modifiers held 0x%x", modifier ? "modifier" : "key",
        press ? "press" : "release", heldModifiers());
    if (!code)
        return true;
    // Caps Lock changes the modifier state too; it is read as a change of nothing held.
    constexpr quint32 capsLockKeyCode = 57;
    if (HotkeyRecorderViewModel::isModifierKeyCode(*code) || *code == capsLockKeyCode) {
        if (event.isAutoRepeat())
            return true;
        if (HotkeyRecorderViewModel::isModifierKeyCode(*code)) {
            if (press)
                m_heldModifierKeys.insert(*code);
            else
                m_heldModifierKeys.remove(*code);
        }
        m_model->handleModifiersChanged(*code, heldModifiers());
        return true;
    }
    if (press)
        m_model->handleKeyDown(*code, heldModifiers());
    return true;
}

bool HotkeyRecorderWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_model->isCapturing())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken, so that no shortcut of the application fires while recording.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Every key event reaches the filter once per object it is sent to: the window first,
        // where it is taken and goes no further.
        return handleKeyEvent(*static_cast<QKeyEvent*>(event));
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace venkal

#include "moc_hotkey_recorder_widget.cpp"
