#pragma once

#include "app/localization/interface_language.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

namespace venkal {

enum class TarvoAppearanceMode;

// A card's usage count: negative counts read 0, plain digits, no singular form.
QString studioCardUsageLabel(int count, InterfaceLanguage language);

// The kind label under a card: "Agent" or "Extension" ("扩展"), the other six languages from the
// catalog.
QString studioCardKindLabel(bool isAgent, InterfaceLanguage language);

// The Studio's surface colours for the palette group of a mode (sunset draws as dark; atelier,
// nimbus, peach and mosaic as light).
class StudioSurfaceStyle {
public:
    explicit StudioSurfaceStyle(TarvoAppearanceMode mode);
    QColor panel() const;
    QColor card() const;
    QColor iconColor(bool isAgent) const;

private:
    enum class Group { light, dark, creative } m_group;
};

// The grid's measurement of one pass: one column below 736 of width, two at 736 and above.
struct StudioGridMeasurements {
    static constexpr double twoColumnWidth = 736;
    double width = 0;
    int columns = 1;
    double columnWidth = 0;
    QList<double> rowHeights;

    double height(double spacing) const;
    bool operator==(const StudioGridMeasurements&) const = default;
};

namespace studio_grid {
// `proposedWidth` negative stands for an open proposal: the widest ideal width of the children
// (0 without children). `heightAt(i, width)` is child i's height at the column width.
StudioGridMeasurements measure(double proposedWidth, double spacing, int count,
    const std::function<double(int)>& idealWidth, const std::function<double(int, double)>& heightAt);
}  // namespace studio_grid

}  // namespace venkal
