#include "diagnostics/voice_asr_route_diagnostics_store.h"

#include "platform/system/files/app_folders.h"
#include "platform/system/files/owned_files.h"
#include "platform/system/tasks/thread_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>

#include <utility>
#include <vector>

namespace venkal {
namespace {

std::vector<VoiceASRRouteDecision> routeLogLoad(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() > VoiceASRRouteDiagnosticsStore::maximumFileSizeBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        return {};
    std::vector<VoiceASRRouteDecision> records;
    for (const QJsonValue& value : document.array()) {
        // One record that does not decode spoils the whole log.
        const auto record = value.isObject() ? VoiceASRRouteDecision::fromJson(value.toObject()) : std::nullopt;
        if (!record)
            return {};
        records.push_back(*record);
    }
    return records;
}

QByteArray routeLogEncode(const std::vector<VoiceASRRouteDecision>& records, std::size_t from)
{
    QJsonArray array;
    for (std::size_t i = from; i < records.size(); ++i)
        array.append(records[i].toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

VoiceASRRouteDiagnosticsStore::VoiceASRRouteDiagnosticsStore(QString filePath)
    : m_filePath(std::move(filePath)), m_worker(std::make_unique<QThreadPool>())
{
    m_worker->setMaxThreadCount(1);
    nameQtThreads(*m_worker, "com.venkal.route-diagnostics");
}

VoiceASRRouteDiagnosticsStore::~VoiceASRRouteDiagnosticsStore()
{
    m_worker->waitForDone();
}

QString VoiceASRRouteDiagnosticsStore::defaultFilePath()
{
    return QDir(AppFolders::libraryLogs()).filePath(QStringLiteral("voice-asr-routes.json"));
}

void VoiceASRRouteDiagnosticsStore::append(const VoiceASRRouteDecision& decision)
{
    const std::lock_guard<std::mutex> locked(m_lock);
    std::vector<VoiceASRRouteDecision> records = routeLogLoad(m_filePath);
    records.push_back(decision);
    std::size_t from = records.size() > std::size_t(maximumRecordCount) ? records.size() - maximumRecordCount : 0;
    // The folder is the owner's alone, as every folder of ours; a writer killed mid-write
    // left its temporary file there, which the first append of a run takes away.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!OwnedFiles::makePrivateFolder(folder))
        return;
    if (!std::exchange(m_tidied, true))
        OwnedFiles::removeStaleTemporaries(folder);
    QByteArray bytes = routeLogEncode(records, from);
    while (bytes.size() > maximumFileSizeBytes && records.size() - from >= 2) {
        ++from;
        bytes = routeLogEncode(records, from);
    }
    if (bytes.size() > maximumFileSizeBytes)
        return;
    (void)OwnedFiles::replaceAtomically(m_filePath, bytes);
}

void VoiceASRRouteDiagnosticsStore::appendInBackground(const VoiceASRRouteDecision& decision)
{
    m_worker->start([this, decision] { append(decision); });
}

void VoiceASRRouteDiagnosticsStore::waitForBackgroundAppends()
{
    m_worker->waitForDone();
}

} // namespace venkal
