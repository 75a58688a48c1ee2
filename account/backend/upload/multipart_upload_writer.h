#pragma once

#include "account/backend/upload/multipart_upload_temp_file.h"
#include "platform/system/tasks/result.h"

#include <QFile>
#include <QString>
#include <QUrl>

#include <memory>

namespace venkal {

// A file error while a multipart body is written; names the file, never its contents.
struct MultipartUploadError {
    enum class Kind { open, write, read, close };
    Kind kind = Kind::write;
    QString fileName;
    QString description;
    // The system's error number (ENOSPC: the disk is full); 0 when none was given.
    int errorNumber = 0;
};

// Writes one multipart/form-data body into its temporary file, part by part: text fields,
// then file parts copied in 64 KiB blocks, then the closing boundary. Every text is written as
// UTF-8 exactly as given; nothing is escaped.
class MultipartUploadWriter {
public:
    static Result<std::unique_ptr<MultipartUploadWriter>, MultipartUploadError> open(
        const MultipartUploadTempFile& file);
    ~MultipartUploadWriter();

    MultipartUploadWriter(const MultipartUploadWriter&) = delete;
    MultipartUploadWriter& operator=(const MultipartUploadWriter&) = delete;

    Result<Done, MultipartUploadError> appendFormField(const QString& name, const QString& value);
    // The part's file name is the last path component of `fileURL`.
    Result<Done, MultipartUploadError> appendFilePart(
        const QString& name, const QUrl& fileURL, const QString& mimeType);
    // Writes the closing boundary and closes the file.
    Result<Done, MultipartUploadError> finish();

    static constexpr qint64 copyBlockSize = 64 * 1024;

private:
    MultipartUploadWriter(std::unique_ptr<QFile> handle, QString boundary);
    Result<Done, MultipartUploadError> append(const QByteArray& bytes);
    Result<Done, MultipartUploadError> appendFileContents(const QUrl& source);

    std::unique_ptr<QFile> m_handle;
    QString m_boundary;
};

} // namespace venkal
