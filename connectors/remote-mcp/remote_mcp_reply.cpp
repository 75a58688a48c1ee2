#include "connectors/remote-mcp/remote_mcp_reply.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QByteArrayView>

#include <cmath>

namespace venkal {
namespace {

using Error = MCPClientManagerError;

Unexpected<ConnectorFailure> invalid(const char* detail)
{
    return Unexpected { ConnectorFailure(Error::invalidResponse(QString::fromLatin1(detail))) };
}

enum class BodyKind { json, eventStream, unsupported };

BodyKind bodyKind(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray type = part.trimmed().toLower();
        if (type.isEmpty())
            continue;
        if (type == "application/json")
            return BodyKind::json;
        if (type == "text/event-stream")
            return BodyKind::eventStream;
        return BodyKind::unsupported;
    }
    return BodyKind::json;
}

bool isValidUtf8(const QByteArray& bytes)
{
    // The decoder replaces a bad sequence without always saying so; the view's check is strict.
    return QByteArrayView(bytes).isValidUtf8();
}

} // namespace

RemoteMCPReplyReader::RemoteMCPReplyReader(std::optional<QString> expectedID, bool allowsEmptyBody)
    : m_expectedID(std::move(expectedID))
    , m_allowsEmptyBody(allowsEmptyBody)
{
}

std::optional<Result<QJsonObject, ConnectorFailure>> RemoteMCPReplyReader::envelope(
    const QByteArray& bytes, bool permitsOtherMessages) const
{
    QJsonParseError parseError;
    const QJsonDocument document = isValidUtf8(bytes) ? QJsonDocument::fromJson(bytes, &parseError) : QJsonDocument();
    if (!document.isObject() || document.object().value(QStringLiteral("jsonrpc")) != QJsonValue(QStringLiteral("2.0")))
        return invalid("Invalid JSON-RPC response envelope.");
    const QJsonObject object = document.object();
    const bool hasResult = object.contains(QStringLiteral("result"));
    const bool hasError = object.contains(QStringLiteral("error"));
    const bool hasMethod = object.contains(QStringLiteral("method"));
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (permitsOtherMessages) {
        if (hasMethod && !hasResult && !hasError)
            return std::nullopt;
        if (m_expectedID && (!id.isString() || id.toString() != *m_expectedID))
            return std::nullopt;
    }
    if (hasMethod || hasResult == hasError || (m_expectedID && (!id.isString() || id.toString() != *m_expectedID)))
        return invalid("Expected matching JSON-RPC response.");
    if (hasError) {
        const QJsonValue error = object.value(QStringLiteral("error"));
        const QJsonValue code = error.toObject().value(QStringLiteral("code"));
        const bool integral = code.isDouble() && std::trunc(code.toDouble()) == code.toDouble();
        if (!error.isObject() || !integral || !error.toObject().value(QStringLiteral("message")).isString())
            return invalid("Invalid JSON-RPC error envelope.");
    }
    return Result<QJsonObject, ConnectorFailure>(object);
}

std::optional<Result<QJsonObject, ConnectorFailure>> RemoteMCPReplyReader::read(const QByteArray& contentType,
    const QByteArray& body, bool finished, qsizetype* resumeAt, bool atStreamStart) const
{
    switch (bodyKind(contentType)) {
    case BodyKind::unsupported:
        return invalid("Unsupported MCP response content type.");
    case BodyKind::json:
        if (!finished)
            return std::nullopt;
        if (body.isEmpty() && m_allowsEmptyBody)
            return Result<QJsonObject, ConnectorFailure>(QJsonObject());
        return envelope(body, false);
    case BodyKind::eventStream:
        break;
    }

    // Lines end in CR, LF or CR LF; an empty line ends an event, whose data lines are joined by
    // line feeds. Only complete lines count: the last one may still be arriving.
    QByteArray event;
    qsizetype at = resumeAt ? *resumeAt : 0;
    bool firstLine = atStreamStart && at == 0;
    while (at < body.size()) {
        qsizetype end = at;
        while (end < body.size() && body[end] != '\r' && body[end] != '\n')
            ++end;
        if (end == body.size())
            break;
        QByteArray line = body.mid(at, end - at);
        at = end + 1;
        // A CR at the very end may yet be followed by its LF: the next read starts over from
        // the first byte, so the pair is one line break then.
        if (body[end] == '\r' && at < body.size() && body[at] == '\n')
            ++at;
        if (!isValidUtf8(line))
            return invalid("MCP response is not valid UTF-8.");
        if (firstLine) {
            firstLine = false;
            if (line.startsWith("\xEF\xBB\xBF"))
                line.remove(0, 3);
        }
        if (!line.isEmpty()) {
            if (line.startsWith("data:") || line == "data") {
                QByteArray value = line.mid(5);
                if (value.startsWith(' '))
                    value.remove(0, 1);
                event.append(value).append('\n');
            }
            continue;
        }
        // A CR that ends the bytes so far may be the first half of a CR LF: not a boundary yet.
        const bool settled = !(body[end] == '\r' && at == body.size() && !finished);
        if (event.isEmpty()) {
            if (resumeAt && settled)
                *resumeAt = at;
            continue;
        }
        event.chop(1);
        if (event.isEmpty()) {
            if (resumeAt && settled)
                *resumeAt = at;
            continue;
        }
        std::optional<Result<QJsonObject, ConnectorFailure>> found = envelope(event, true);
        event.clear();
        if (found)
            return found;
        if (resumeAt && settled)
            *resumeAt = at;
    }
    if (finished)
        return invalid("MCP stream ended before its final response.");
    return std::nullopt;
}

} // namespace venkal
