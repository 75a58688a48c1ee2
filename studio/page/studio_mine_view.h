#pragma once

#include "studio/page/studio_mine_view_model.h"

#include "app/assistants/agents/expression_agent.h"
#include "studio/page/studio_card_widgets.h"
#include "ui-kit/access/parts_in_view.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QScrollArea;
class QVBoxLayout;

namespace venkal {

class AppState;
class DiscoverFlowHost;
class StudioGridLayout;
class StudioResourceCard;
enum class DiscoverAddResult;

// A sheet the Mine page asks for: an item's detail sheet (a re-add that needs a shortcut), an edit
// sheet of the destination's kind, or the remove-only sheet of a row the catalog no longer lists.
struct MineSheetRequest {
    enum class Kind { detail, agentEdit, learningEdit, itemEdit, removeOnly };
    Kind kind = Kind::itemEdit;
    std::optional<OfficialCatalogEntry> entry;
    std::optional<MineRow> row;
};

// The Mine page's state over the Discover host: the re-adds under way and their last outcome.
class StudioMineModel : public QObject {
    Q_OBJECT
public:
    StudioMineModel(AppState& state, DiscoverFlowHost& host, QObject* parent = nullptr);

    InterfaceLanguage language() const;
    const DiscoverState& discover() const;
    QList<MineSection> sections(const QList<ExpressionAgent>& customAgents) const;
    const OfficialCatalogEntry* catalogEntry(const QString& officialID) const;
    MineSheetRequest editorRequest(const MineRow& row) const;
    std::optional<QString> feedbackMessage(const MineRow& row) const;
    bool isReAdding(const QString& officialID) const { return m_reAddingIDs.contains(officialID); }
    // The re-add of an item that needs it; an official agent without a usable shortcut opens
    // its detail sheet instead (`sheetRequested`).
    void reAdd(const QString& officialID);
    void dismissNotices();
    QString text(const char* chinese, const char* english) const;

signals:
    void changed();
    void sheetRequested(const venkal::MineSheetRequest& request);

private:
    QCoro::Task<void> runReAdd(OfficialCatalogEntry entry, OfficialParameterSelectionMap parameters, std::optional<Hotkey> shortcut);

    AppState& m_state;
    DiscoverFlowHost& m_host;
    QSet<QString> m_reAddingIDs;
    QHash<QString, DiscoverAddResult> m_reAddFeedback;
};

// The custom assistants block: its heading (a disclosure when there are assistants), "Create
// agent", and the caller's content. Expanded unless the defaults say otherwise under its key; a
// reveal request expands it, centres the card one turn later and clears the request.
class StudioCustomAgentsSection : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QList<QUuid> agentIDs;
        InterfaceLanguage language;
        QString preferenceKey;
        std::function<std::optional<QUuid>()> revealAgentID;
        std::function<void()> clearReveal;
        std::function<void()> onCreate;
        // The assistant cards by id (for the reveal), or the empty state.
        QWidget* content = nullptr;
        std::function<QWidget*(const QUuid&)> cardOf;
    };
    StudioCustomAgentsSection(AppState& state, Inputs inputs, QWidget* parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    // The section's assistants now: the same heading, the cards kept by the page.
    void setAgentIDs(const QList<QUuid>& ids) { m_inputs.agentIDs = ids; }
    QString disclosureValue() const;
    // Runs the reveal request when it names one of the section's assistants.
    void reveal();
    // The heading's last control ("Create agent"): the cards are read after it.
    QWidget* headingEnd() const { return m_create; }

private:
    void apply();

    AppState& m_state;
    Inputs m_inputs;
    QWidget* m_toggle = nullptr;
    QWidget* m_create = nullptr;
};

// The Mine page: the retired notice, the official agents and extensions, and the custom
// assistants section.
class StudioMineView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QList<ExpressionAgent> customAgents;
        // The custom assistants at each redraw, in place of the list above when given.
        std::function<QList<ExpressionAgent>()> currentCustomAgents;
        std::function<void()> onCreateAgent;
        std::function<std::optional<QUuid>()> revealCustomAgentID;
        std::function<void()> clearReveal;
        std::function<QWidget*(const ExpressionAgent&, QWidget*)> agentCard;
        std::function<QWidget*(QWidget*)> customEmptyState;
        std::function<void(const MineSheetRequest&, QWidget* window)> openSheet;
    };
    StudioMineView(AppState& state, DiscoverFlowHost& host, Inputs inputs, QWidget* parent = nullptr);

    StudioMineModel& model() { return *m_model; }
    StudioResourceCard* card(const QString& officialID) const { return m_cards.value(officialID); }
    StudioCustomAgentsSection* customAgentsSection() const { return m_custom; }
    // Whether every card the page shows was made: past the first screenful they are made a few
    // at a time, so that a long list never holds the window for long.
    bool cardsComplete() const { return !m_fillPending; }
    // How many cards the page made since it was made: what a change cost.
    int cardsMade() const { return m_cardsMade; }
    // "venkal.studio.customAgentsExpanded." and "test" in internal test mode, else "live".
    static QString preferenceKey();

