#include "platform/system/files/change_record.h"

#include "platform/system/files/owned_files.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

// The member of a line its document's owner applies; absent from the store's own lines and
// from every line of an older build.
const QString appliedByOwner = QStringLiteral("owner");

struct ParsedLine {
    QJsonObject set;
    QJsonArray unset;
    QString mark;
    bool owners = false;
};

// A line's members; nothing for a damaged line.
std::optional<ParsedLine> parseLine(const QByteArray& line)
{
    const QJsonObject record = QJsonDocument::fromJson(line).object();
    const QJsonValue set = record.value(QStringLiteral("set"));
    const QJsonValue unset = record.value(QStringLiteral("unset"));
    if (!set.isObject() || !unset.isArray())
        return std::nullopt;
    for (const QJsonValue& member : unset.toArray())
        if (!member.isString())
            return std::nullopt;
    return ParsedLine { set.toObject(), unset.toArray(), record.value(QStringLiteral("mark")).toString(),
        record.value(appliedByOwner).toBool() };
}

} // namespace

ChangeRecord::ChangeRecord(QString path)
    : m_path(std::move(path))
    , m_run(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

bool ChangeRecord::append(const QJsonObject& set, const QJsonArray& unset, Applier applier)
{
    const QString mark = m_run + QLatin1Char(':') + QString::number(m_lastLine + 1);
    QJsonObject members { { QStringLiteral("set"), set }, { QStringLiteral("unset"), unset }, { QStringLiteral("mark"), mark } };
    if (applier == Applier::owner)
        members.insert(appliedByOwner, true);
    const QByteArray line = QJsonDocument(members).toJson(QJsonDocument::Compact) + '\n';
    if (!appendLine(m_path, line))
        return false;
    m_lines.append({ ++m_lastLine, line, mark });
    return true;
}

bool ChangeRecord::dropThrough(quint64 held)
{
    const qsizetype before = m_lines.size();
    m_lines.removeIf([held](const Line& line) { return line.number <= held; });
    if (m_lines.size() == before)
        return true;
    if (m_lines.isEmpty())
        return ::unlink(QFile::encodeName(m_path).constData()) == 0 || errno == ENOENT;
    // A save came while the document was written: only its lines stay.
    QByteArray rest;
    for (const auto& line : std::as_const(m_lines))
        rest += line.text;
    return bool(OwnedFiles::replaceAtomically(m_path, rest));
}

ChangeRecord::Applied ChangeRecord::applyTo(QJsonObject& document, const QString& heldThrough)
{
    return replayLines(
        [&document](const QJsonObject& set, const QJsonArray& unset) {
            for (const QJsonValue& member : unset)
                document.remove(member.toString());
            for (auto it = set.constBegin(); it != set.constEnd(); ++it)
                document.insert(it.key(), it.value());
        },
        heldThrough, true);
}

ChangeRecord::Applied ChangeRecord::replay(const LineApplier& apply, const QString& heldThrough)
{
    return replayLines(apply, heldThrough, false);
}

ChangeRecord::Applied ChangeRecord::replayLines(const LineApplier& apply, const QString& heldThrough, bool leaveOwners)
{
    Applied applied;
    const OwnedFiles::Document record = OwnedFiles::read(m_path);
    if (record.state != OwnedFiles::DocumentState::regular)
        return applied;
    QList<std::pair<ParsedLine, QByteArray>> lines;
    for (const QByteArray& line : record.bytes.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        std::optional<ParsedLine> members = parseLine(line);
        if (!members) {
            ++applied.damaged;
            continue;
        }
        lines.append({ std::move(*members), line });
    }
    if (leaveOwners && std::any_of(lines.cbegin(), lines.cend(), [](const auto& line) { return line.first.owners; })) {
        applied.owners = true;
        return applied;
    }
    // The lines up to the one the document names are in it already.
    qsizetype held = -1;
    for (qsizetype index = 0; !heldThrough.isEmpty() && index < lines.size(); ++index) {
        if (lines.at(index).first.mark == heldThrough)
            held = index;
    }
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const auto& [members, line] = lines.at(index);
        if (index > held) {
            apply(members.set, members.unset);
            ++applied.lines;
        }
        m_lines.append({ ++m_lastLine, line + '\n', members.mark });
    }
    return applied;
}

void ChangeRecord::discard()
{
    m_lines.clear();
    ::unlink(QFile::encodeName(m_path).constData());
}

} // namespace venkal
