#include "platform/linux/json_user_defaults.h"
#include "platform/system/process/after_first_window.h"
#include "platform/system/tasks/thread_name.h"

#include "platform/system/files/app_folders.h"
#include "platform/system/process/info_dictionary.h"
#include "platform/system/files/owned_files.h"
#include "platform/system/time/reference_date.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcUserDefaults, "venkal.defaults")

namespace venkal {
namespace {

const QString formatKey = QStringLiteral("format");
const QString recordHeldKey = QStringLiteral("recordHeld");
const QString valuesKey = QStringLiteral("values");
const QString dataTag = QStringLiteral("$data");
const QString dateTag = QStringLiteral("$date");
const QString dictionaryTag = QStringLiteral("$dict");

// Dates are stored as seconds since 2001-01-01 00:00:00 UTC, as the rest of the system
// stores them.

bool isTag(const QString& key)
{
    return key == dataTag || key == dateTag || key == dictionaryTag;
}

QJsonValue encode(const QVariant& value);

QJsonObject encodeDictionary(const QVariantMap& map)
{
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), encode(it.value()));
    // A dictionary whose one key looks like a tag is wrapped, so that it reads back as a
    // dictionary and not as data or a date.
    if (object.size() == 1 && isTag(object.constBegin().key()))
        return QJsonObject { { dictionaryTag, object } };
    return object;
}

// `value` is already normalized.
QJsonValue encode(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QJsonObject { { dataTag, QString::fromLatin1(value.toByteArray().toBase64()) } };
    case QMetaType::QDateTime:
        return QJsonObject { { dateTag, referenceDateSeconds(value.toDateTime()) } };
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(encode(element));
        return array;
    }
    case QMetaType::QVariantMap:
        return encodeDictionary(value.toMap());
    default:
        Q_UNREACHABLE();
    }
    return {};
}

std::optional<QVariant> decode(const QJsonValue& value);

std::optional<QVariant> decodeDictionary(const QJsonObject& object)
{
    QVariantMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        std::optional<QVariant> member = decode(it.value());
        if (!member)
            return std::nullopt;
        map.insert(it.key(), *member);
    }
    return QVariant(map);
}

std::optional<QVariant> decode(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QVariant(value.toBool());
    case QJsonValue::Double: {
        // Whole numbers written as integers read back as integers.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return number;
        const double real = value.toDouble();
        if (!std::isfinite(real))
            return std::nullopt;
        return QVariant(real);
    }
    case QJsonValue::String:
        return QVariant(value.toString());
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : value.toArray()) {
            std::optional<QVariant> decoded = decode(element);
            if (!decoded)
                return std::nullopt;
            list.append(*decoded);
        }
        return QVariant(list);
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() == 1) {
            const QString tag = object.constBegin().key();
            const QJsonValue tagged = object.constBegin().value();
            if (tag == dataTag) {
                if (!tagged.isString())
                    return std::nullopt;
                const auto bytes = QByteArray::fromBase64Encoding(
                    tagged.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!bytes)
                    return std::nullopt;
                return QVariant(*bytes);
            }
            if (tag == dateTag) {
                if (!tagged.isDouble())
                    return std::nullopt;
                const std::optional<QDateTime> date = dateFromReferenceSeconds(tagged.toDouble());
                if (!date)
                    return std::nullopt;
                return QVariant(*date);
            }
            if (tag == dictionaryTag) {
                if (!tagged.isObject())
                    return std::nullopt;
                return decodeDictionary(tagged.toObject());
            }
        }
        return decodeDictionary(object);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

// One value's text as Qt's JSON writer makes it.
QByteArray compactJson(const QJsonValue& value)
{
    const QByteArray text = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return text.sliced(1, text.size() - 2);
}

