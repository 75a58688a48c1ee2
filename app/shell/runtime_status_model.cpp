#include "app/shell/runtime_status_model.h"

namespace venkal {

RuntimeStatusModel::RuntimeStatusModel(QObject* parent) : QObject(parent) { }

void RuntimeStatusModel::setStatusMessage(const QString& message)
{
    const bool changed = message != m_statusMessage;
    m_statusMessage = message;
    if (changed)
        emit statusMessageChanged(m_statusMessage);
}

} // namespace venkal
