#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace venkal {

// Lets an owner show a HUD at most once per lifecycle, remembering the last `capacity`
// lifecycles. It deliberately has no equality: every write of it notifies.
struct StatusHUDLifecycleGate {
    int capacity = 0;
    QSet<QString> acceptedLifecycleIDs;
    QList<QString> acceptanceOrder;

    explicit StatusHUDLifecycleGate(int capacity) : capacity(capacity) { }

    // False for a lifecycle already accepted; otherwise accepts it, forgetting the oldest
    // beyond the capacity, and answers true.
    bool shouldPresent(const QString& lifecycleID)
    {
        if (acceptedLifecycleIDs.contains(lifecycleID))
            return false;
        acceptedLifecycleIDs.insert(lifecycleID);
        acceptanceOrder.append(lifecycleID);
        while (acceptanceOrder.size() > capacity)
            acceptedLifecycleIDs.remove(acceptanceOrder.takeFirst());
        return true;
    }
};

} // namespace venkal