// As QByteArray::toBase64 writes it, straight into `out`: no copy of a large value in between.
void appendBase64(QByteArray& out, const QByteArray& bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const qsizetype start = out.size();
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* at = out.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned triple = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | unsigned(in[i + 2]);
        *at++ = alphabet[triple >> 18 & 63];
        *at++ = alphabet[triple >> 12 & 63];
        *at++ = alphabet[triple >> 6 & 63];
        *at++ = alphabet[triple & 63];
    }
    if (const qsizetype left = bytes.size() - i; left > 0) {
        const unsigned triple = unsigned(in[i]) << 16 | (left == 2 ? unsigned(in[i + 1]) << 8 : 0u);
        *at++ = alphabet[triple >> 18 & 63];
        *at++ = alphabet[triple >> 12 & 63];
        *at++ = left == 2 ? alphabet[triple >> 6 & 63] : '=';
        *at++ = '=';
    }
}

// `"key": value`, the value already normalized; not for data (below).
QByteArray encodeMember(const QString& key, const QVariant& value)
{
    QByteArray member = compactJson(key);
    member.append(": ");
    member.append(compactJson(encode(value)));
    return member;
}

// A data member, `"key": {"$data": "..."}`, straight into `out`: the base64 goes in as it is
// made (ASCII: nothing to escape). Through a QString and Qt's JSON writer, a ledger of a few
// hundred kilobytes made most of the cost of every flush, and a synchronized write waits for it.
void appendDataMember(QByteArray& out, const QString& key, const QByteArray& bytes)
{
    out.append(compactJson(key)).append(": {").append(compactJson(dataTag)).append(": \"");
    appendBase64(out, bytes);
    out.append("\"}");
}

qsizetype dataMemberSizeBound(const QString& key, const QByteArray& bytes)
{
    return key.size() * 6 + 24 + (bytes.size() + 2) / 3 * 4;
}

// The envelope of a document cut short (a full disk, a copy or an older writer interrupted):
// the longest prefix that ends after a whole member of the envelope or of its values, closed.
// Members are kept only whole, so no value is ever read in part.
std::optional<QJsonObject> envelopeBeforeCut(const QByteArray& bytes)
{
    struct Cut {
        qsizetype at;
        QByteArray closing;
    };
    std::vector<Cut> cuts;
    // The closing brackets of the containers open at this point, the innermost last.
    QByteArray open;
    const auto addCut = [&](qsizetype at) {
        if (open.isEmpty() || open.size() > 2)
            return;
        QByteArray closing;
        for (auto bracket = open.crbegin(); bracket != open.crend(); ++bracket)
            closing.append(*bracket);
        cuts.push_back(Cut { at, closing });
    };
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
            open.append('}');
            break;
        case '[':
            open.append(']');
            break;
        case '}':
        case ']':
            if (open.isEmpty())
                return std::nullopt;
            open.chop(1);
            addCut(i + 1);
            break;
        case ',':
            addCut(i);
            break;
        default:
            break;
        }
    }
    for (auto cut = cuts.crbegin(); cut != cuts.crend(); ++cut) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes.left(cut->at) + cut->closing, &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            return document.object();
    }
    return std::nullopt;
}

QString utcStamp()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

} // namespace

JsonUserDefaults::JsonUserDefaults(QString domain, QString folder, std::chrono::milliseconds flushDelay)
    : m_domain(std::move(domain)),
      m_folder(std::move(folder)),
      m_filePath(m_folder + QLatin1Char('/') + fileNameForDomain(m_domain) + QStringLiteral(".json")),
      m_flushDelay(flushDelay),
      m_record(m_filePath + QStringLiteral(".changes"))
{
    load();
    // What cannot be written over keeps its record too, for the run that can.
    if (!m_writeBlocked)
        applyRecord();
    // The writer waits for the program's first window: a write asked before it is kept and
    // written once it runs (or by the destructor, or by a synchronize, on the caller's thread).
    m_workerStart = AfterFirstWindow([this] {
        std::lock_guard guard(m_lock);
        if (m_stopping || m_worker.joinable())
            return;
        m_worker = std::thread([this] {
            nameThisThread("settings-writer");
            runWorker();
        });
    });
}

