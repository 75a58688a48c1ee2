#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

enum class InterfaceLanguage;
class RuntimeStatusModel;

// The one-line confirmation or error banner that pages show over their content. It keeps no
// state and no timer: the page decides when it shows and goes, and hands in the texts
// (already localized) and the close action.
struct VenkalToastModel {
    enum class Kind { success, error };

    Kind kind = Kind::success;
    QString message;
    std::optional<QString> dismissLabel;
    std::function<void()> onDismiss;

    static constexpr qreal innerSpacing = 12.0;
    static constexpr qreal glyphPixelSize = 19.68;
    static constexpr qreal glyphFrame = 24.0;
    static constexpr qreal messagePixelSize = 16.0;
    static constexpr qreal messageMinimumHeight = 24.0;
    static constexpr qreal closeSpacingMinimum = 12.0;
    static constexpr qreal closeGlyphPixelSize = 14.0;
    static constexpr qreal closeFrame = 32.0;
    static constexpr qreal horizontalPadding = 24.0;
    static constexpr qreal maximumWidth = 470.0;
    static constexpr qreal minimumHeight = 48.0;
    static constexpr qreal cornerRadius = 12.0;
    static constexpr qreal borderWidth = 1.0;
    static QColor borderColour() { return QColor::fromRgbF(0, 0, 0, 0.04f); }

    // The answer to something a person did, with its close button named in the language.
    static VenkalToastModel answer(Kind kind, QString message, InterfaceLanguage language);
    // What a hub action wrote to the status line since `mark` (RuntimeStatusModel::writeMark
    // before it ran), as the answer shown where it was asked: an error unless it succeeded. None
    // when it wrote nothing.
    static std::optional<VenkalToastModel> statusAnswer(
        const RuntimeStatusModel& status, quint64 mark, bool succeeded, InterfaceLanguage language);

    // Only with both the action and its label.
    bool showsCloseButton() const { return static_cast<bool>(onDismiss) && dismissLabel.has_value(); }
    // "checkmark.circle" or "xmark.circle".
    QString glyphName() const;
    // The current palette's success or danger colour.
    QColor fill() const;
    // Ink on the creative palette, white on the others.
    static QColor foreground();
    // Runs the close action when there is one.
    void dismiss() const;
};

}  // namespace venkal
