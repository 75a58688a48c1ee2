#include "account/backend/upload/multipart_upload_writer.h"

#include <QFileInfo>

#include <cerrno>

namespace venkal {
namespace {

constexpr char crlf[] = "\r\n";

// `cause` is errno as the failed call left it, read before anything else can change it.
MultipartUploadError fileError(MultipartUploadError::Kind kind, const QFile& file, int cause = 0)
{
    return MultipartUploadError { kind, QFileInfo(file.fileName()).fileName(), file.errorString(), cause };
}

} // namespace

MultipartUploadWriter::MultipartUploadWriter(std::unique_ptr<QFile> handle, QString boundary)
    : m_handle(std::move(handle)), m_boundary(std::move(boundary))
{ }

MultipartUploadWriter::~MultipartUploadWriter()
{
    if (m_handle && m_handle->isOpen())
        m_handle->close();
}

Result<std::unique_ptr<MultipartUploadWriter>, MultipartUploadError> MultipartUploadWriter::open(
    const MultipartUploadTempFile& file)
{
    auto handle = std::make_unique<QFile>(file.path());
    // Only the file made for this body: never create one here, never follow a replacement.
    if (QFileInfo(file.path()).isSymLink()
        || !handle->open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return Unexpected { fileError(MultipartUploadError::Kind::open, *handle) };
    return std::unique_ptr<MultipartUploadWriter>(new MultipartUploadWriter(std::move(handle), file.boundary));
}

Result<Done, MultipartUploadError> MultipartUploadWriter::append(const QByteArray& bytes)
{
    errno = 0;
    if (!m_handle->isOpen() || m_handle->write(bytes) != bytes.size())
        return Unexpected { fileError(MultipartUploadError::Kind::write, *m_handle, errno) };
    return Done {};
}

Result<Done, MultipartUploadError> MultipartUploadWriter::appendFormField(const QString& name, const QString& value)
{
    for (const QByteArray& piece : { QByteArray("--") + m_boundary.toUtf8() + crlf,
             QByteArray("Content-Disposition: form-data; name=\"") + name.toUtf8() + '"' + crlf, QByteArray(crlf),
             value.toUtf8() + crlf }) {
        if (auto written = append(piece); !written)
            return written;
    }
    return Done {};
}

Result<Done, MultipartUploadError> MultipartUploadWriter::appendFilePart(
    const QString& name, const QUrl& fileURL, const QString& mimeType)
{
    const QString fileName = fileURL.fileName();
    for (const QByteArray& piece : { QByteArray("--") + m_boundary.toUtf8() + crlf,
             QByteArray("Content-Disposition: form-data; name=\"") + name.toUtf8() + "\"; filename=\""
                 + fileName.toUtf8() + '"' + crlf,
             QByteArray("Content-Type: ") + mimeType.toUtf8() + crlf, QByteArray(crlf) }) {
        if (auto written = append(piece); !written)
            return written;
    }
    if (auto copied = appendFileContents(fileURL); !copied)
        return copied;
    return append(crlf);
}

Result<Done, MultipartUploadError> MultipartUploadWriter::appendFileContents(const QUrl& source)
{
    QFile input(source.toLocalFile());
    if (!input.open(QIODevice::ReadOnly))
        return Unexpected { fileError(MultipartUploadError::Kind::open, input) };
    // One block in memory at a time, however long the recording.
    QByteArray block(copyBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = input.read(block.data(), copyBlockSize);
        if (read < 0)
            return Unexpected { fileError(MultipartUploadError::Kind::read, input) };
        if (read == 0)
            break;
        errno = 0;
        if (m_handle->write(block.constData(), read) != read)
            return Unexpected { fileError(MultipartUploadError::Kind::write, *m_handle, errno) };
    }
    return Done {};
}

Result<Done, MultipartUploadError> MultipartUploadWriter::finish()
{
    if (auto written = append(QByteArray("--") + m_boundary.toUtf8() + "--" + crlf); !written)
        return written;
    errno = 0;
    if (!m_handle->flush()) {
        auto error = fileError(MultipartUploadError::Kind::close, *m_handle, errno);
        m_handle->close();
        return Unexpected { error };
    }
    m_handle->close();
    if (m_handle->error() != QFileDevice::NoError)
        return Unexpected { fileError(MultipartUploadError::Kind::close, *m_handle) };
    return Done {};
}

} // namespace venkal
