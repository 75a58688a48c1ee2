#pragma once

#include "catalog/discover_analytics.h"
#include "studio/sheets/official_sheet_parts.h"

#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The one removal of the Studio's sheets: Remove asks first; confirming runs `onRemoved` (the
// sheet closes) and only then starts the removal through the Discover host, which goes on
// after the sheet is gone. GUI thread.
class OfficialItemRemoveModel {
public:
    OfficialItemRemoveModel(QString officialID, OfficialSheetServices services, DiscoverAnalytics::Surface surface,
        std::function<void()> onRemoved);

    const QString& officialID() const { return m_officialID; }
    QString buttonTitle() const;
    QString confirmationTitle() const;
    QString cancelTitle() const;
    // Only for an item flagged to be added again: removing it clears it from this computer.
    std::optional<QString> confirmationMessage() const;

    bool isConfirmationPresented() const { return m_isConfirmationPresented; }
    void requestRemoval() { m_isConfirmationPresented = true; }
    void cancel() { m_isConfirmationPresented = false; }
    void confirm();

private:
    QString m_officialID;
    OfficialSheetServices m_services;
    DiscoverAnalytics::Surface m_surface;
    std::function<void()> m_onRemoved;
    bool m_isConfirmationPresented = false;
};

} // namespace venkal
