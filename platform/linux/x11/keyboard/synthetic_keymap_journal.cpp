#include "platform/linux/x11/keyboard/synthetic_keymap_journal.h"

#include "platform/system/files/app_folders.h"
#include "platform/system/files/owned_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <atomic>

#include <unistd.h>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcKeymapJournal, "venkal.synthetic-keys.journal")

constexpr auto kJournalSuffix = ".json";

// The display as the server knows it: "host:N" without the screen (":1.0" and ":1" are one).
QByteArray displayKey(QByteArray display)
{
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon >= 0 && dot > colon)
        display.truncate(dot);
    if (display.startsWith("unix:"))
        display.remove(0, 4);
    return display;
}

// The process's start time in clock ticks since boot (field 22 of /proc/PID/stat), and
// whether it has ended (no such process, or a zombie that only waits to be reaped).
struct ProcessStart {
    bool running = false;
    quint64 ticks = 0;
};

ProcessStart processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name is in parentheses and may hold anything: the fields follow the last ')'.
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0)
        return {};
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    // fields[0] is the state (field 3), so field 22 is fields[19].
    if (fields.size() < 20)
        return {};
    return { fields.at(0) != "Z" && fields.at(0) != "X", fields.at(19).toULongLong() };
}

std::atomic<int> journalInstances { 0 };

} // namespace

SyntheticKeymapJournal::SyntheticKeymapJournal(QByteArray display, QString folder)
    : m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder))
    , m_display(displayKey(std::move(display)))
{
    const qint64 pid = ::getpid();
    m_path = QDir(m_folder).filePath(QStringLiteral("%1-%2-%3%4")
                                         .arg(pid)
                                         .arg(processStart(pid).ticks)
                                         .arg(journalInstances.fetch_add(1))
                                         .arg(QLatin1String(kJournalSuffix)));
}

SyntheticKeymapJournal::~SyntheticKeymapJournal()
{
    // The keyboard records an empty set once its keys are back; a record still holding keys
    // stays for the next keyboard on the display.
}

QString SyntheticKeymapJournal::defaultFolder()
{
    return AppFolders::runtimeState() + QStringLiteral("/synthetic-keymap");
}

bool SyntheticKeymapJournal::record(const std::vector<Remap>& remaps)
{
    if (remaps.empty() && !m_capsUnlocked && m_held.empty()) {
        if (m_written && !QFile::remove(m_path) && QFile::exists(m_path))
            return false;
        m_written = false;
        return true;
    }
    if (!m_written) {
        if (const auto made = OwnedFiles::makePrivateFolder(m_folder); !made) {
            qCWarning(lcKeymapJournal).noquote() << "no folder for the keymap record:" << made.error();
            return false;
        }
    }
    const qint64 pid = ::getpid();
    QJsonArray keys;
    // "keysym" and "previous" hold a key's first character, as records of one character a key
    // have them; a key of several lists them all besides.
    const auto list = [](const std::vector<std::uint32_t>& keysyms) {
        QJsonArray values;
        for (const std::uint32_t keysym : keysyms)
            values.append(qint64(keysym));
        return values;
    };
    for (const Remap& remap : remaps) {
        if (remap.keysyms.empty())
            continue;
        QJsonObject key { { "keyCode", int(remap.keyCode) }, { "keysym", qint64(remap.keysyms.front()) },
            { "original", QString::fromLatin1(remap.original.toHex()) } };
        if (remap.keysyms.size() > 1)
            key.insert(QStringLiteral("keysyms"), list(remap.keysyms));
        if (!remap.previousKeysyms.empty())
            key.insert(QStringLiteral("previous"), qint64(remap.previousKeysyms.front()));
        if (remap.previousKeysyms.size() > 1)
            key.insert(QStringLiteral("previousKeysyms"), list(remap.previousKeysyms));
        keys.append(key);
    }
    QJsonObject document { { "pid", pid }, { "started", QString::number(processStart(pid).ticks) },
        { "display", QString::fromLocal8Bit(m_display) }, { "keys", keys } };
    if (m_lockedGroup)
        document.insert(QStringLiteral("lockedGroup"), qint64(*m_lockedGroup));
    if (m_capsUnlocked)
        document.insert(QStringLiteral("capsLocked"), true);
    QJsonArray held;
    for (const std::uint16_t keyCode : m_held)
        held.append(int(keyCode));
    document.insert(QStringLiteral("held"), held);
    if (m_client.resourceBase != 0) {
        document.insert(QStringLiteral("client"), qint64(m_client.resourceBase));
        document.insert(QStringLiteral("clientPid"), qint64(m_client.serverPid));
    }
    if (const auto written = OwnedFiles::replaceAtomically(m_path, QJsonDocument(document).toJson(QJsonDocument::Compact)); !written) {
        qCWarning(lcKeymapJournal).noquote() << "the keymap record could not be written:" << written.error();
        return false;
    }
    m_written = true;
    return true;
}