JsonUserDefaults::~JsonUserDefaults()
{
    m_workerStart.cancel();
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    // What is still waiting is written now rather than lost with the object.
    flush();
}

QString JsonUserDefaults::fileNameForDomain(const QString& domain)
{
    QString name;
    name.reserve(domain.size());
    for (const QChar c : domain)
        name += (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
            ? c
            : QLatin1Char('_');
    if (name.isEmpty() || name.count(QLatin1Char('.')) == name.size())
        return QStringLiteral("_") + name;
    return name;
}

std::optional<QVariant> JsonUserDefaults::normalized(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number <= qulonglong(std::numeric_limits<qint64>::max()))
            return QVariant(qint64(number));
        return QVariant(double(number));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        return QVariant(number);
    }
    case QMetaType::QString:
        return value;
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return std::nullopt;
        return QVariant(date.toUTC());
    }
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& text : value.toStringList())
            list.append(text);
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& element : value.toList()) {
            std::optional<QVariant> normal = normalized(element);
            if (!normal)
                return std::nullopt;
            list.append(*normal);
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            std::optional<QVariant> normal = normalized(it.value());
            if (!normal)
                return std::nullopt;
            map.insert(it.key(), *normal);
        }
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

QVariant JsonUserDefaults::object(const QString& key) const
{
    std::lock_guard guard(m_lock);
    return m_values.value(key);
}

void JsonUserDefaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    std::optional<QVariant> normal = normalized(value);
    if (!normal) {
        qCWarning(lcUserDefaults) << "Not storing defaults key" << key << "of domain" << m_domain << ": values of type"
                                  << value.metaType().name() << "cannot be stored";
        return;
    }
    std::lock_guard guard(m_lock);
    const auto existing = m_values.constFind(key);
    if (existing != m_values.constEnd() && *existing == *normal && existing->typeId() == normal->typeId())
        return;
    m_values.insert(key, *normal);
    m_unrecorded.insert(key);
    markDirtyLocked();
}

void JsonUserDefaults::remove(const QString& key)
{
    std::lock_guard guard(m_lock);
    if (m_values.remove(key) > 0) {
        m_unrecorded.insert(key);
        markDirtyLocked();
    }
}

QStringList JsonUserDefaults::keys() const
{
    std::lock_guard guard(m_lock);
    return m_values.keys();
}

void JsonUserDefaults::synchronize()
{
    flush();
}

void JsonUserDefaults::writeSoon()
{
    {
        std::lock_guard guard(m_lock);
        if (m_stopping)
            return;
        if (m_openChanges > 0) {
            m_writeSoonHeld = true;
            return;
        }
        // Also when the writer's snapshot took the change already: until that write ends, a
        // kill would lose it.
        recordUnrecordedLocked();
        if (!m_dirty)
            return;
        m_flushScheduled = true;
        m_flushDue = std::chrono::steady_clock::now();
    }
    m_wake.notify_all();
}

void JsonUserDefaults::beginChange()
{
    std::lock_guard guard(m_lock);
    ++m_openChanges;
}

void JsonUserDefaults::endChange()
{
    bool writeSoonHeld = false;
    {
        std::lock_guard guard(m_lock);
        if (m_openChanges == 0 || --m_openChanges > 0)
            return;
        writeSoonHeld = std::exchange(m_writeSoonHeld, false);
        if (std::exchange(m_flushHeld, false) && m_dirty && !m_stopping) {
            m_flushScheduled = true;
            m_flushDue = std::chrono::steady_clock::now();
        }
    }
    m_wake.notify_all();
    if (writeSoonHeld)
        writeSoon();
}

void JsonUserDefaults::recordUnrecordedLocked()
{
    // m_writeBlocked is set only while the constructor runs.
    if ((m_unrecorded.isEmpty() && m_inFlight.isEmpty()) || m_writeBlocked)
        return;
    QJsonObject set;
    QJsonArray unset;
    for (const QString& key : m_unrecorded + m_inFlight) {
        const auto value = m_values.constFind(key);
        if (value != m_values.constEnd())
            set.insert(key, encode(*value));
        else
            unset.append(key);
    }
    m_unrecorded.clear();
    m_inFlight.clear();
    if (!OwnedFiles::makePrivateFolder(m_folder) || !m_record.append(set, unset))
        qCWarning(lcUserDefaults) << "The change record of defaults domain" << m_domain
                                  << "could not be written; the document is written as usual";
}

