#pragma once

#include "home/dashboard/home_dashboard_view.h"

#include <QWidget>

namespace venkal {

// The small drawn pieces of the Home page; each reads its colours from the current palette
// when it paints.

// The bars of a trend chart in a 58-point-high strip: one column per point, 8 apart, at most
// 32 wide; the last bar stronger. Each column is an element of its own for the pointer and for
// assistive technologies: its tooltip is its point's description, its name the chart's label
// and that description.
class HomeSparklineWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double chartHeight = 58;
    static constexpr double barSpacing = 8;
    static constexpr double maximumBarWidth = 32;

    HomeSparklineWidget(QList<HomeDashboardTrendPoint> points, QStringList descriptions, const QString& label,
        QWidget* parent = nullptr);

    const QList<HomeDashboardTrendPoint>& points() const { return m_points; }
    // The columns of the bars at the current width.
    QList<QRectF> barColumns() const;
    // The columns' elements, in the points' order.
    const QList<QWidget*>& bars() const { return m_bars; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<HomeDashboardTrendPoint> m_points;
    QList<QWidget*> m_bars;
};

// The saved time as number-and-unit groups: one row, 12 apart, when the width allows, else a
// column, 6 apart. One accessible element named with the whole duration.
class HomeSavingsDurationValueWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double rowSpacing = 12;
    static constexpr double columnSpacing = 6;

    HomeSavingsDurationValueWidget(double seconds, InterfaceLanguage language, QWidget* parent = nullptr);

    const QStringList& groups() const { return m_groups; }
    bool isRowAt(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont figureFont() const;
    QList<QSizeF> groupSizes() const;

    QStringList m_groups;
};

// The stacked bar of the features' shares of the saved time, 12 high with 4 below; not drawn
// (and taking no room) when the view has no segments.
class HomeContributionBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit HomeContributionBarWidget(HomeDashboardView view, QWidget* parent = nullptr);

    QList<HomeDashboardView::ContributionSegment> segments() const { return m_view.contributionSegments(width()); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HomeDashboardView m_view;
};

// A description that is as tall as the taller of itself and an invisible alternate, so that
// switching the two never changes the card's height.
class HomeDescriptionAreaWidget : public QWidget {
    Q_OBJECT
public:
    HomeDescriptionAreaWidget(QWidget* shown, QWidget* alternate, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_shown;
    QWidget* m_alternate;
};

// One keycap of a shortcut with its accessible label and tooltip.
QWidget* homeShortcutKeycap(const HomeDashboardView& view, const std::optional<Hotkey>& shortcut, QWidget* parent);

} // namespace venkal
