#include "account/backend/upload/multipart_upload_temp_file.h"

#include "platform/system/process/info_dictionary.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

namespace venkal {
namespace {

const QLoggingCategory& cleanupLog()
{
    // The category follows the application's identifier, as every library log of the app does.
    static const QByteArray name
        = (InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("com.venkal.agent"))
            + QStringLiteral(".MultipartUploadTempFile"))
              .toUtf8();
    static const QLoggingCategory category(name.constData());
    return category;
}

QString upperUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QString MultipartUploadTempFile::installationTag(const std::optional<QString>& bundleIdentifier)
{
    QString tag = bundleIdentifier.value_or(QStringLiteral("venkal")).toLower();
    for (QChar& c : tag) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char('-');
    }
    return tag;
}

MultipartUploadTempFile MultipartUploadTempFile::create(const QString& kind)
{
    return create(kind, QDir::tempPath());
}

MultipartUploadTempFile MultipartUploadTempFile::create(const QString& kind, const QString& directory)
{
    const QString tag = installationTag(InfoDictionary::main().bundleIdentifier());
    // The kind is one of the clients' fixed names; it still never gets to add a path separator.
    QString safeKind = kind;
    safeKind.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString name
        = QStringLiteral("venkal-") + tag + u'-' + safeKind + u'-' + upperUuid() + QStringLiteral(".multipart");

    MultipartUploadTempFile file;
    file.fileURL = QUrl::fromLocalFile(QDir(directory).filePath(name));
    // The body holds the user's recording: owner-only, and never following or reusing an
    // existing entry in the shared temporary directory.
    QFile created(file.path());
    if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        created.close();

    file.boundary = QStringLiteral("----VenkalBoundary") + upperUuid().remove(QLatin1Char('-'));
    return file;
}

QByteArray MultipartUploadTempFile::contentType() const
{
    return QByteArrayLiteral("multipart/form-data; boundary=") + boundary.toUtf8();
}

void MultipartUploadTempFile::cleanup() const
{
    const QString filePath = path();
    if (filePath.isEmpty())
        return;
    QFile file(filePath);
    if (file.remove())
        return;
    if (!QFileInfo::exists(filePath) && !QFileInfo(filePath).isSymLink())
        return;
    qCCritical(cleanupLog).noquote()
        << QStringLiteral("temp_file_cleanup_failed file=%1 error=%2").arg(fileURL.fileName(), file.errorString());
}

} // namespace venkal
