#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusMessage;

namespace venkal {

class AtspiFocusTracker;

// Receives the accessibility bus's focus notices for an AtspiFocusTracker, on its thread.
class AtspiFocusNoticeListener final : public QObject {
    Q_OBJECT
public:
    explicit AtspiFocusNoticeListener(AtspiFocusTracker& tracker);

    // Tells the registry that someone listens for focus notices (blocking, on the listener's
    // thread).
    void registerInterest(const QDBusConnection& bus);

public slots:
    void onStateChanged(const QDBusMessage& message);
    void onFocus(const QDBusMessage& message);

private:
    AtspiFocusTracker& m_tracker;
};

} // namespace venkal
