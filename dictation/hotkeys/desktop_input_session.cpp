#include "dictation/hotkeys/desktop_input_session.h"

#include "dictation/hotkeys/desktop_hotkey_center.h"
#include "dictation/hotkeys/raw_input_intake.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "platform/linux/x11/keyboard/x_global_key_grabs.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xkb_keyboard_map.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"
#include "platform/system/time/monotonic_clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcInputSession, "venkal.hotkeys")

namespace venkal {

struct DesktopInputSession::StreamSubscription {
    XRawInputStream::Subscription subscription;
};

DesktopInputSession::DesktopInputSession(const QByteArray& displayName, QObject* parent)
    : QObject(parent)
    , m_displayName(displayName)
    , m_tracker(std::make_unique<ExpressionWritebackInteractionRevisionTracker>())
    , m_grabs(std::make_unique<XGlobalKeyGrabs>(displayName))
    , m_keyboard(std::make_unique<XkbKeyboardMap>(displayName))
{
    RawInputIntake::Dependencies intake;
    intake.tracker = m_tracker.get();
    intake.keyboard = m_keyboard.get();
    m_intake = std::make_unique<RawInputIntake>(std::move(intake));

    m_stream = XRawInputStream::shared(displayName);
    m_subscription = std::make_unique<StreamSubscription>();
    if (m_stream->status() != XRawInputStream::Status::available) {
        qCWarning(lcInputSession).noquote() << "No raw input: modifier gestures and the interaction monitors of"
                                            << "other applications are off:" << m_stream->unavailableReason();
        return;
    }
    RawInputIntake* target = m_intake.get();
    // On the stream's thread: a press gets its revision before the GUI thread sees it.
    m_subscription->subscription = m_stream->subscribe(
        [target](const RawInputEvent& event) {
            const bool press = event.kind == RawInputKind::keyPress || event.kind == RawInputKind::buttonPress;
            const quint64 revision = press ? target->countPress() : 0;
            // A stalled GUI thread handles the keys late, all at once: they keep the time they were read.
            const quint64 receivedAtNs = MonotonicClock::uptimeNanoseconds();
            QMetaObject::invokeMethod(
                target,
                [target, event, revision, receivedAtNs] {
                    switch (event.kind) {
                    case RawInputKind::keyPress:
                    case RawInputKind::keyRelease:
                        target->handleKey(event.detail, event.kind == RawInputKind::keyPress, event.serverTime,
                            revision, receivedAtNs);
                        break;
                    case RawInputKind::buttonPress:
                    case RawInputKind::buttonRelease:
                        target->handleButton(event.kind == RawInputKind::buttonPress, event.serverTime, revision);
                        break;
                    }
                },
                Qt::QueuedConnection);
        },
        target, { XRawInputStream::Delivery::streamThread, false });
}

DesktopInputSession::~DesktopInputSession()
{
    m_subscription.reset();
}

KeyboardMap* DesktopInputSession::keyboardMap() const
{
    return m_keyboard.get();
}

bool DesktopInputSession::hasRawInput() const
{
    return m_subscription && m_subscription->subscription.isActive();
}

void DesktopInputSession::settleRawInput()
{
    if (!hasRawInput() || !m_stream->sync())
        return;
    // The stream's thread has read them and posted each to the intake.
    QCoreApplication::sendPostedEvents(m_intake.get(), QEvent::MetaCall);
}

std::shared_ptr<void> DesktopInputSession::prepare(const QByteArray& displayName)
{
    XkbKeymap::prepare(displayName);
    return XRawInputStream::shared(displayName);
}

std::unique_ptr<DesktopHotkeyCenter> DesktopInputSession::makeHotkeyCenter(std::function<bool()> isSecureInputEnabled)
{
    DesktopHotkeyCenter::Dependencies dependencies;
    dependencies.grabs = m_grabs.get();
    dependencies.keyboard = m_keyboard->isAvailable() ? m_keyboard.get() : nullptr;
    QPointer<DesktopInputSession> self(this);
    dependencies.rawKeyboardEventsAvailable = [self] { return self && self->hasRawInput(); };
    dependencies.isSecureInputEnabled = std::move(isSecureInputEnabled);
    dependencies.settleRawInput = [self] {
        if (self)
            self->settleRawInput();
    };
    auto center = std::make_unique<DesktopHotkeyCenter>(std::move(dependencies));
    m_intake->setCenter(center.get());
    return center;
}

} // namespace venkal

#include "moc_desktop_input_session.cpp"