void JsonUserDefaults::applyRecord()
{
    const QVariantMap read = m_values;
    QStringList unreadable;
    const ChangeRecord::Applied applied = m_record.replay(
        [&](const QJsonObject& set, const QJsonArray& unset) {
            for (const QJsonValue& key : unset)
                m_values.remove(key.toString());
            for (auto it = set.constBegin(); it != set.constEnd(); ++it) {
                if (std::optional<QVariant> value = decode(it.value()))
                    m_values.insert(it.key(), *value);
                else
                    unreadable.append(it.key());
            }
        },
        m_recordHeldByDocument);
    if (applied.damaged > 0 || !unreadable.isEmpty())
        qCWarning(lcUserDefaults) << applied.damaged << "damaged lines and the values of" << unreadable
                                  << "in the change record of defaults domain" << m_domain << "were left out";
    if (m_values == read) {
        m_record.discard();
        return;
    }
    qCInfo(lcUserDefaults) << "Applied" << applied.lines << "saved changes a stop left out of defaults domain" << m_domain;
    // Written once the writer runs; that write drops the record.
    std::lock_guard guard(m_lock);
    markDirtyLocked();
}

void JsonUserDefaults::markDirtyLocked()
{
    m_dirty = true;
    if (m_flushScheduled)
        return;
    // The delay counts from the first write since the last flush, so a steady stream of
    // writes still reaches the disk.
    m_flushScheduled = true;
    m_flushDue = std::chrono::steady_clock::now() + m_flushDelay;
    m_wake.notify_all();
}

void JsonUserDefaults::runWorker()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_flushScheduled; });
        if (m_stopping)
            return;
        // Re-read at every wake: a write asked for soon moves the time forward.
        while (!m_stopping && std::chrono::steady_clock::now() < m_flushDue)
            m_wake.wait_until(lock, m_flushDue);
        if (m_stopping)
            return;
        m_flushScheduled = false;
        lock.unlock();
        flush();
        lock.lock();
    }
}

QByteArray JsonUserDefaults::encodeDocument(const QVariantMap& values, const QString& recordHeld)
{
    QHash<QString, WrittenMember> written;
    written.reserve(values.size());
    qsizetype size = 64;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (it->typeId() == QMetaType::QByteArray) {
            size += dataMemberSizeBound(it.key(), it->toByteArray()) + 12;
            continue;
        }
        const auto earlier = m_writtenMembers.constFind(it.key());
        if (earlier != m_writtenMembers.constEnd() && earlier->value.typeId() == it->typeId() && earlier->value == *it) {
            written.insert(it.key(), *earlier);
        } else {
            QByteArray text = encodeMember(it.key(), *it);
            written.insert(it.key(), WrittenMember { *it, std::move(text) });
        }
        size += written.value(it.key()).text.size() + 12;
    }
    QByteArray document;
    document.reserve(size);
    document.append("{\n    ").append(compactJson(formatKey)).append(": ");
    document.append(QByteArray::number(formatVersion)).append(",\n    ");
    if (!recordHeld.isEmpty())
        document.append(compactJson(recordHeldKey)).append(": ").append(compactJson(recordHeld)).append(",\n    ");
    document.append(compactJson(valuesKey)).append(": {");
    bool first = true;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        document.append(first ? "\n        " : ",\n        ");
        if (it->typeId() == QMetaType::QByteArray)
            appendDataMember(document, it.key(), it->toByteArray());
        else
            document.append(written.value(it.key()).text);
        first = false;
    }
    document.append(first ? "}\n}\n" : "\n    }\n}\n");
    m_writtenMembers = std::move(written);
    return document;
}

