#include "app/errors/error_center_log.h"

#include "account/backend/exchange/backend_request_address.h"
#include "app/storage/background_file_store.h"
#include "app/errors/crash_reporting_service.h"
#include "app/analytics/analytics_values.h"
#include "app/errors/error_center_redaction.h"
#include "app/errors/formatted_app_error_log_entry.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/observed.h"
#include "app/storage/scoped_file_data_store.h"
#include "platform/system/files/user_defaults.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUuid>
#include <QVariantList>

#include <algorithm>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(lcErrorCenter, "venkal.error-center")

std::optional<QString> redactedOptional(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return redactedDiagnosticText(*text);
}

// A stored diagnostics document's objects; anything but an array of objects reads as none.
QList<QVariantMap> storedObjects(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonArray array = document.array();
    if (!document.isArray()
        || !std::all_of(array.cbegin(), array.cend(), [](const QJsonValue& value) { return value.isObject(); }))
        return {};
    QList<QVariantMap> objects;
    objects.reserve(array.size());
    for (const QJsonValue& value : array)
        objects.append(value.toObject().toVariantMap());
    return objects;
}

} // namespace

ScopedFileDataStore& ErrorCenterLog::appErrorLogStore()
{
    static ScopedFileDataStore store(UserDefaults::standard(), BackgroundFileStore::shared());
    return store;
}

ScopedFileDataStore& ErrorCenterLog::diagnosticsDocumentStore()
{
    static ScopedFileDataStore store(UserDefaults::standard(), BackgroundFileStore::shared());
    return store;
}

ErrorCenterLog::ErrorCenterLog(QObject* parent) : ErrorCenterLog(Environment {}, parent) { }

ErrorCenterLog::ErrorCenterLog(Environment environment, QObject* parent)
    : QObject(parent),
      m_appErrorLogStore(environment.appErrorLogStore ? *environment.appErrorLogStore : appErrorLogStore()),
      m_diagnosticsDocumentStore(
          environment.diagnosticsDocumentStore ? *environment.diagnosticsDocumentStore : diagnosticsDocumentStore()),
      m_now(environment.now ? std::move(environment.now)
                            : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); })),
      m_runtimeContext(std::move(environment.runtimeContext))
{ }

ErrorCenterLog::~ErrorCenterLog() = default;

QList<AppErrorLogEntry> ErrorCenterLog::loadAppErrorLogs()
{
    return loadAppErrorLogs(appErrorLogStore());
}

QList<AppErrorLogEntry> ErrorCenterLog::loadAppErrorLogs(ScopedFileDataStore& store)
{
    return load(store).entries;
}

ErrorCenterLog::LoadResult ErrorCenterLog::load(ScopedFileDataStore& store)
{
    const ScopedFileDataStore::ReadResult read = store.read(storageKey());
    // A log that is there and cannot be read stays as it is: this run keeps its log in memory.
    if (read.unreadable)
        return { {}, false };
    const std::optional<QByteArray>& bytes = read.bytes;
    if (!bytes)
        return {};
    QStringList skipped;
    JsonResult<QList<AppErrorLogEntry>> decoded = AppErrorLogEntry::decodeList(*bytes, skipped);
    QList<AppErrorLogEntry> entries;
    if (decoded) {
        entries = std::move(decoded).value();
        std::stable_sort(entries.begin(), entries.end(),
            [](const AppErrorLogEntry& a, const AppErrorLogEntry& b) { return a.recordedAt > b.recordedAt; });
        if (skipped.isEmpty())
            return { std::move(entries), true };
        // The reasons name only places and shapes, never stored text.
        qCWarning(lcErrorCenter).noquote() << skipped.size() << "stored error log entries could not be read and are "
                                                                "left out:"
                                           << skipped.join(QStringLiteral("; "));
    } else {
        qCWarning(lcErrorCenter).noquote() << "The error log could not be read:" << decoded.error().description();
        if (bytes->isEmpty())
            return {};
    }
    // The whole original goes aside (once) before the next write replaces it; without that
    // copy the log is not written over in this run.
    const bool keptAside = store.keepUnreadableAside(storageKey(), *bytes).has_value();
    return { std::move(entries), keptAside };
}

void ErrorCenterLog::setAppErrorLogEntries(QList<AppErrorLogEntry> value)
{
    if (storeObserved(m_appErrorLogEntries, std::move(value)))
        emit appErrorLogEntriesChanged();
}

