#pragma once

#include "app/assistants/agents/expression_agent.h"
#include "app/catalog/official_catalog.h"
#include "app/home/discover_state.h"
#include "app/shortcuts/hotkey.h"
#include "catalog/discover_presentation.h"
#include "catalog/studio_discover_view_model.h"
#include "platform/system/tasks/cancellation_token.h"
#include "studio/sheets/official_item_detail_sheet_model.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

class AppState;
class DiscoverFlowHost;

// What the Discover page keeps of an item between openings of its detail sheet.
using StudioDiscoverDraft = OfficialItemDraft;

// The Discover page's state and rules over the Discover host: the category, the drafts, the adds
// under way and their feedback, the entry whose sheet is open. Starts empty with each page.
// GUI thread.
class StudioDiscoverModel : public QObject {
    Q_OBJECT
public:
    enum class Content { loading, error, sections };
    enum class CardButton { added, spinner, add };
    // The sheet the page opens for an entry.
    enum class Editor { agentEdit, learningEdit, itemEdit, detail };

    StudioDiscoverModel(AppState& state, DiscoverFlowHost& host, QObject* parent = nullptr);
    ~StudioDiscoverModel() override;

    InterfaceLanguage language() const;
    const DiscoverState& discover() const;
    const OfficialCatalog* catalog() const;
    Content content() const;
    bool showsPausedBanner() const;
    // The words of a newer catalog that was not taken while the cached one stays.
    std::optional<QString> refusedCatalogNotice() const;
    QList<DiscoverSection> sections() const;

    DiscoverCategory category() const { return m_category; }
    void setCategory(DiscoverCategory category);

    // A card's values.
    QString title(const OfficialCatalogEntry& entry) const;
    QString summary(const OfficialCatalogEntry& entry) const;
    bool isAgent(const OfficialCatalogEntry& entry) const;
    bool hasFooterMetadata(const OfficialCatalogEntry& entry) const;
    std::optional<QString> footerText(const OfficialCatalogEntry& entry) const;
    std::optional<QString> feedbackMessage(const QString& officialID) const;
    CardButton cardButton(const OfficialCatalogEntry& entry) const;
    bool isAdding(const QString& officialID) const { return m_addingIDs.contains(officialID); }

    StudioDiscoverDraft draft(const OfficialCatalogEntry& entry) const;
    void saveDraft(const QString& officialID, const StudioDiscoverDraft& draft);
    // Starts an add from the card; an agent whose shortcut the host refuses opens its sheet.
    void add(const OfficialCatalogEntry& entry);
    // Asks for the catalog again; the answer is dropped once the page is left (`left`, or the
    // model gone) or another Retry asked again.
    void retry();
    void left();

    const std::optional<OfficialCatalogEntry>& editingEntry() const { return m_editingEntry; }
    void edit(const OfficialCatalogEntry& entry);
    void editorDismissed();
    Editor editor(const OfficialCatalogEntry& entry) const;

    // "studio_discover_viewed", each time the page shows.
    void viewed();

    // Texts.
    QString text(const char* chinese, const char* english) const;

signals:
    void changed();
    // An entry's sheet is to open (`editingEntry` holds it).
    void editorRequested();

private:
    // The test build's picture of a card whose add is under way: this host finishes an add within
    // the press, so the state is only ever seen while a slower host works.
    friend class StudioDiscoverAddingPicture;

    QCoro::Task<void> runAdd(OfficialCatalogEntry entry, StudioDiscoverDraft draft, std::optional<Hotkey> shortcut);
    std::optional<ExpressionAgent> officialAgent(const QString& officialID, bool anyOrigin) const;

    AppState& m_state;
    DiscoverFlowHost& m_host;
    DiscoverCategory m_category = DiscoverCategory::all;
    std::optional<OfficialCatalogEntry> m_editingEntry;
    QHash<QString, StudioDiscoverDraft> m_draftsByID;
    QSet<QString> m_addingIDs;
    QHash<QString, DiscoverAddFeedback> m_feedbackByID;
    CancellationToken m_retryCancellation;
};

}  // namespace venkal