qsizetype JsonUserDefaults::keptMemberTextBytes() const
{
    std::lock_guard fileGuard(m_fileLock);
    qsizetype bytes = 0;
    for (const WrittenMember& member : m_writtenMembers)
        bytes += member.text.size();
    return bytes;
}

void JsonUserDefaults::flush()
{
    std::lock_guard fileGuard(m_fileLock);
    if (m_writeBlocked)
        return;
    QVariantMap snapshot;
    quint64 recordHeld = 0;
    QString recordHeldMark;
    {
        std::lock_guard guard(m_lock);
        if (!m_dirty)
            return;
        if (m_openChanges > 0 && !m_stopping) {
            // Part of a change would be written alone: the change's end has it written.
            m_flushHeld = true;
            return;
        }
        snapshot = m_values;
        m_dirty = false;
        // The snapshot holds every change so far: later lines count from here.
        m_inFlight.unite(std::exchange(m_unrecorded, {}));
        recordHeld = m_record.lastLine();
        recordHeldMark = m_record.lastMark();
    }

    const QByteArray bytes = encodeDocument(snapshot, recordHeldMark);
    // Replaced by rename, never written through: a link put in the document's place is
    // replaced, not followed.
    QString failure;
    if (const Result<Done, QString> folder = OwnedFiles::makePrivateFolder(m_folder); !folder)
        failure = folder.error();
    else if (const Result<Done, QString> written = OwnedFiles::replaceAtomically(m_filePath, bytes); !written)
        failure = written.error();

    if (failure.isEmpty()) {
        {
            std::lock_guard guard(m_lock);
            m_inFlight.clear();
            if (!m_record.dropThrough(recordHeld))
                qCWarning(lcUserDefaults) << "The change record of defaults domain" << m_domain << "could not be shortened";
        }
        if (m_lastWriteFailed)
            qCInfo(lcUserDefaults) << "Defaults domain" << m_domain << "is written to" << m_filePath << "again";
        m_lastWriteFailed = false;
        m_retryDelay = std::chrono::milliseconds(0);
        return;
    }

    // The values stay in memory; the writer tries again by itself, and so does the next write
    // or synchronize.
    constexpr std::chrono::milliseconds firstRetry(1000);
    constexpr std::chrono::milliseconds longestRetry(30000);
    m_retryDelay = m_retryDelay.count() == 0 ? std::max(m_flushDelay, firstRetry) : std::min(m_retryDelay * 2, longestRetry);
    {
        std::lock_guard guard(m_lock);
        m_dirty = true;
        // Not on the disk: the next change asked to be written soon records them.
        m_unrecorded.unite(std::exchange(m_inFlight, {}));
        if (!m_flushScheduled && !m_stopping) {
            m_flushScheduled = true;
            m_flushDue = std::chrono::steady_clock::now() + m_retryDelay;
            m_wake.notify_all();
        }
    }
    if (!m_lastWriteFailed) {
        qCWarning(lcUserDefaults) << "Cannot write defaults domain" << m_domain << "to" << m_filePath << ":" << failure
                                  << "- its values are kept in memory only";
        tell(StorageProblem { StorageProblem::Kind::notWritten, QFileInfo(m_filePath).fileName(), {}, failure });
    }
    m_lastWriteFailed = true;
}

void JsonUserDefaults::setProblemObserver(ProblemObserver observer)
{
    std::lock_guard guard(m_problemLock);
    m_problemObserver = std::move(observer);
    if (!m_problemObserver)
        return;
    for (const StorageProblem& problem : std::exchange(m_untoldProblems, {}))
        m_problemObserver(problem);
}

void JsonUserDefaults::tell(StorageProblem problem)
{
    std::lock_guard guard(m_problemLock);
    if (m_problemObserver)
        m_problemObserver(problem);
    else
        m_untoldProblems.append(std::move(problem));
}

