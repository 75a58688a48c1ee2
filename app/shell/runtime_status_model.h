#pragma once

#include <QObject>
#include <QString>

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

signals:
    void statusMessageChanged(const QString& statusMessage);

private:
    QString m_statusMessage;
};

} // namespace venkal
