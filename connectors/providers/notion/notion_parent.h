#pragma once

#include <QString>

#include <optional>

class QJsonObject;

namespace venkal {

// The page, database or data source a new Notion page is created under.
struct NotionParent {
    // "page_id", "database_id" or "data_source_id".
    QString type;
    std::optional<QString> id;
    std::optional<QString> displayName;
    // The parent's title property when it is known in advance; none for a page.
    std::optional<QString> titlePropertyName;

    // The "parent" object of a page: {"type": type, type: id}.
    QJsonObject payload() const;

    bool operator==(const NotionParent&) const = default;
};

} // namespace venkal