void JsonUserDefaults::load()
{
    // A writer killed mid-write leaves its temporary file behind; nobody else writes here.
    OwnedFiles::removeStaleTemporaries(m_folder);
    OwnedFiles::Document read = OwnedFiles::read(m_filePath);
    switch (read.state) {
    case OwnedFiles::DocumentState::absent:
        return;
    case OwnedFiles::DocumentState::regular:
        break;
    case OwnedFiles::DocumentState::notRegular:
        // A link (or anything but a plain file) is never followed: it is moved aside as it
        // stands, its target untouched, and the domain starts empty.
        if (const std::optional<QString> aside
            = OwnedFiles::moveAside(m_filePath, QStringLiteral(".corrupt-") + utcStamp())) {
            qCWarning(lcUserDefaults) << "Defaults document" << m_filePath
                                      << "is not a regular file; moved aside as it stood to" << *aside
                                      << "and starting with empty defaults";
            tell(StorageProblem { StorageProblem::Kind::movedAside, QFileInfo(m_filePath).fileName(),
                QFileInfo(*aside).fileName(), {} });
            return;
        }
        qCWarning(lcUserDefaults) << "Defaults document" << m_filePath
                                  << "is not a regular file and cannot be moved aside; it is left untouched and the "
                                     "domain stays in memory";
        tell(StorageProblem { StorageProblem::Kind::unreadable, QFileInfo(m_filePath).fileName(), {},
            QStringLiteral("it is not a regular file and it could not be moved aside") });
        m_writeBlocked = true;
        return;
    case OwnedFiles::DocumentState::unreadable:
        // What cannot be read is never replaced: it stays as it is (readable again once its
        // permissions are mended) and this run keeps its values in memory.
        qCWarning(lcUserDefaults) << "Defaults document" << m_filePath << "cannot be read (" << read.reason()
                                  << "); it is left untouched and the domain stays in memory for this run";
        tell(StorageProblem { StorageProblem::Kind::unreadable, QFileInfo(m_filePath).fileName(), {}, read.reason() });
        m_writeBlocked = true;
        return;
    }
    const QByteArray bytes = std::move(read.bytes);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    QJsonObject envelope = document.object();
    // Why the document is read only up to a point; empty for a whole one.
    QString cutShort;
    if (parseError.error != QJsonParseError::NoError) {
        const QString notJSON
            = QStringLiteral("it is not JSON (%1 at offset %2)").arg(parseError.errorString()).arg(parseError.offset);
        const std::optional<QJsonObject> readable = envelopeBeforeCut(bytes);
        if (!readable) {
            setAside(bytes, notJSON, notJSON + QStringLiteral("; none of its values could be read"));
            return;
        }
        envelope = *readable;
        cutShort = notJSON;
    } else if (!document.isObject()) {
        setAside(bytes, QStringLiteral("it is not a JSON object"),
            QStringLiteral("it is not a JSON object; none of its values could be read"));
        return;
    }
    const QVariant format = envelope.value(formatKey).toVariant();
    if (format.typeId() != QMetaType::LongLong || format.toLongLong() < 1) {
        setAside(bytes, QStringLiteral("it has no format number"));
        return;
    }
    if (format.toLongLong() > formatVersion) {
        setAside(bytes,
            QStringLiteral("it was written in format %1 by a newer version; this version reads format %2")
                .arg(format.toLongLong())
                .arg(formatVersion));
        return;
    }
    if (!envelope.value(valuesKey).isObject()) {
        setAside(bytes, QStringLiteral("it has no values"));
        return;
    }

    // A document read only in part may have lost what the lines it names set: they are applied.
    if (cutShort.isEmpty())
        m_recordHeldByDocument = envelope.value(recordHeldKey).toString();
    const QJsonObject values = envelope.value(valuesKey).toObject();
    QStringList unreadable;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        std::optional<QVariant> value = decode(it.value());
        if (value)
            m_values.insert(it.key(), *value);
        else
            unreadable.append(it.key());
    }
    if (!cutShort.isEmpty()) {
        QString reason = QStringLiteral("%1; the %2 values before the damage are kept").arg(cutShort).arg(m_values.size());
        QString told = reason;
        if (!unreadable.isEmpty()) {
            reason += QStringLiteral(", and the values of %1 cannot be read").arg(unreadable.join(QStringLiteral(", ")));
            told += QStringLiteral(", and %1 more cannot be read").arg(unreadable.size());
        }
        setAside(bytes, reason, told);
        return;
    }
    if (!unreadable.isEmpty())
        setAside(bytes,
            QStringLiteral("the values of %1 cannot be read; the other %2 values are kept")
                .arg(unreadable.join(QStringLiteral(", ")))
                .arg(m_values.size()),
            // Key names can carry an account's namespace: the error center gets the count.
            QStringLiteral("%1 of its values cannot be read; the other %2 are kept")
                .arg(unreadable.size())
                .arg(m_values.size()));
}

