// What a Notion page is made of: rich text and body blocks from plain text, identifiers found
// in pasted links, parents from search results, and the page's properties from a candidate.

#include "connectors/executor/mcp_client_manager.h"

#include "connectors/providers/notion/notion_parent.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>

namespace venkal {

namespace {

const QString& productName()
{
    static const QString name = QStringLiteral("Venkal");
    return name;
}

QJsonObject richTextItem(const QString& content)
{
    return { { QStringLiteral("type"), QStringLiteral("text") },
        { QStringLiteral("text"), QJsonObject { { QStringLiteral("content"), content } } } };
}

QJsonObject block(const QString& type, const QJsonArray& richText)
{
    return { { QStringLiteral("object"), QStringLiteral("block") }, { QStringLiteral("type"), type },
        { type, QJsonObject { { QStringLiteral("rich_text"), richText } } } };
}

bool isNotionLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QStringList notionLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNotionLineBreak(text.at(i).unicode())) {
            lines << current;
            current.clear();
        } else {
            current.append(text.at(i));
        }
    }
    lines << current;
    return lines;
}

} // namespace

QJsonObject NotionParent::payload() const
{
    return { { QStringLiteral("type"), type }, { type, id.value_or(QString()) } };
}

QStringList MCPClientManager::chunkedNotionText(const QString& text)
{
    QStringList pieces;
    QString piece;
    int scalars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        piece.append(c);
        // A surrogate pair is one scalar value: its low half joins the piece with it.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            piece.append(text.at(++i));
        if (++scalars == notionTextPieceLimit && i + 1 < text.size()) {
            pieces << piece;
            piece.clear();
            scalars = 0;
        }
    }
    pieces << piece;
    return pieces;
}

QJsonArray MCPClientManager::notionRichText(const QString& text, bool preservesExactText)
{
    QJsonArray items;
    QString content = text;
    if (preservesExactText) {
        if (content.isEmpty())
            return items;
    } else {
        content = content.trimmed();
        if (content.isEmpty())
            content = productName();
    }
    for (const QString& piece : chunkedNotionText(content))
        items.append(richTextItem(piece));
    return items;
}

MCPClientManager::NotionBlockTypeAndText MCPClientManager::notionBlockTypeAndText(const QString& line)
{
    const auto after = [&line](qsizetype prefix) { return line.mid(prefix).trimmed(); };
    if (line.startsWith(QLatin1String("### ")))
        return { QStringLiteral("heading_3"), after(4) };
    if (line.startsWith(QLatin1String("## ")))
        return { QStringLiteral("heading_2"), after(3) };
    if (line.startsWith(QLatin1String("# ")))
        return { QStringLiteral("heading_1"), after(2) };
    for (const char* prefix : { "- [ ] ", "* [ ] ", "- [x] ", "* [x] ", "- [X] ", "* [X] " })
        if (line.startsWith(QLatin1String(prefix)))
            return { QStringLiteral("to_do"), after(6) };
    if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* ")))
        return { QStringLiteral("bulleted_list_item"), after(2) };
    static const QRegularExpression numbered(
        QStringLiteral("^\\d+\\.\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = numbered.match(line);
    if (match.hasMatch())
        return { QStringLiteral("numbered_list_item"), after(match.capturedLength()) };
    return { QStringLiteral("paragraph"), line };
}

std::optional<QJsonArray> MCPClientManager::notionBlocks(const QString& text, bool preservesExactText)
{
    QJsonArray blocks;
    if (preservesExactText) {
        const QJsonArray richText = notionRichText(text, true);
        if (richText.size() > notionRichTextPieceLimit)
            return std::nullopt;
        blocks.append(block(QStringLiteral("paragraph"), richText));
        return blocks;
    }

    // Whatever comes after the 80th block: the rest of a line cut into pieces runs on, each
    // further line starts on a line of its own, markup as written.
    QString overflow;
    bool overflowing = false;
    for (const QString& rawLine : notionLines(text.trimmed())) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (overflowing) {
            overflow += QLatin1Char('\n') + line;
            continue;
        }
        const NotionBlockTypeAndText typed = notionBlockTypeAndText(line);
        const QStringList pieces = chunkedNotionText(typed.text);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (blocks.size() == notionBlockLimit) {
                overflowing = true;
                if (i == 0)
                    overflow += QLatin1Char('\n') + line;
                else
                    for (qsizetype rest = i; rest < pieces.size(); ++rest)
                        overflow += pieces.at(rest);
                break;
            }
            blocks.append(block(typed.type, notionRichText(pieces.at(i), false)));
        }
    }
    if (blocks.isEmpty()) {
        blocks.append(block(QStringLiteral("paragraph"), QJsonArray {}));
        return blocks;
    }
    if (!overflow.isEmpty()) {
        QJsonObject last = blocks.last().toObject();
        const QString type = last.value(QStringLiteral("type")).toString();
        QJsonObject content = last.value(type).toObject();
        QJsonArray richText = content.value(QStringLiteral("rich_text")).toArray();
        for (const QString& piece : chunkedNotionText(overflow))
            richText.append(richTextItem(piece));
        if (richText.size() > notionRichTextPieceLimit)
            return std::nullopt;
        content.insert(QStringLiteral("rich_text"), richText);
        last.insert(type, content);
        blocks.replace(blocks.size() - 1, last);
    }
    return blocks;
}

