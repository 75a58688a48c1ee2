#pragma once

#include "home/dashboard/home_dashboard_view.h"

#include <QDate>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace venkal {

class HomeAlignedHeaderGroup;
struct TarvoPaletteValues;
class HomeHistoryListWidget;

// The Home page's dashboard drawn from a HomeDashboardView: the header with the period
// chips, the estimated time saved, the two rows of cards and the recent activity. A new view
// draws again only the parts above the activity list whose inputs it changed; the list keeps
// its own state (tab, open sheets) and takes the new inputs.
class HomeDashboardWidget : public QWidget {
    Q_OBJECT
public:
    explicit HomeDashboardWidget(HomeDashboardView view, QWidget* parent = nullptr);
    ~HomeDashboardWidget() override;

    using Part = HomeDashboardPart;
    static constexpr int partCount = 4;

    const HomeDashboardView& view() const { return m_view; }
    // Draws the parts the view changes now.
    void setView(HomeDashboardView view);
    // The same, one part in each turn of the event loop from this one on: drawing the whole
    // page at once holds the GUI thread for a long while on a busy machine, and work that waits
    // (a dictation's write into another application) must get its turns between the parts.
    // A later view joins the parts still waiting; `setView` draws them all at once.
    void setViewInSteps(HomeDashboardView view);
    // How many changed parts still wait for their turn.
    int partsWaiting() const;
    // A part as drawn now.
    QWidget* part(Part part) const { return m_parts[std::size_t(part)]; }

    HomeHistoryListWidget* recentActivity() const { return m_recentActivity; }
    // The period chips in the order of the periods.
    QList<QAbstractButton*> periodChips() const { return m_chips; }
    // The shared title-region height of the first row's headers, as last measured.
    double primaryTitleRegionHeight() const;

private:
    using ViewAction = HomeDashboardView::Action HomeDashboardView::*;

    // Marks the parts the new view draws otherwise as waiting, and takes the view.
    void take(HomeDashboardView view);
    // Draws one part again in its place.
    void rebuild(Part part);
    // The waiting parts in the page's order, or only the first of them.
    void drawWaitingParts(bool all);
    void drawNextWaitingPart();
    // Puts the controls of the parts just drawn in the page's reading order in the Tab chain.
    void chain(const std::array<bool, partCount>& drawn);
    QWidget* build(Part part);
    void callViewAction(ViewAction action) const;
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildEstimate(QWidget* parent);
    QWidget* buildPrimaryRow(QWidget* parent);
    QWidget* buildSecondaryRow(QWidget* parent);
    QWidget* buildPrimaryCard(QWidget* parent, const QString& title, const QString& description,
        const std::optional<QString>& alternateDescription, const std::optional<Hotkey>& shortcut,
        ViewAction onEdit, const QString& value, const QString& unit,
        const QList<HomeDashboardTrendPoint>& points, const QString& chartLabel, QWidget* modeRow);
    QWidget* buildCrossLanguageCard(QWidget* parent);
    QWidget* buildSnippetsCard(QWidget* parent);
    // A card's header; an aligned one joins the first row's title alignment.
    QWidget* buildCardHeader(QWidget* parent, const QString& title, const QString& description,
        const std::optional<QString>& alternateDescription, const std::optional<Hotkey>& shortcut,
        std::optional<ViewAction> onEdit, bool aligns);
    // title names the card for tests (its object name) and, unless spokenTitle is given, for
    // screen readers.
    QWidget* card(QWidget* parent, QWidget* content, const QString& title, const QString& spokenTitle = {});

    HomeDashboardView m_view;
    QVBoxLayout* m_stack = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentColumn = nullptr;
    std::array<QWidget*, partCount> m_parts {};
    std::array<bool, partCount> m_waiting {};
    bool m_stepQueued = false;
    // What the parts were drawn over besides the view: the palette and the local day.
    const TarvoPaletteValues* m_palette = nullptr;
    QDate m_day;
    HomeHistoryListWidget* m_recentActivity = nullptr;
    QList<QAbstractButton*> m_chips;
    std::shared_ptr<HomeAlignedHeaderGroup> m_primaryHeaders;
    // The dictation card's all-time daily figures, kept for the figures they came from: a period
    // switch shows another window of the same days, so it does not compute them again.
    struct InputTrendMemo {
        ExpressionAnalyticsSnapshot analytics;
        QUuid agentID;
        QTimeZone zone;
        QList<HomeTrendValue> values;
    };
    std::optional<InputTrendMemo> m_inputTrend;
    QList<HomeDashboardTrendPoint> inputTrendPoints();
};

} // namespace venkal
