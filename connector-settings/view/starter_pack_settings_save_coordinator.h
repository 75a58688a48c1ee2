#pragma once

#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

// The link between a connector settings view embedded in a sheet and that sheet: the view
// registers itself with how to save, and tells whether it holds unsaved connector changes and
// whether it is busy; the sheet reads both to guard its closing and awaits the save. At most one
// view is registered; only the registered one may change or end the registration. GUI thread.
class StarterPackSettingsSaveCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasConnectorChanges READ hasConnectorChanges NOTIFY hasConnectorChangesChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setBusy NOTIFY isBusyChanged)
public:
    // Commits the registered view's staged changes; true on success.
    using SaveHandler = std::function<QCoro::Task<bool>()>;

    explicit StarterPackSettingsSaveCoordinator(QObject* parent = nullptr);

    bool hasConnectorChanges() const { return m_hasConnectorChanges; }
    bool isBusy() const { return m_isBusy; }
    // Written by the registered view while it saves or tests.
    void setBusy(bool busy);
    const std::optional<QUuid>& ownerID() const { return m_ownerID; }
    bool hasSaveHandler() const { return bool(m_saveHandler); }

    // A later registration replaces an earlier one.
    void registerOwner(const QUuid& ownerID, SaveHandler saveHandler);
    // Only from the registered owner; from anyone else, or with nobody registered, nothing changes.
    void setHasConnectorChanges(bool value, const QUuid& ownerID);
    // Only for the registered owner: clears the registration, the changes and the busy flag.
    void unregister(const QUuid& ownerID);
    // The registered view's save; false without one.
    QCoro::Task<bool> save();

signals:
    void hasConnectorChangesChanged();
    void isBusyChanged();

private:
    bool m_hasConnectorChanges = false;
    bool m_isBusy = false;
    std::optional<QUuid> m_ownerID;
    SaveHandler m_saveHandler;
};

}  // namespace venkal