void ErrorCenterLog::loadAtStartup()
{
    LoadResult result = load(m_appErrorLogStore);
    m_holdingLogWrites = !result.mayOverwrite;
    if (m_holdingLogWrites)
        qCCritical(lcErrorCenter)
            << "The stored error log cannot be read, or could not be kept aside; this run will not "
               "replace it.";
    setAppErrorLogEntries(std::move(result.entries));
}

void ErrorCenterLog::recordAppError(const QString& title, const QString& detail, const QString& area,
    const std::optional<AppErrorDetails>& error, const QHash<QString, QString>& context)
{
    AppErrorLogEntry entry;
    entry.id = QUuid::createUuid();
    entry.recordedAt = m_now();
    entry.title = redactedDiagnosticText(title);
    entry.detail = redactedDiagnosticText(detail);
    entry.area = redactedDiagnosticText(area);
    if (error) {
        entry.httpStatus = error->httpStatus;
        entry.errorType = redactedOptional(error->errorType);
        entry.nsDomain = redactedOptional(error->nsDomain);
        entry.nsCode = error->nsCode;
        // Trimmed again after redaction: a detail that was only a credential says nothing.
        entry.serverDetail = firebaseTrimmedNonEmpty(redactedOptional(firebaseTrimmedNonEmpty(error->serverDetail)));
    }

    QHash<QString, QString> merged = m_runtimeContext ? m_runtimeContext() : QHash<QString, QString>();
    for (auto it = context.cbegin(); it != context.cend(); ++it)
        merged.insert(it.key(), it.value());
    const QHash<QString, QString> allowed = CrashReportingService::privacySafeContext(merged);
    for (auto it = allowed.cbegin(); it != allowed.cend(); ++it)
        entry.context.insert(it.key(), redactedDiagnosticText(it.value()));
    if (error) {
        for (auto it = error->localContext.cbegin(); it != error->localContext.cend(); ++it)
            entry.context.insert(it.key(), redactedDiagnosticText(it.value()));
    }

    QList<AppErrorLogEntry> entries = m_appErrorLogEntries;
    entries.prepend(std::move(entry));
    if (entries.size() > maximumEntryCount)
        entries.resize(maximumEntryCount);
    setAppErrorLogEntries(std::move(entries));
    writeLog();
}

void ErrorCenterLog::clearAppErrorLogs()
{
    setAppErrorLogEntries({});
    writeLog();
}

bool ErrorCenterLog::copyLatestAppErrorLog(QClipboard* clipboard) const
{
    if (m_appErrorLogEntries.isEmpty())
        return false;
    return copyTextToPasteboard(formattedAppErrorLogEntry(m_appErrorLogEntries.first()),
        clipboard ? clipboard : QGuiApplication::clipboard());
}

bool ErrorCenterLog::copyAppErrorLogEntry(const QUuid& id, QClipboard* clipboard) const
{
    const auto found = std::find_if(m_appErrorLogEntries.cbegin(), m_appErrorLogEntries.cend(),
        [&](const AppErrorLogEntry& entry) { return entry.id == id; });
    if (found == m_appErrorLogEntries.cend())
        return false;
    return copyTextToPasteboard(formattedAppErrorLogEntry(*found), clipboard ? clipboard : QGuiApplication::clipboard());
}

void ErrorCenterLog::writeLog()
{
    if (m_holdingLogWrites)
        return;
    // Encoded on the store's thread; the list is shared, not copied, until then.
    m_appErrorLogStore.write(EncodeOperation([entries = m_appErrorLogEntries]() -> Result<QByteArray, QString> {
        return AppErrorLogEntry::encodeList(entries);
    }),
        storageKey());
}

void ErrorCenterLog::prependDiagnosticsEntry(
    HubUserDataState& cache, const QVariantMap& entry, const QString& key, int limit)
{
    QHash<QString, QList<QVariantMap>> documents = cache.diagnosticsDocuments();
    QList<QVariantMap> list;
    if (const auto cached = documents.constFind(key); cached != documents.cend())
        list = *cached;
    else if (const std::optional<QByteArray> bytes = m_diagnosticsDocumentStore.data(key))
        list = storedObjects(*bytes);

    list.prepend(entry);
    list.resize(std::clamp<qsizetype>(limit, 0, list.size()));

    QVariantList document;
    document.reserve(list.size());
    for (const QVariantMap& object : list)
        document.append(object);
    documents.insert(key, std::move(list));
    cache.setDiagnosticsDocuments(documents);
    m_diagnosticsDocumentStore.writeJSONObject(std::move(document), key);
}

} // namespace venkal

#include "moc_error_center_log.cpp"
