#include "platform/system/files/change_record.h"

#include "platform/system/files/owned_files.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace venkal {
namespace {

// Appends without a sync: the page cache keeps the line through a kill of this process.
bool appendLine(const QString& path, const QByteArray& line)
{
    const QByteArray local = QFile::encodeName(path);
    const int descriptor = ::open(local.constData(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    // A line a kill cut short is ended first, so this one is not joined onto it.
    bool written = OwnedFiles::endTornLastLine(descriptor);
    qsizetype offset = 0;
    while (written && offset < line.size()) {
        const ssize_t count = ::write(descriptor, line.constData() + offset, size_t(line.size() - offset));
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        offset += written ? count : 0;
    }
    ::close(descriptor);
    return written;
}

// A line's members; nothing for a damaged line.
std::optional<std::pair<QJsonObject, QJsonArray>> parseLine(const QByteArray& line)
{
    const QJsonObject record = QJsonDocument::fromJson(line).object();
    const QJsonValue set = record.value(QStringLiteral("set"));
    const QJsonValue unset = record.value(QStringLiteral("unset"));
    if (!set.isObject() || !unset.isArray())
        return std::nullopt;
    for (const QJsonValue& member : unset.toArray())
        if (!member.isString())
            return std::nullopt;
    return std::pair { set.toObject(), unset.toArray() };
}

} // namespace

bool ChangeRecord::append(const QJsonObject& set, const QJsonArray& unset)
{
    const QByteArray line
        = QJsonDocument(QJsonObject { { QStringLiteral("set"), set }, { QStringLiteral("unset"), unset } })
              .toJson(QJsonDocument::Compact)
        + '\n';
    if (!appendLine(m_path, line))
        return false;
    m_lines.append({ ++m_lastLine, line });
    return true;
}

bool ChangeRecord::dropThrough(quint64 held)
{
    const qsizetype before = m_lines.size();
    m_lines.removeIf([held](const auto& line) { return line.first <= held; });
    if (m_lines.size() == before)
        return true;
    if (m_lines.isEmpty())
        return ::unlink(QFile::encodeName(m_path).constData()) == 0 || errno == ENOENT;
    // A save came while the document was written: only its lines stay.
    QByteArray rest;
    for (const auto& line : std::as_const(m_lines))
        rest += line.second;
    return bool(OwnedFiles::replaceAtomically(m_path, rest));
}

ChangeRecord::Applied ChangeRecord::applyTo(QJsonObject& document)
{
    return replay([&document](const QJsonObject& set, const QJsonArray& unset) {
        for (const QJsonValue& member : unset)
            document.remove(member.toString());
        for (auto it = set.constBegin(); it != set.constEnd(); ++it)
            document.insert(it.key(), it.value());
    });
}

ChangeRecord::Applied ChangeRecord::replay(const LineApplier& apply)
{
    Applied applied;
    const OwnedFiles::Document record = OwnedFiles::read(m_path);
    if (record.state != OwnedFiles::DocumentState::regular)
        return applied;
    for (const QByteArray& line : record.bytes.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const auto members = parseLine(line);
        if (!members) {
            ++applied.damaged;
            continue;
        }
        apply(members->first, members->second);
        m_lines.append({ ++m_lastLine, line + '\n' });
        ++applied.lines;
    }
    return applied;
}

void ChangeRecord::discard()
{
    m_lines.clear();
    ::unlink(QFile::encodeName(m_path).constData());
}

} // namespace venkal
