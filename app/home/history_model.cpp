#include "app/home/history_model.h"

namespace venkal {

HistoryModel::HistoryModel(QObject* parent)
    : QObject(parent)
{
}

bool HistoryModel::setEntries(const QList<ExpressionHistoryEntry>& entries)
{
    const bool changed = entries != m_entries;
    m_entries = entries;
    if (changed)
        emit entriesChanged();
    return changed;
}

} // namespace venkal

#include "moc_history_model.cpp"
