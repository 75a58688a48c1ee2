#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace venkal {

// The application's one-line status message: the short text features write to tell the user
// what is happening, and that views show. The hub owns the one instance; it lives on the GUI
// thread and is read and written there only.
class RuntimeStatusModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusMessage READ statusMessage WRITE setStatusMessage NOTIFY statusMessageChanged)

public:
    explicit RuntimeStatusModel(QObject* parent = nullptr);

    QString statusMessage() const { return m_statusMessage; }
    // Always stores the text; notifies only when it differs from the current one, so views
    // are not woken by a feature repeating its message.
    void setStatusMessage(const QString& message);
    // Every write counts, a repeated text too: a view that started an action marks the count
    // and shows in its own window what the action wrote, if anything (a desktop may have no tray).
    quint64 writeMark() const { return m_writes; }
    std::optional<QString> writtenSince(quint64 mark) const;

signals:
    void statusMessageChanged(const QString& statusMessage);

private:
    QString m_statusMessage;
    quint64 m_writes = 0;
};

} // namespace venkal
