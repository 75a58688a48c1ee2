#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace venkal {

// The Home page's arrangements as geometry: each measures its children's sizes, chooses
// between side by side and stacked, and places them. A child answers its ideal size for no
// width and its size for a width; the widgets' layouts (home_dashboard_geometry_layout.h)
// hand them their items.
using HomeLayoutChild = std::function<QSizeF(std::optional<double> width)>;

namespace home_layout {

// A proposal's width when it is present and finite, raised to 0; none otherwise.
std::optional<double> proposedWidth(std::optional<double> width);

} // namespace home_layout

// A title with a control at its trailing edge, or below it when there is no room.
struct HomeTrailingControlLayout {
    double spacing = 0;

    struct Measurement {
        std::optional<double> proposedWidth;
        double spacing = 0;
        double width = 0;
        QSizeF title;
        QSizeF control;
        bool horizontal = false;
        bool operator==(const Measurement&) const = default;
    };
    struct Placement {
        QRectF title;
        QRectF control;
    };

    Measurement measure(std::optional<double> width, const HomeLayoutChild& title, const HomeLayoutChild& control) const;
    static QSizeF size(const Measurement& measurement);
    static Placement place(const Measurement& measurement, const QRectF& bounds);
};

// A capability card's header: the title, the shortcut right-aligned beside it (or 6 below
// it), and the description 12 below the lower of the two, or of the shared title height.
struct HomeCapabilityHeaderLayout {
    static constexpr double titleGap = 6;
    static constexpr double descriptionGap = 12;

    double sharedTitleRegionHeight = 0;

    struct Geometry {
        QRectF titleFrame;
        QRectF shortcutFrame;
        QRectF descriptionFrame;
        QSizeF size;
        bool operator==(const Geometry&) const = default;
    };

    // The children are the title, the shortcut and the description; with any other number
    // every child counts as zero-sized.
    Geometry geometry(double width, const QList<HomeLayoutChild>& children) const;
    // For a proposal: its width, or the title's and the shortcut's ideal widths side by side.
    Geometry measure(std::optional<double> width, const QList<HomeLayoutChild>& children) const;
    // The children's frames in `bounds`; none unless there are exactly three.
    QList<QRectF> place(const Geometry& geometry, const QRectF& bounds, qsizetype childCount) const;
};

// A row of equal columns that stacks when they would be too narrow.
struct HomeResponsiveRow {
    std::optional<double> minimumHorizontalWidth;
    double spacing = 0;
    bool equalHeight = false;
    bool requiresIntrinsicWidth = false;
    double minimumHorizontalHeight = 0;

    struct Measurement {
        double width = 0;
        QList<double> widths;
        QList<QSizeF> sizes;
        double height = 0;
        bool horizontal = true;
        bool operator==(const Measurement&) const = default;
    };

    bool usesHorizontalLayout(double availableWidth, const QList<double>& intrinsicWidths) const;
    Measurement measure(double width, const QList<HomeLayoutChild>& children) const;
    QSizeF size(std::optional<double> width, const QList<HomeLayoutChild>& children) const;
    QList<QRectF> place(const Measurement& measurement, const QRectF& bounds) const;
};

// The snippets card's footer: the metric at the bottom left and the actions at the bottom
// right, or the actions above the metric when they do not fit side by side.
struct HomeSnippetFooterLayout {
    double spacing = 0;

    struct Measurement {
        std::optional<double> proposedWidth;
        QSizeF size;
        QSizeF metric;
        QSizeF actions;
        bool horizontal = false;
        bool operator==(const Measurement&) const = default;
    };

    Measurement measure(std::optional<double> width, const HomeLayoutChild& metric, const HomeLayoutChild& actions) const;
    // The metric's frame, then the actions'.
    QList<QRectF> place(const Measurement& measurement, const QRectF& bounds) const;
};

// The largest title-region height the aligned headers report; 0 when none does.
struct HomePrimaryTitleHeightPreferenceKey {
    static constexpr double defaultValue = 0;
    static double reduce(double value, double next) { return value > next ? value : next; }
};

} // namespace venkal
