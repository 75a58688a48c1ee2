#include "app/assistants/text/common_text_snippet.h"

#include "app/assistants/text/expression_json_values.h"
#include "app/assistants/text/expression_text_metrics.h"

#include <QCollator>

#include <algorithm>

namespace venkal {

namespace {

const QString snippetIdKey = QStringLiteral("id");
const QString snippetTitleKey = QStringLiteral("title");
const QString snippetBodyKey = QStringLiteral("body");
const QString snippetCreatedAtKey = QStringLiteral("createdAt");
const QString snippetUpdatedAtKey = QStringLiteral("updatedAt");
const QString snippetSortOrderKey = QStringLiteral("sortOrder");

} // namespace

JsonResult<CommonTextSnippet> CommonTextSnippet::decode(const QJsonValue& value, const QString& path)
{
    using namespace json;
    VENKAL_JSON_TRY(object, readObject(value, path));
    CommonTextSnippet snippet;
    VENKAL_JSON_TRY(idValue, requiredValue(object, snippetIdKey, path));
    VENKAL_JSON_TRY(id, expression_json::readUuid(idValue, joinPath(path, snippetIdKey)));
    snippet.id = id;
    VENKAL_JSON_TRY(titleValue, requiredValue(object, snippetTitleKey, path));
    VENKAL_JSON_TRY(title, readString(titleValue, joinPath(path, snippetTitleKey)));
    snippet.title = title;
    VENKAL_JSON_TRY(bodyValue, requiredValue(object, snippetBodyKey, path));
    VENKAL_JSON_TRY(body, readString(bodyValue, joinPath(path, snippetBodyKey)));
    snippet.body = body;
    VENKAL_JSON_TRY(createdValue, requiredValue(object, snippetCreatedAtKey, path));
    VENKAL_JSON_TRY(createdAt, expression_json::readDate(createdValue, joinPath(path, snippetCreatedAtKey)));
    snippet.createdAt = createdAt;
    VENKAL_JSON_TRY(updatedValue, requiredValue(object, snippetUpdatedAtKey, path));
    VENKAL_JSON_TRY(updatedAt, expression_json::readDate(updatedValue, joinPath(path, snippetUpdatedAtKey)));
    snippet.updatedAt = updatedAt;
    VENKAL_JSON_TRY(sortValue, requiredValue(object, snippetSortOrderKey, path));
    VENKAL_JSON_TRY(sortOrder, expression_json::readInt64(sortValue, joinPath(path, snippetSortOrderKey)));
    snippet.sortOrder = sortOrder;
    for (const QString& key : { snippetIdKey, snippetTitleKey, snippetBodyKey, snippetCreatedAtKey, snippetUpdatedAtKey, snippetSortOrderKey })
        object.remove(key);
    snippet.otherFields = object;
    return snippet;
}

QJsonObject CommonTextSnippet::toJson() const
{
    QJsonObject object = otherFields;
    object.insert(snippetIdKey, expression_json::uuidValue(id));
    object.insert(snippetTitleKey, title);
    object.insert(snippetBodyKey, body);
    object.insert(snippetCreatedAtKey, expression_json::dateValue(createdAt));
    object.insert(snippetUpdatedAtKey, expression_json::dateValue(updatedAt));
    object.insert(snippetSortOrderKey, double(sortOrder));
    return object;
}

QString CommonTextSnippet::preview() const
{
    return ExpressionTextMetrics::oneLinePreview(body, 88);
}

bool CommonTextSnippet::isValid() const
{
    return !title.trimmed().isEmpty() && !body.trimmed().isEmpty();
}

QList<CommonTextSnippet> CommonTextSnippet::ordered(QList<CommonTextSnippet> snippets)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(snippets.begin(), snippets.end(), [&](const CommonTextSnippet& a, const CommonTextSnippet& b) {
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return collator.compare(a.title, b.title) < 0;
    });
    return snippets;
}

} // namespace venkal
