#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

// The progress bar card of the processing phases (uploading, transcribing, polishing): a
// glyph, the title and a 4 px track. Without a fixed progress the track follows a time curve
// that rises quickly, then creeps, and never passes 95 %.
struct ProcessingHUDBarModel {
    QString title;
    QString symbol;
    std::optional<double> progressOverride;
    QDateTime progressStartedAt;
    bool reservesCancelSpace = false;

    static constexpr int height = 44;
    static constexpr int horizontalPadding = 16;
    static constexpr int cancelTrailingPadding = 36;
    static constexpr int trackHeight = 4;
    static constexpr int trackBottomPadding = 6;
    static constexpr int minimumFillWidth = 4;
    static constexpr double curveCeiling = 0.95;
    // The bar redraws at most this often while it is on screen.
    static constexpr int framesPerSecond = 30;

    // The fraction the track shows at `now`, 0...1.
    double resolvedProgress(const QDateTime& now) const;
    // The fill width on a track `trackWidth` wide: at least 4 px once progress is above 0.
    static double fillWidth(double progress, double trackWidth);
};

} // namespace venkal
