#pragma once

#include "app/localization/interface_language.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace venkal {

// The tray item's label: the brand mark, and a small dot while a recording runs. The
// accessible label tells the same in words.
struct MenuBarIconModel {
    bool isRecording = false;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;

    static constexpr double kMarkSize = 18.0;
    static constexpr double kDotDiameter = 6.0;
    static constexpr double kDotStrokeWidth = 1.0;
    static constexpr double kDotStrokeOpacity = 0.9;
    // The dot sits in the bottom-trailing corner, pushed one point right and one down.
    static constexpr QPointF kDotOffset {1.0, 1.0};
    // The outline that keeps the mark apart from a panel of the theme's own colour.
    static constexpr double kHaloWidth = 1.0;

    // The brand image names, tried in this order.
    static QStringList brandImageNames();

    bool showsRecordingDot() const { return isRecording; }
    // The dot's frame inside the 18-point mark.
    QRectF recordingDotRect() const;
    QString accessibilityLabel(const LocalizedTextLookup& catalog = {}) const;
};

}  // namespace venkal
