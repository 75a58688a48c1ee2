#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace venkal {

// Opening the mail program for the drafts a voice command made. One attempt at a time: a
// second `open()` while one runs answers false at once. `isOpening` and `failed` are what the
// buttons show; a failed activation skips the navigation, whose own troubles never count.
class VoiceCommandMailOpenAction final : public QObject {
    Q_OBJECT
public:
    using Activate = std::function<QCoro::Task<bool>()>;
    using Navigate = std::function<QCoro::Task<void>()>;

    explicit VoiceCommandMailOpenAction(Activate activate, Navigate navigateToDrafts = {}, QObject* parent = nullptr);

    QCoro::Task<bool> open();
    bool isOpening() const { return m_isOpening; }
    bool failed() const { return m_failed; }
    // Why the last open failed, in the person's words; empty when it failed for no reason the
    // activation named.
    const QString& failureReason() const { return m_failureReason; }
    // Set by the activation before it answers false.
    void setFailureReason(QString reason) { m_failureReason = std::move(reason); }
    // How many opens were started: a button that appeared after a failed one tells its own.
    int attempts() const { return m_attempts; }
    // The failure was seen (its alert closed): the buttons read as before it.
    void clearFailure();

signals:
    void changed();

private:
    Activate m_activate;
    Navigate m_navigateToDrafts;
    bool m_isOpening = false;
    bool m_failed = false;
    QString m_failureReason;
    int m_attempts = 0;
};

} // namespace venkal
