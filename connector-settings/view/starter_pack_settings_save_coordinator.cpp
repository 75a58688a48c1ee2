#include "connector-settings/view/starter_pack_settings_save_coordinator.h"

namespace venkal {

StarterPackSettingsSaveCoordinator::StarterPackSettingsSaveCoordinator(QObject* parent)
    : QObject(parent)
{
}

void StarterPackSettingsSaveCoordinator::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
}

void StarterPackSettingsSaveCoordinator::registerOwner(const QUuid& ownerID, SaveHandler saveHandler)
{
    m_ownerID = ownerID;
    m_saveHandler = std::move(saveHandler);
}

void StarterPackSettingsSaveCoordinator::setHasConnectorChanges(bool value, const QUuid& ownerID)
{
    if (!m_ownerID || *m_ownerID != ownerID || m_hasConnectorChanges == value)
        return;
    m_hasConnectorChanges = value;
    emit hasConnectorChangesChanged();
}

void StarterPackSettingsSaveCoordinator::unregister(const QUuid& ownerID)
{
    if (!m_ownerID || *m_ownerID != ownerID)
        return;
    m_ownerID.reset();
    m_saveHandler = nullptr;
    if (m_hasConnectorChanges) {
        m_hasConnectorChanges = false;
        emit hasConnectorChangesChanged();
    }
    setBusy(false);
}

QCoro::Task<bool> StarterPackSettingsSaveCoordinator::save()
{
    // A copy: the view may unregister while its save runs.
    const SaveHandler handler = m_saveHandler;
    if (!handler)
        co_return false;
    auto saving = handler();
    const bool saved = co_await saving;
    co_return saved;
}

}  // namespace venkal

#include "moc_starter_pack_settings_save_coordinator.cpp"
