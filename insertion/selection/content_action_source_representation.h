#pragma once

#include "insertion/selection/clipboard_selection_target_lease.h"
#include "insertion/selection/content_action_source_kind.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

struct PasteboardSnapshot;
class WritingCheckNativeTarget;

// What a content action works on: the text, its formats when it came through the clipboard
// as one plain item, and the lease of the field it was copied from.
struct ContentActionSourceRepresentation {
    QUuid id = QUuid::createUuid();
    QString rawText;
    std::optional<QByteArray> html;
    std::optional<QByteArray> richText;
    ContentActionSourceKind sourceKind = ContentActionSourceKind::manualText;
    std::optional<ClipboardSelectionTargetLease> selectionAuthority;
    std::shared_ptr<WritingCheckNativeTarget> writingCheckTarget;

    // None for absent or blank text. The formats and the lease are kept only when the snapshot
    // is one complete item, read at one change count, whose plain text is exactly `text`:
    // anything else could pair the text with formats of another copy.
    static std::optional<ContentActionSourceRepresentation> captured(const std::optional<QString>& text,
        const std::optional<PasteboardSnapshot>& snapshot, ContentActionSourceKind kind,
        const std::optional<ClipboardSelectionTargetLease>& selectionAuthority);
    // A selected text, plain only, with a fresh id.
    static ContentActionSourceRepresentation fromText(const QString& text);
    // Text the user typed or pasted into our own field: plain only; none when blank.
    static std::optional<ContentActionSourceRepresentation> manualText(const QString& text);

    // Whether HTML or rich text came with the plain text.
    bool formatAvailability() const { return html.has_value() || richText.has_value(); }
};

} // namespace venkal
