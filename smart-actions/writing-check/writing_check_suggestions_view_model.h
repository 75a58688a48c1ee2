#pragma once

#include "app/actions/writing_check_states.h"
#include "app/localization/interface_language.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// What the writing-check panel shows of a delivery, derived from its published state alone:
// the toolbar, the hint and the message lines, each card's controls and the footer. The panel
// holds no state of its own about edits; every control calls the delivery.
namespace WritingCheckSuggestionsView {

// A control: its title, its symbol and whether it can be used.
struct Control {
    QString title;
    QString symbol;
    bool enabled = false;
    bool operator==(const Control&) const = default;
};

struct Toolbar {
    // Both none when the field cannot be edited in place (the row keeps its height).
    std::optional<Control> undo;
    std::optional<Control> replaceAll;
    bool operator==(const Toolbar&) const = default;
};

struct Card {
    enum class Ignore { none, ignore, restore };
    enum class Last { none, replace, copyReplacement, copied };

    QString original;
    QString replacement;
    QString detail;
    // The small activity indicator's label while its write or copy runs.
    std::optional<QString> activity;
    std::optional<QString> status;
    Ignore ignore = Ignore::none;
    std::optional<Control> ignoreControl;
    Last last = Last::none;
    std::optional<Control> lastControl;
    qreal opacity = 1.0;
    bool operator==(const Card&) const = default;
};

struct Footer {
    Control preview;
    // "1" while the preview shows, "0" while it is hidden.
    QString previewValue;
    Control copyRevised;
    bool operator==(const Footer&) const = default;
};

// One piece of the highlighted preview: a replacement (bold, in the accent) or source text.
struct PreviewPiece {
    QString text;
    bool highlighted = false;
    bool operator==(const PreviewPiece&) const = default;
};

Toolbar toolbar(const WritingCheckDelivery& delivery, InterfaceLanguage language);
QString modeHint(const WritingCheckDelivery& delivery, InterfaceLanguage language);
// The lines under the hint: the dropped-suggestions notice, then the delivery's notice.
QStringList messages(const WritingCheckDelivery& delivery, InterfaceLanguage language);
Card card(const WritingCheckDelivery& delivery, const WritingSuggestion& suggestion, InterfaceLanguage language);
Footer footer(const WritingCheckDelivery& delivery, bool showsPreview, InterfaceLanguage language);
// The whole revised text: each suggestion not ignored as its replacement, highlighted.
QList<PreviewPiece> preview(const WritingCheckDelivery& delivery);
// The empty state's symbol and text.
QString emptySymbol(int droppedCount);
QString emptyText(int droppedCount, InterfaceLanguage language);

} // namespace WritingCheckSuggestionsView

} // namespace venkal
