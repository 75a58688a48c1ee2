#include "app/storage/unreadable_data_quarantine.h"

#include "app/storage/background_file_store.h"
#include "platform/system/files/user_defaults.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimeZone>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcStorage, "venkal.storage")

QString asidePrefix()
{
    return QStringLiteral(".corrupt-");
}

QString asideStamp(const QDateTime& now)
{
    return now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

} // namespace

QString UnreadableDataQuarantine::asideSuffix(const QDateTime& now)
{
    return asidePrefix() + asideStamp(now);
}

std::optional<QString> UnreadableDataQuarantine::keepFileAside(BackgroundFileStore& files, const QString& storageKey,
    const QByteArray& bytes, const QDateTime& now, bool* alreadyKept)
{
    // A damaged document that nothing has replaced yet is read again at every launch (and at
    // every account change): one copy of the same bytes is enough.
    bool kept = false;
    const std::optional<QString> path = files.keepAsideCopy(bytes, storageKey, asidePrefix(), asideStamp(now), &kept);
    if (alreadyKept)
        *alreadyKept = kept;
    if (path && kept) {
        qCInfo(lcStorage).noquote() << "Unreadable document already kept aside as" << QFileInfo(*path).fileName();
        return path;
    }
    if (path) {
        qCWarning(lcStorage).noquote() << "Unreadable document kept aside as" << QFileInfo(*path).fileName() << "("
                                       << bytes.size() << "bytes)";
    } else {
        qCCritical(lcStorage).noquote() << "Unreadable document could not be kept aside beside"
                                        << BackgroundFileStore::fileName(storageKey);
    }
    return path;
}

QString UnreadableDataQuarantine::keepDefaultsValueAside(
    UserDefaults& defaults, const QString& storageKey, const QByteArray& bytes, const QDateTime& now)
{
    // As with files: the same unreadable value is read again at every launch and account
    // change until a save replaces it, and one copy of it is enough.
    const QString prefix = storageKey + asidePrefix();
    for (const QString& existing : defaults.keys()) {
        if (existing.startsWith(prefix) && defaults.dataValue(existing) == bytes) {
            qCInfo(lcStorage).noquote() << "Unreadable value already kept aside under" << existing;
            return existing;
        }
    }
    const QString base = storageKey + asideSuffix(now);
    QString key = base;
    for (int attempt = 2; defaults.contains(key); ++attempt)
        key = base + QLatin1Char('-') + QString::number(attempt);
    defaults.set(key, bytes);
    qCWarning(lcStorage).noquote() << "Unreadable value kept aside under" << key << "(" << bytes.size() << "bytes)";
    return key;
}

} // namespace venkal
