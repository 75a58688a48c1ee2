#include "app/shell/runtime_status_model.h"

namespace venkal {

RuntimeStatusModel::RuntimeStatusModel(QObject* parent) : QObject(parent) { }

void RuntimeStatusModel::setStatusMessage(const QString& message)
{
    const bool changed = message != m_statusMessage;
    m_statusMessage = message;
    ++m_writes;
    if (changed)
        emit statusMessageChanged(m_statusMessage);
}

std::optional<QString> RuntimeStatusModel::writtenSince(quint64 mark) const
{
    if (m_writes == mark || m_statusMessage.isEmpty())
        return std::nullopt;
    return m_statusMessage;
}

} // namespace venkal

#include "moc_runtime_status_model.cpp"
