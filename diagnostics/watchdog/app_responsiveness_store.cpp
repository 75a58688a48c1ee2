#include "diagnostics/watchdog/app_responsiveness_store.h"

#include "platform/system/files/app_folders.h"
#include "platform/system/files/owned_files.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace venkal {

QString AppResponsivenessStore::standardPath(const QString& fileName)
{
    return AppFolders::applicationSupport() + QStringLiteral("/Venkal/Diagnostics/") + fileName;
}

bool AppResponsivenessStore::save(const AppResponsivenessRecord& record) const
{
    if (!OwnedFiles::makePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    return bool(OwnedFiles::replaceAtomically(path, record.encoded()));
}

void AppResponsivenessStore::clear() const
{
    // unlink removes a link itself, never what it points at.
    ::unlink(QFile::encodeName(path).constData());
}

std::optional<AppResponsivenessRecord> AppResponsivenessStore::consumePrevious() const
{
    // The size first: a file too large is never read.
    const std::optional<OwnedFiles::FileIdentity> identity = OwnedFiles::identify(path);
    if (!identity || identity->size > maximumFileBytes) {
        clear();
        return std::nullopt;
    }
    const OwnedFiles::Document document = OwnedFiles::read(path);
    clear();
    if (document.state != OwnedFiles::DocumentState::regular || document.bytes.size() > maximumFileBytes)
        return std::nullopt;
    const std::optional<AppResponsivenessRecord> stored = AppResponsivenessRecord::decoded(document.bytes);
    if (!stored || stored->schemaVersion != 1 || stored->status != AppResponsivenessRecord::Status::unresponsive
        || stored->durationSeconds < 0 || stored->durationSeconds > AppResponsivenessRecord::maximumDurationSeconds)
        return std::nullopt;
    return AppResponsivenessRecord(AppResponsivenessRecord::Status::previousSessionUnresponsive, stored->stage,
        double(stored->durationSeconds), stored->appVersion, stored->appBuild);
}

} // namespace venkal
