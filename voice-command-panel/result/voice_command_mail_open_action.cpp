#include "voice-command-panel/result/voice_command_mail_open_action.h"

#include <QPointer>

namespace venkal {

namespace {

// Only the unreserved characters stay as they are: every delimiter of a mailto: URL, and
// anything a handler could read as one, is encoded.
QByteArray mailtoEncoded(const QString& text) { return QUrl::toPercentEncoding(text); }

QByteArray mailtoAddresses(const QStringList& addresses)
{
    QList<QByteArray> encoded;
    for (const QString& address : addresses) {
        const QString trimmed = address.trimmed();
        if (!trimmed.isEmpty())
            encoded.append(mailtoEncoded(trimmed));
    }
    return encoded.join(',');
}

} // namespace

QUrl VoiceCommandMailDraftLink::url() const
{
    QByteArray link = "mailto:" + mailtoAddresses(recipients);
    QList<QByteArray> fields;
    const auto add = [&](const char* name, const QByteArray& value) {
        if (!value.isEmpty())
            fields.append(QByteArray(name) + '=' + value);
    };
    add("cc", mailtoAddresses(cc));
    add("bcc", mailtoAddresses(bcc));
    add("subject", mailtoEncoded(subject));
    // The mail form's line ends, whatever the draft held.
    QString lines = body;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    add("body", mailtoEncoded(lines));
    if (!fields.isEmpty())
        link += '?' + fields.join('&');
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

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
    emit changed();
}

} // namespace venkal
