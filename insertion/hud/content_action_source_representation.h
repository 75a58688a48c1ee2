#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

enum class ContentActionSourceKind { manualText };

// A captured content source: the text a content action works on, with its rich formats when
// they were read. HTML and RTF stay opaque bytes; nothing here parses them.
struct ContentActionSourceRepresentation {
    QUuid id = QUuid::createUuid();
    QString rawText;
    std::optional<QByteArray> html;
    std::optional<QByteArray> richText;
    ContentActionSourceKind sourceKind = ContentActionSourceKind::manualText;

    // Whether HTML or rich text came with the plain text.
    bool formatAvailability() const { return html.has_value() || richText.has_value(); }
    // Plain text only; none for a text that is absent or only white space.
    static std::optional<ContentActionSourceRepresentation> manualText(const QString& text);
};

} // namespace venkal