void JsonUserDefaults::setAside(const QByteArray& bytes, const QString& reason, const QString& toldReason)
{
    const QString told = toldReason.isEmpty() ? reason : toldReason;
    const QString base = m_filePath + QStringLiteral(".corrupt-") + utcStamp();
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString aside = attempt == 1 ? base : base + QStringLiteral("-%1").arg(attempt);
        // Never replaces a copy kept earlier, even one made a moment ago by another process.
        bool nameTaken = false;
        if (!OwnedFiles::writeNew(aside, bytes, &nameTaken)) {
            if (nameTaken)
                continue;
            break;
        }
        qCWarning(lcUserDefaults) << "Defaults document" << m_filePath << "cannot be read whole:" << reason
                                  << "- its bytes are kept in" << aside;
        tell(StorageProblem {
            StorageProblem::Kind::keptAside, QFileInfo(m_filePath).fileName(), QFileInfo(aside).fileName(), told });
        // Write what was readable over the damaged document, so the next launch reads a
        // sound one.
        std::lock_guard guard(m_lock);
        markDirtyLocked();
        return;
    }
    qCWarning(lcUserDefaults)
        << "Defaults document" << m_filePath << "cannot be read whole:" << reason
        << "- and no copy could be kept aside; it is left untouched and the domain stays in memory";
    tell(StorageProblem { StorageProblem::Kind::unreadable, QFileInfo(m_filePath).fileName(), {},
        told + QStringLiteral(", and no copy of it could be kept aside") });
    m_writeBlocked = true;
}

// The process-wide domains.
namespace {

struct Registry {
    std::mutex lock;
    std::shared_ptr<UserDefaults> standard;
    QHash<QString, std::weak_ptr<UserDefaults>> suites;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

QString standardDomainName()
{
    return InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
}

// A quit, also one caused by SIGTERM or SIGINT, writes what is waiting.
void synchronizeOnQuit(const std::shared_ptr<UserDefaults>& defaults)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QObject::connect(
        application, &QCoreApplication::aboutToQuit, application, [weak = std::weak_ptr<UserDefaults>(defaults)] {
            if (const auto defaults = weak.lock())
                defaults->synchronize();
        });
}

} // namespace

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    Registry& shared = registry();
    std::lock_guard guard(shared.lock);
    if (!shared.standard) {
        shared.standard = std::make_shared<JsonUserDefaults>(standardDomainName(), AppFolders::defaultsFolder());
        synchronizeOnQuit(shared.standard);
    }
    return shared.standard;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults)
{
    Registry& shared = registry();
    std::lock_guard guard(shared.lock);
    shared.standard = std::move(defaults);
}

std::shared_ptr<UserDefaults> UserDefaults::suite(const QString& name)
{
    // The application's own domain is the standard one; a second object over its file
    // would overwrite the first one's writes.
    if (name == standardDomainName())
        return standard();
    Registry& shared = registry();
    std::lock_guard guard(shared.lock);
    if (auto existing = shared.suites.value(name).lock())
        return existing;
    auto made = std::make_shared<JsonUserDefaults>(name, AppFolders::defaultsFolder());
    shared.suites.insert(name, made);
    synchronizeOnQuit(made);
    return made;
}

} // namespace venkal
