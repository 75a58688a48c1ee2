#pragma once

#include "catalog/studio_discover_view_model.h"
#include "studio/sheets/official_sheet_parts.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace venkal {

// The official action picker of the Smart Actions settings: the catalog's smart actions with
// an Add button each. Each entry adds at most once at a time, several entries at once; a
// failed add leaves its line under the row until the next press. Its state lives as long as
// one presentation. GUI thread.
class OfficialActionPickerSheetModel : public QObject {
    Q_OBJECT
public:
    struct Button {
        QString title;
        QString symbol;
        bool filled = true;
        bool isEnabled = true;
        bool operator==(const Button&) const = default;
    };

    OfficialActionPickerSheetModel(OfficialSheetServices services, std::function<void()> dismiss, QObject* parent = nullptr);

    const OfficialSheetServices& services() const { return m_services; }
    InterfaceLanguage language() const;
    // The cached catalog's smart actions in catalog order; while Discover is paused only
    // those added and usable here.
    QList<OfficialCatalogEntry> entries() const;
    DiscoverCardState cardState(const OfficialCatalogEntry& entry) const;
    QString rowTitle(const OfficialCatalogEntry& entry) const;
    QString rowSummary(const OfficialCatalogEntry& entry) const;
    Button button(const OfficialCatalogEntry& entry) const;
    std::optional<QString> failureLine(const OfficialCatalogEntry& entry) const;
    bool isAdding(const QString& officialID) const { return m_addingIDs.contains(officialID); }

    QString headerTitle() const;
    QString emptyText() const;
    QString closeTitle() const;
    QString betaTitle() const;

    void add(const OfficialCatalogEntry& entry);
    void dismiss() const;

signals:
    void changed();

private:
    OfficialSheetServices m_services;
    std::function<void()> m_dismiss;
    QSet<QString> m_addingIDs;
    QHash<QString, DiscoverAddFeedback> m_feedbackByID;
};

} // namespace venkal
