#pragma once

#include "app/errors/app_error_details.h"
#include "app/errors/app_error_log_entry.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

class QClipboard;

namespace venkal {

class HubUserDataState;
class ScopedFileDataStore;

// The hub's section for the error center: the two process-wide document stores (the error
// log's and the diagnostics documents'), the observed copy of the error log, and the prepend
// operation of the diagnostics documents, whose observed copy is the user-data section's.
//
// Neither store is ever given an account namespace: one error log and one set of
// diagnostics documents serve every account and the guest session of this user, and an
// account change neither reloads nor moves them. Do not register these stores with the hub's
// scoped stores.
//
// Everything runs on the GUI thread. Writes go through the background file store, which
// coalesces them and writes them on its own thread.
class ErrorCenterLog : public QObject {
    Q_OBJECT

public:
    static constexpr int maximumEntryCount = 60;
    // The error log's document.
    static QString storageKey() { return QStringLiteral("venkal.error-center.v1"); }

    // The diagnostics documents in use, with the number of objects each keeps.
    struct DiagnosticsDocument {
        QString key;
        int limit;
    };
    static DiagnosticsDocument planDebugSnapshots()
    {
        return { QStringLiteral("venkal.voiceWorkflow.planDebugSnapshots.global"), 30 };
    }
    static DiagnosticsDocument debugTimeline()
    {
        return { QStringLiteral("venkal.voiceWorkflow.debugTimeline.global"), 160 };
    }

    // The process-wide stores over the standard defaults and the shared background file
    // store, made on first use and kept until the process ends.
    static ScopedFileDataStore& appErrorLogStore();
    static ScopedFileDataStore& diagnosticsDocumentStore();

    struct Environment {
        // Null means the process-wide store. Tests pass their own.
        ScopedFileDataStore* appErrorLogStore = nullptr;
        ScopedFileDataStore* diagnosticsDocumentStore = nullptr;
        // Null means the wall clock.
        std::function<QDateTime()> now;
        // The hub's runtime diagnostic context (app version, sign-in state, backend
        // environment...), read at each record. Null means none.
        std::function<QHash<QString, QString>()> runtimeContext;
    };

    // Over the process-wide stores and the wall clock, without a runtime context.
    explicit ErrorCenterLog(QObject* parent = nullptr);
    explicit ErrorCenterLog(Environment environment, QObject* parent = nullptr);
    ~ErrorCenterLog() override;

    // The stored log, newest first (a stable sort: entries of the same time keep their
    // stored order), unbounded. A missing or unreadable document gives the empty list, and so
    // does one that is not a JSON array; an entry that does not decode is left out and the
    // others are kept. A document that did not decode whole is first kept aside beside its
    // file, once, so that the next write of the log cannot destroy it.
    static QList<AppErrorLogEntry> loadAppErrorLogs();
    static QList<AppErrorLogEntry> loadAppErrorLogs(ScopedFileDataStore& store);

    // Observed: newest first.
    const QList<AppErrorLogEntry>& appErrorLogEntries() const { return m_appErrorLogEntries; }
    // Stores only; writing the document is left to the operations below.
    void setAppErrorLogEntries(QList<AppErrorLogEntry> value);

    // The start-up step: the stored log becomes appErrorLogEntries. Run once, before the
    // account's scope is applied; never again in the run.
    void loadAtStartup();

    // A new entry at the front of the log, which keeps its newest 60, and a write of the
    // whole log. The context is the runtime context with the given pairs laid over it, kept
    // to the privacy allow-list; the error's local context is added after that filter. Every
    // text is redacted of credentials; a blank server detail is dropped.
    void recordAppError(const QString& title, const QString& detail, const QString& area,
        const std::optional<AppErrorDetails>& error, const QHash<QString, QString>& context);
    // Empties the log and writes the empty list.
    void clearAppErrorLogs();
    // The text of the newest entry, or of the first entry with the identifier, on the
    // clipboard (the application's own when none is given). False, and the clipboard left as
    // it was, when there is no such entry.
    bool copyLatestAppErrorLog(QClipboard* clipboard = nullptr) const;
    bool copyAppErrorLogEntry(const QUuid& id, QClipboard* clipboard = nullptr) const;

    // Puts the entry first in the key's diagnostics document and keeps its first `limit`
    // objects (none when the limit is not positive). The document's list lives in the hub's
    // observed `diagnosticsDocuments` of `cache`; it is read from the store the first time the
    // key is used in this run (a document that is not an array of objects counts as empty).
    // The document's write is scheduled; an entry that is not valid JSON is not written.
    void prependDiagnosticsEntry(HubUserDataState& cache, const QVariantMap& entry, const QString& key, int limit);

    // True when the stored log cannot be read at all, or could not be decoded and could not
    // be kept aside either: the log then lives in memory only for this run, rather than
    // replacing the only copy.
    bool isHoldingLogWrites() const { return m_holdingLogWrites; }

signals:
    void appErrorLogEntriesChanged();

private:
    struct LoadResult {
        QList<AppErrorLogEntry> entries;
        bool mayOverwrite = true;
    };
    static LoadResult load(ScopedFileDataStore& store);
    void writeLog();

    ScopedFileDataStore& m_appErrorLogStore;
    ScopedFileDataStore& m_diagnosticsDocumentStore;
    std::function<QDateTime()> m_now;
    std::function<QHash<QString, QString>()> m_runtimeContext;

    QList<AppErrorLogEntry> m_appErrorLogEntries;
    bool m_holdingLogWrites = false;
};

} // namespace venkal