std::vector<SyntheticKeymapJournal::Abandoned> SyntheticKeymapJournal::abandoned() const
{
    std::vector<Abandoned> found;
    OwnedFiles::removeStaleTemporaries(m_folder);
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList({ QStringLiteral("*") + QLatin1String(kJournalSuffix) }, QDir::Files)) {
        const QString path = folder.filePath(name);
        if (path == m_path)
            continue;
        const OwnedFiles::Document document = OwnedFiles::read(path);
        if (document.state != OwnedFiles::DocumentState::regular)
            continue;
        const QJsonObject object = QJsonDocument::fromJson(document.bytes).object();
        const qint64 pid = object.value(QStringLiteral("pid")).toInteger(-1);
        const ProcessStart start = pid > 0 ? processStart(pid) : ProcessStart {};
        if (start.running && QString::number(start.ticks) == object.value(QStringLiteral("started")).toString())
            continue; // a live keyboard's own
        // A record that does not decode holds nothing to put back; it goes all the same.
        Abandoned record { path, {}, {}, {} };
        if (const qint64 group = object.value(QStringLiteral("lockedGroup")).toInteger(-1); group >= 0 && group < 4)
            record.lockedGroup = std::uint32_t(group);
        record.capsLocked = object.value(QStringLiteral("capsLocked")).toBool(false);
        if (const QJsonValue held = object.value(QStringLiteral("held")); held.isArray()) {
            record.held.emplace();
            for (const QJsonValue& value : held.toArray()) {
                if (const int keyCode = value.toInt(-1); keyCode >= 8 && keyCode <= 255)
                    record.held->push_back(std::uint16_t(keyCode));
            }
        }
        const qint64 client = object.value(QStringLiteral("client")).toInteger(0);
        const qint64 clientPid = object.value(QStringLiteral("clientPid")).toInteger(0);
        if (client > 0 && client <= 0xFFFFFFFF && clientPid >= 0 && clientPid <= 0xFFFFFFFF)
            record.client = Client { std::uint32_t(client), std::uint32_t(clientPid) };
        if (object.value(QStringLiteral("display")).toString().toLocal8Bit() != m_display) {
            if (!object.isEmpty())
                continue; // another display's: its own keyboards put it back
        }
        const auto valid = [](qint64 value) { return value > 0 && value <= 0x1FFFFFFF; };
        // The list where the record has one, else its one character.
        const auto keysymsOf = [&](const QJsonObject& key, const QString& listName, const QString& oneName) {
            std::vector<std::uint32_t> keysyms;
            for (const QJsonValue& value : key.value(listName).toArray()) {
                if (valid(value.toInteger(-1)))
                    keysyms.push_back(std::uint32_t(value.toInteger()));
            }
            if (keysyms.empty() && valid(key.value(oneName).toInteger(-1)))
                keysyms.push_back(std::uint32_t(key.value(oneName).toInteger()));
            return keysyms;
        };
        for (const QJsonValue& value : object.value(QStringLiteral("keys")).toArray()) {
            const QJsonObject key = value.toObject();
            const int keyCode = key.value(QStringLiteral("keyCode")).toInt(-1);
            const QByteArray original = QByteArray::fromHex(key.value(QStringLiteral("original")).toString().toLatin1());
            std::vector<std::uint32_t> keysyms = keysymsOf(key, QStringLiteral("keysyms"), QStringLiteral("keysym"));
            if (keyCode >= 8 && keyCode <= 255 && !keysyms.empty())
                record.remaps.push_back(Remap { std::uint16_t(keyCode), std::move(keysyms), original,
                    keysymsOf(key, QStringLiteral("previousKeysyms"), QStringLiteral("previous")) });
        }
        found.push_back(std::move(record));
    }
    return found;
}

void SyntheticKeymapJournal::forget(const Abandoned& record)
{
    QFile::remove(record.path);
}

} // namespace venkal
