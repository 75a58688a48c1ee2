#pragma once

#include "studio/sheets/official_agent_edit_sheet_model.h"

#include <QWidget>

namespace venkal {

class OfficialAgentShortcutFieldWidget;
class VenkalButtonWidget;
class VenkalSheetWindow;

// The official agent's edit sheet drawn from its model.
class OfficialAgentEditSheetWidget final : public QWidget {
    Q_OBJECT
public:
    OfficialAgentEditSheetWidget(OfficialCatalogEntry entry, OfficialSheetServices services, std::function<void()> dismiss,
        QWidget* parent = nullptr);

    static VenkalSheetWindow* present(QWidget* window, const OfficialCatalogEntry& entry, OfficialSheetServices services);

    OfficialAgentEditSheetModel& model() { return *m_model; }
    OfficialAgentShortcutFieldWidget* shortcutField() const { return m_shortcut; }

private:
    void refresh();

    OfficialAgentEditSheetModel* m_model;
    OfficialAgentShortcutFieldWidget* m_shortcut = nullptr;
    VenkalButtonWidget* m_save = nullptr;
};

} // namespace venkal