std::optional<QString> MCPClientManager::normalizedNotionIdentifier(const QString& text)
{
    const QString trimmed = text.trimmed();
    QString searched = trimmed;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty() && url.host().toLower().contains(QLatin1String("notion")))
        searched = url.path() + QLatin1Char(' ') + url.fragment() + QLatin1Char(' ') + url.query();
    static const QRegularExpression identifier(QStringLiteral(
        "[0-9a-fA-F]{32}|[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    const QRegularExpressionMatch match = identifier.match(searched);
    if (!match.hasMatch())
        return std::nullopt;
    const QString digits = match.captured().remove(QLatin1Char('-')).toLower();
    return digits.left(8) + QLatin1Char('-') + digits.mid(8, 4) + QLatin1Char('-') + digits.mid(12, 4)
        + QLatin1Char('-') + digits.mid(16, 4) + QLatin1Char('-') + digits.mid(20);
}

std::optional<QString> MCPClientManager::notionTitleText(const QJsonValue& richText)
{
    if (!richText.isArray())
        return std::nullopt;
    QString joined;
    for (const QJsonValue& item : richText.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonValue plain = item.toObject().value(QStringLiteral("plain_text"));
        if (plain.isString())
            joined += plain.toString();
    }
    joined = joined.trimmed();
    return joined.isEmpty() ? std::nullopt : std::optional(joined);
}

std::optional<QString> MCPClientManager::notionPageTitle(const QJsonObject& page)
{
    const QJsonObject properties = page.value(QStringLiteral("properties")).toObject();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        const QJsonObject property = it.value().toObject();
        if (property.value(QStringLiteral("type")).toString() != QLatin1String("title"))
            continue;
        if (std::optional<QString> title = notionTitleText(property.value(QStringLiteral("title"))))
            return title;
    }
    return std::nullopt;
}

std::optional<QString> MCPClientManager::notionTitlePropertyName(const QJsonValue& properties)
{
    if (!properties.isObject())
        return std::nullopt;
    const QJsonObject object = properties.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (it.value().isObject()
            && it.value().toObject().value(QStringLiteral("type")).toString() == QLatin1String("title"))
            return it.key();
    return std::nullopt;
}

std::optional<NotionParent> MCPClientManager::notionParent(const QJsonObject& searchResult)
{
    const QJsonValue object = searchResult.value(QStringLiteral("object"));
    const QJsonValue rawID = searchResult.value(QStringLiteral("id"));
    if (!object.isString() || !rawID.isString())
        return std::nullopt;
    const std::optional<QString> id = normalizedNotionIdentifier(rawID.toString());
    if (!id)
        return std::nullopt;
    const QString kind = object.toString();
    const QJsonValue properties = searchResult.value(QStringLiteral("properties"));
    if (kind == QLatin1String("page"))
        return NotionParent { QStringLiteral("page_id"), id, notionPageTitle(searchResult), std::nullopt };
    if (kind == QLatin1String("database")) {
        const std::optional<QString> title = notionTitleText(searchResult.value(QStringLiteral("title")));
        for (const QJsonValue& entry : searchResult.value(QStringLiteral("data_sources")).toArray()) {
            if (!entry.isObject())
                continue;
            const QJsonObject source = entry.toObject();
            const QJsonValue sourceID = source.value(QStringLiteral("id"));
            const std::optional<QString> normalized
                = sourceID.isString() ? normalizedNotionIdentifier(sourceID.toString()) : std::nullopt;
            if (!normalized)
                continue;
            std::optional<QString> name = title;
            if (!name) {
                const QString sourceName = source.value(QStringLiteral("name")).toString().trimmed();
                if (!sourceName.isEmpty())
                    name = sourceName;
            }
            std::optional<QString> titleProperty = notionTitlePropertyName(source.value(QStringLiteral("properties")));
            if (!titleProperty)
                titleProperty = notionTitlePropertyName(properties);
            return NotionParent { QStringLiteral("data_source_id"), normalized, name, titleProperty };
        }
        return NotionParent { QStringLiteral("database_id"), id, title, notionTitlePropertyName(properties) };
    }
    if (kind == QLatin1String("data_source"))
        return NotionParent { QStringLiteral("data_source_id"), id,
            notionTitleText(searchResult.value(QStringLiteral("title"))), notionTitlePropertyName(properties) };
    return std::nullopt;
}