private:
    // One section's grid of cards. A card whose drawing is unchanged keeps its widget, so a
    // change of one item costs that item's card; `made` is the prefix of `keys` in the grid.
    struct Grid {
        QWidget* host = nullptr;
        StudioGridLayout* layout = nullptr;
        // What Tab reaches before the grid's first card.
        QWidget* lead = nullptr;
        QStringList keys;
        QHash<QString, QString> looks;
        QHash<QString, std::function<QWidget*(QWidget*)>> makers;
        QStringList made;
        QHash<QString, QWidget*> cards;
        QHash<QString, QString> madeLooks;
        // The custom assistants the grid is to show and those its cards were drawn from.
        QHash<QString, ExpressionAgent> wantedAgents;
        QHash<QString, ExpressionAgent> drawnAgents;
    };
    struct Focused {
        QPointer<QWidget> control;
        int grid = -1;
        int index = -1;
    };

    void rebuild();
    QList<ExpressionAgent> customAgents() const;
    QString frameLook(const QList<MineSection>& sections, const QList<ExpressionAgent>& agents) const;
    void makeFrame(const QList<MineSection>& sections, const QList<ExpressionAgent>& agents);
    void setRows(Grid& grid, const QList<MineRow>& rows);
    void setAgents(Grid& grid, const QList<ExpressionAgent>& agents);
    // Makes the grids' missing cards in reading order: at most `atMost`, or (with a budget) as
    // many as that time holds, at least one; the rest wait for the next turn.
    void fillCards(int atMost, qint64 budgetMilliseconds);
    void scheduleFill();
    void placeFocus(const Focused& before);
    QString rowLook(const MineRow& row) const;
    QWidget* rowCard(const MineRow& row, QWidget* parent);

    AppState& m_state;
    StudioMineModel* m_model;
    Inputs m_inputs;
    QVBoxLayout* m_stack;
    QWidget* m_body = nullptr;
    QString m_frameLook;
    // The sections' grids in reading order.
    QList<Grid> m_grids;
    QHash<QString, StudioResourceCard*> m_cards;
    // The catalog's ids while a redraw reads its rows.
    QSet<QString> m_listedIDs;
    QPointer<StudioCustomAgentsSection> m_custom;
    bool m_fillPending = false;
    bool m_fillScheduled = false;
    // The page is being made anew: the fill it leaves waits for its first picture.
    bool m_firstPicturePending = false;
    int m_cardsMade = 0;
    StudioFillPace m_pace;
    // A card's footer (its buttons and kind) is a part of its own, as on Discover, whose card
    // this is: a card barely in view would read its footer a row's height out of view as showing.
    // The section titles, the notice and the custom assistants' heading and empty text are
    // parts too: below a screenful of cards, or below a short window, they read as on screen.
    PartsInView m_cardsInView { *this, [this] {
        QList<QWidget*> parts;
        QList<QWidget*> hosts;
        for (const Grid& grid : std::as_const(m_grids))
            hosts << grid.host;
        const auto pageParts = [&](QWidget* holder, bool withLines) {
            for (QWidget* child : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (hosts.contains(child) || child == m_custom)
                    continue;
                parts << child;
                // The empty text's two lines each: its margin reaches past them.
                if (withLines)
                    parts << child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            }
        };
        if (m_body)
            pageParts(m_body, false);
        if (m_custom)
            pageParts(m_custom, true);
        for (const Grid& grid : std::as_const(m_grids)) {
            for (QWidget* card : std::as_const(grid.cards)) {
                parts << card;
                if (auto* resource = qobject_cast<StudioResourceCard*>(card); resource && resource->footer())
                    parts << resource->footer();
            }
        }
        return parts;
    } };
};

namespace studio_mine_copy {
QString gotIt(InterfaceLanguage language);
QString disclosure(bool expanded, InterfaceLanguage language);
}  // namespace studio_mine_copy

}  // namespace venkal
