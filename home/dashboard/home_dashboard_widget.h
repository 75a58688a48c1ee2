#pragma once

#include "home/dashboard/home_dashboard_view.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace venkal {

class HomeAlignedHeaderGroup;
class HomeHistoryListWidget;

// The Home page's dashboard drawn from a HomeDashboardView: the header with the period
// chips, the estimated time saved, the two rows of cards and the recent activity. A new view
// redraws everything above the activity list; the list keeps its own state (tab, open sheets)
// and takes the new inputs.
class HomeDashboardWidget : public QWidget {
    Q_OBJECT
public:
    explicit HomeDashboardWidget(HomeDashboardView view, QWidget* parent = nullptr);
    ~HomeDashboardWidget() override;

    const HomeDashboardView& view() const { return m_view; }
    void setView(HomeDashboardView view);

    HomeHistoryListWidget* recentActivity() const { return m_recentActivity; }
    // The period chips in the order of the periods.
    QList<QAbstractButton*> periodChips() const { return m_chips; }
    // The shared title-region height of the first row's headers, as last measured.
    double primaryTitleRegionHeight() const;

private:
    void rebuild();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildEstimate(QWidget* parent);
    QWidget* buildPrimaryRow(QWidget* parent);
    QWidget* buildSecondaryRow(QWidget* parent);
    QWidget* buildPrimaryCard(QWidget* parent, const QString& title, const QString& description,
        const std::optional<QString>& alternateDescription, const std::optional<Hotkey>& shortcut,
        const std::function<void()>& onEdit, const QString& value, const QString& unit,
        const QList<HomeDashboardTrendPoint>& points, const QString& chartLabel, QWidget* modeRow);
    QWidget* buildCrossLanguageCard(QWidget* parent);
    QWidget* buildSnippetsCard(QWidget* parent);
    // A card's header; an aligned one joins the first row's title alignment.
    QWidget* buildCardHeader(QWidget* parent, const QString& title, const QString& description,
        const std::optional<QString>& alternateDescription, const std::optional<Hotkey>& shortcut,
        const std::optional<std::function<void()>>& onEdit, bool aligns);
    // title names the card for tests (its object name) and, unless spokenTitle is given, for
    // screen readers.
    QWidget* card(QWidget* parent, QWidget* content, const QString& title, const QString& spokenTitle = {});

    HomeDashboardView m_view;
    QVBoxLayout* m_stack = nullptr;
    QWidget* m_content = nullptr;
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
