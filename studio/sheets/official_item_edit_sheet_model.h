#pragma once

#include "catalog/discover_analytics.h"
#include "studio/sheets/official_sheet_parts.h"

#include <QList>
#include <QMap>
#include <QString>

namespace venkal {

// The sheet that edits an added official action's or extension's parameters: the picker of
// its visible parameters, Remove, and Cancel and Save (Done alone for an item without
// parameters); the Smart Actions settings' parameter sheet is the same with its own surface.
// Its selection is a working copy set once; Save goes through the Discover host with the
// sheet's surface and closes only on success, a refusal saying nothing. GUI thread.
class OfficialItemEditSheetModel {
public:
    OfficialItemEditSheetModel(OfficialCatalogEntry entry, OfficialSheetServices services, std::function<void()> dismiss,
        DiscoverAnalytics::Surface surface = DiscoverAnalytics::Surface::studioMine);

    const OfficialCatalogEntry& entry() const { return m_entry; }
    const OfficialSheetServices& services() const { return m_services; }
    InterfaceLanguage language() const;
    QList<OfficialCatalogParameter> visibleParameters() const;
    bool hasParameters() const { return !m_entry.parameters.isEmpty(); }

    const QMap<QString, OfficialParameterValue>& selection() const { return m_selection; }
    void setSelection(QMap<QString, OfficialParameterValue> selection) { m_selection = std::move(selection); }
    // The person changed a choice since the sheet opened: a close without Save would drop it.
    bool hasChanges() const { return m_selection != m_saved; }

    QString cancelTitle() const;
    QString saveTitle() const;
    QString doneTitle() const;
    QString title() const;
    QString editParametersTitle() const;
    bool canSave() const;
    // True when the host took it (the sheet then closed).
    bool save();
    void dismiss() const;

private:
    OfficialCatalogEntry m_entry;
    OfficialSheetServices m_services;
    std::function<void()> m_dismiss;
    DiscoverAnalytics::Surface m_surface;
    QMap<QString, OfficialParameterValue> m_selection;
    QMap<QString, OfficialParameterValue> m_saved;
};

} // namespace venkal
