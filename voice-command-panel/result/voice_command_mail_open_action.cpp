#include "voice-command-panel/result/voice_command_mail_open_action.h"

#include <QPointer>

namespace venkal {

VoiceCommandMailOpenAction::VoiceCommandMailOpenAction(Activate activate, Navigate navigateToDrafts, QObject* parent)
    : QObject(parent)
    , m_activate(std::move(activate))
    , m_navigateToDrafts(std::move(navigateToDrafts))
{
}

QCoro::Task<bool> VoiceCommandMailOpenAction::open()
{
    if (m_isOpening)
        co_return false;
    m_isOpening = true;
    m_failed = false;
    m_failureReason.clear();
    ++m_attempts;
    emit changed();
    QPointer<VoiceCommandMailOpenAction> self(this);
    bool activated = false;
    if (m_activate) {
        QCoro::Task<bool> activation = m_activate();
        activated = co_await std::move(activation);
    }
    if (!self)
        co_return activated;
    m_failed = !activated;
    if (!m_failed && m_navigateToDrafts) {
        QCoro::Task<void> navigation = m_navigateToDrafts();
        co_await std::move(navigation);
        if (!self)
            co_return true;
    }
    m_isOpening = false;
    emit changed();
    co_return !m_failed;
}

void VoiceCommandMailOpenAction::clearFailure()
{
    if (!m_failed)
        return;
    m_failed = false;
    m_failureReason.clear();
    emit changed();
}

} // namespace venkal

#include "moc_voice_command_mail_open_action.cpp"