QString MCPClientManager::notionResponsePreview(const QJsonObject& page)
{
    const QString url = page.value(QStringLiteral("url")).toString();
    if (!url.isEmpty())
        return url;
    const QString id = page.value(QStringLiteral("id")).toString();
    if (!id.isEmpty())
        return QStringLiteral("Created Notion page ") + id;
    return QStringLiteral("Created Notion page.");
}

std::optional<QString> MCPClientManager::notionPropertyName(
    const QJsonObject& schema, const QString& type, const QStringList& candidates)
{
    QStringList lowered;
    for (const QString& candidate : candidates)
        lowered << candidate.toLower();
    QStringList counting;
    for (auto it = schema.constBegin(); it != schema.constEnd(); ++it)
        if (it.value().isObject() && it.value().toObject().value(QStringLiteral("type")).toString() == type)
            counting << it.key();
    for (const QString& name : counting)
        if (lowered.contains(name.toLower()))
            return name;
    for (const QString& name : counting) {
        const QString lower = name.toLower();
        for (const QString& candidate : lowered)
            if (lower.contains(candidate) || candidate.contains(lower))
                return name;
    }
    return std::nullopt;
}

QJsonObject MCPClientManager::notionPageProperties(const QString& title, const QString& titleProperty,
    const std::optional<QJsonObject>& schema, const QMap<QString, QString>& arguments, bool preservesAuthoritativeTitle)
{
    QJsonObject properties { { titleProperty,
        QJsonObject { { QStringLiteral("title"), notionRichText(title, preservesAuthoritativeTitle) } } } };
    if (!schema)
        return properties;

    const std::optional<QStringList> tags = normalizedTagNames(firstArgument(arguments,
        { QStringLiteral("tags"), QStringLiteral("hashtags"), QStringLiteral("labels"), QStringLiteral("categories") }));
    if (tags && !tags->isEmpty()) {
        if (const auto name = notionPropertyName(*schema, QStringLiteral("multi_select"),
                { QStringLiteral("Tags"), QStringLiteral("Tag"), QStringLiteral("标签"), QStringLiteral("Labels"),
                    QStringLiteral("Categories"), QStringLiteral("分类") })) {
            QJsonArray options;
            for (const QString& tag : *tags)
                options.append(QJsonObject { { QStringLiteral("name"), tag } });
            properties.insert(*name, QJsonObject { { QStringLiteral("multi_select"), options } });
        }
    }

    if (const auto status = firstArgument(arguments, { QStringLiteral("status"), QStringLiteral("state") })) {
        const QJsonObject named { { QStringLiteral("name"), *status } };
        if (const auto name = notionPropertyName(*schema, QStringLiteral("status"),
                { QStringLiteral("Status"), QStringLiteral("状态"), QStringLiteral("State") }))
            properties.insert(*name, QJsonObject { { QStringLiteral("status"), named } });
        else if (const auto select = notionPropertyName(*schema, QStringLiteral("select"),
                     { QStringLiteral("Status"), QStringLiteral("状态"), QStringLiteral("State"),
                         QStringLiteral("Category"), QStringLiteral("分类") }))
            properties.insert(*select, QJsonObject { { QStringLiteral("select"), named } });
    }

    if (const auto date = firstArgument(arguments,
            { QStringLiteral("date"), QStringLiteral("due_date"), QStringLiteral("dueDate"), QStringLiteral("due_datetime"),
                QStringLiteral("dueDateTime"), QStringLiteral("start_date"), QStringLiteral("startDate") })) {
        if (const auto name = notionPropertyName(*schema, QStringLiteral("date"),
                { QStringLiteral("Date"), QStringLiteral("日期"), QStringLiteral("Due"), QStringLiteral("Deadline"),
                    QStringLiteral("Start") }))
            properties.insert(*name,
                QJsonObject { { QStringLiteral("date"), QJsonObject { { QStringLiteral("start"), *date } } } });
    }
    return properties;
}

} // namespace venkal
