// The file side of Obsidian notes: their names, their text, the create-only write and the
// bounded, confined read-back.

#include "connectors/executor/mcp_client_manager.h"

#include "platform/system/files/plain_stored_text.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace venkal {

namespace {

using Error = MCPClientManagerError;

QString obsidianFileName(const QString& title, const QDateTime& now, const QString& defaultPart)
{
    const QString stamp = QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString shortID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().left(8);
    // The name starts from the title every store keeps; what a file name cannot hold besides is
    // replaced below.
    const QString stored = PlainStoredText::storedTitle(title);
    QString part = stored.isEmpty() ? defaultPart : stored;
    // Path separators and what other systems' file names refuse become spaces; so would a
    // control character, though the stored title has none. A name may hold every other
    // character, so the title's direction marks, joiners and soft hyphens stay as the title has
    // them (it already has no direction overrides). The name starts with the stamp: never a dot.
    static const QString replaced = QStringLiteral("/\\:?%*|<>\"");
    for (QChar& c : part) {
        if (replaced.contains(c) || c.category() == QChar::Other_Control)
            c = u' ';
    }
    part = part.trimmed();
    // Cut at user-perceived characters, never inside one: at most 36 of them, and fewer when the
    // whole name would pass the file system's 255 bytes.
    const QString frame = stamp + QLatin1Char('-') + shortID + QLatin1Char('-');
    const qsizetype room = 255 - frame.toUtf8().size() - 3;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
    qsizetype cut = 0;
    int count = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next > 0 && count < 36; next = graphemes.toNextBoundary()) {
        if (part.left(next).toUtf8().size() > room)
            break;
        cut = next;
        ++count;
    }
    part = part.left(cut);
    if (part.isEmpty())
        part = defaultPart;
    return frame + part + QStringLiteral(".md");
}

// A JSON string as the note's front matter writes it: quotes, backslashes, control characters
// and the forward slash escaped, other characters as they are. A JSON string is a YAML
// double-quoted scalar that reads back as the same text, so no value can close its quotes or
// start a line of its own.
QString jsonText(const QJsonValue& value)
{
    QString encoded = QString::fromUtf8(QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact));
    encoded = encoded.mid(1, encoded.size() - 2);
    return encoded.replace(QLatin1Char('/'), QStringLiteral("\\/"));
}

// A YAML flow sequence of one-line values, each a JSON string as above (the separator as notes
// written before have it).
QString quotedList(const QStringList& values)
{
    QStringList quoted;
    for (const QString& value : values)
        quoted.append(jsonText(PlainStoredText::storedTitle(value)));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

ConnectorFailure readbackRefusal(const char* text)
{
    return Error::invalidResponse(QString::fromLatin1(text));
}

} // namespace

const QString& MCPClientManager::obsidianInboxName()
{
    static const QString name = QStringLiteral("Venkal Inbox");
    return name;
}

QString MCPClientManager::obsidianNoteFileName(const QString& title, const QDateTime& now)
{
    return obsidianFileName(title, now, QStringLiteral("voice-note"));
}

QString MCPClientManager::obsidianContentActionFileName(const QString& title, const QDateTime& now)
{
    return obsidianFileName(title, now, QStringLiteral("content-action"));
}

QString MCPClientManager::obsidianStandaloneNote(const QString& title, const QString& content,
    const std::optional<QString>& tags, const std::optional<QStringList>& exactTags, const std::optional<QString>& aliases,
    bool preservesAuthoritativeTitle, bool preservesAuthoritativeContent, const QDateTime& createdAt)
{
    // A title of nothing visible once cleaned is the product's name, unless it was given as it
    // stands.
    QString shownTitle = title;
    if (!preservesAuthoritativeTitle && PlainStoredText::storedTitle(title).isEmpty())
        shownTitle = QStringLiteral("Venkal");
    QStringList lines { QStringLiteral("---"), QStringLiteral("title: ") + jsonText(PlainStoredText::storedTitle(shownTitle)),
        QStringLiteral("created: ") + createdAt.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")),
        QStringLiteral("source: venkal-voice-workflow") };
    if (exactTags) {
        QJsonArray array;
        for (const QString& tag : *exactTags)
            array.append(PlainStoredText::storedTitle(tag));
        lines.append(QStringLiteral("tags: ")
            + QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)).replace(QLatin1Char('/'), QStringLiteral("\\/")));
    } else if (const std::optional<QStringList> names = normalizedTagNames(tags)) {
        lines.append(QStringLiteral("tags: ") + quotedList(*names));
    }
    if (const QStringList values = normalizedListValues(aliases); !values.isEmpty())
        lines.append(QStringLiteral("aliases: ") + quotedList(values));
    lines.append(QStringLiteral("---"));
    const QString body = PlainStoredText::storedBody(content);
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + (preservesAuthoritativeContent ? body : body.trimmed())
        + QLatin1Char('\n');
}

MCPClientManager::Outcome<MCPClientManager::ObsidianReadback> MCPClientManager::readObsidianRegularFile(
    const QString& path, const QString& vaultPath)
{
    if (path.isEmpty() || QDir::cleanPath(path) != path || !QDir::isAbsolutePath(path))
        return Unexpected { readbackRefusal("Obsidian reference is not canonical.") };
    const QString vaultReal = QFileInfo(QDir::cleanPath(vaultPath)).canonicalFilePath();
    const QString inbox = vaultReal + QLatin1Char('/') + obsidianInboxName();

    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return Unexpected { readbackRefusal("Obsidian exact file is unavailable.") };
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { descriptor };

    struct stat status {};
    char real[1025] = {};
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > obsidianReadBound)
        return Unexpected { readbackRefusal("Obsidian readback is not a bounded regular file.") };
    const ssize_t length = ::readlink(link.constData(), real, 1024);
    if (length <= 0 || length >= 1024)
        return Unexpected { readbackRefusal("Obsidian readback is not a bounded regular file.") };
    const QString realPath = QFile::decodeName(QByteArray(real, int(length)));
    if (vaultReal.isEmpty() || QFileInfo(realPath).path() != inbox)
        return Unexpected { readbackRefusal("Obsidian readback escaped the confirmed vault.") };

    // Read through the descriptor that passed the checks, never the path again.
    QByteArray data(int(obsidianReadBound + 1), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < data.size()) {
        const ssize_t got = ::read(descriptor, data.data() + filled, size_t(data.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Unexpected { ConnectorFailure(ConnectorStoreFailure { QString::fromLocal8Bit(std::strerror(errno)) }) };
        }
        if (got == 0)
            break;
        filled += got;
    }
    data.truncate(filled);
    if (data.isEmpty() || data.size() > obsidianReadBound)
        return Unexpected { readbackRefusal("Obsidian readback exceeds the content bound.") };
    return ObsidianReadback { data, QFileInfo(QFileInfo(realPath).path()).path() };
}

} // namespace venkal
