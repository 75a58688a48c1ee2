#pragma once

#include "app/assistants/history/expression_history_entry.h"

#include <QList>
#include <QObject>

namespace venkal {

// The assistant history as the whole application shows it. One instance lives as long as the
// hub, which owns it; views observe `entriesChanged`. GUI thread.
class HistoryModel final : public QObject {
    Q_OBJECT

public:
    explicit HistoryModel(QObject* parent = nullptr);

    const QList<ExpressionHistoryEntry>& entries() const { return m_entries; }
    // Stores the list; observers hear of it only when it differs entry by entry from the
    // current one. Whether it differed.
    bool setEntries(const QList<ExpressionHistoryEntry>& entries);

signals:
    void entriesChanged();

private:
    QList<ExpressionHistoryEntry> m_entries;
};

} // namespace venkal
