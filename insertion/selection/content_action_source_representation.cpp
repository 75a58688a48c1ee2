#include "insertion/selection/content_action_source_representation.h"

#include "insertion/selection/pasteboard_snapshot.h"

namespace venkal {
namespace {

std::optional<QByteArray> sourceItemData(const ClipboardItemData& item, std::initializer_list<const char*> types)
{
    for (const char* type : types) {
        for (const auto& entry : item) {
            if (entry.first == QLatin1String(type))
                return entry.second;
        }
    }
    return std::nullopt;
}

} // namespace

ContentActionSourceRepresentation ContentActionSourceRepresentation::fromText(const QString& text)
{
    ContentActionSourceRepresentation source;
    source.rawText = text;
    source.sourceKind = ContentActionSourceKind::selectedText;
    return source;
}

std::optional<ContentActionSourceRepresentation> ContentActionSourceRepresentation::manualText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    ContentActionSourceRepresentation source;
    source.rawText = text;
    return source;
}

std::optional<ContentActionSourceRepresentation> ContentActionSourceRepresentation::captured(const std::optional<QString>& text,
    const std::optional<PasteboardSnapshot>& snapshot, ContentActionSourceKind kind,
    const std::optional<ClipboardSelectionTargetLease>& selectionAuthority)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    ContentActionSourceRepresentation source = fromText(*text);
    source.sourceKind = kind;
    if (!snapshot || !snapshot->isRestorable() || snapshot->items.size() != 1)
        return source;
    const ClipboardItemData& item = snapshot->items.first();
    // X lists the plain text under several targets; the UTF-8 ones are what the text came from.
    const std::optional<QByteArray> plain = sourceItemData(item, { "UTF8_STRING", "text/plain;charset=utf-8", "text/plain" });
    if (!plain || QString::fromUtf8(*plain) != *text)
        return source;
    source.html = sourceItemData(item, { "text/html" });
    source.richText = sourceItemData(item, { "text/rtf", "application/rtf", "text/richtext" });
    source.selectionAuthority = selectionAuthority;
    return source;
}

} // namespace venkal
