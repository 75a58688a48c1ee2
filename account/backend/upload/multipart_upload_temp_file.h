#pragma once

#include <QDir>
#include <QString>
#include <QUrl>

#include <optional>

namespace venkal {

// The temporary file that holds one multipart/form-data request body, so a recording is
// uploaded from disk and never assembled in memory.
//
// Named "venkal-<installation tag>-<kind>-<UUID>.multipart" in the temporary directory, so the
// start-up sweep of orphaned recordings also removes bodies a crash left behind.
struct MultipartUploadTempFile {
    QUrl fileURL;
    QString boundary; // "----VenkalBoundary" and 32 upper-case hexadecimal digits

    // Creates the empty file (owner-only, never over an existing one). A failure is not
    // reported here: opening the writer on the file fails instead.
    static MultipartUploadTempFile create(const QString& kind);
    static MultipartUploadTempFile create(const QString& kind, const QString& directory);

    // The request's Content-Type for this body.
    QByteArray contentType() const;
    QString path() const { return fileURL.toLocalFile(); }

    // Removes the file; an already missing file is fine, any other failure is logged.
    void cleanup() const;

    // The bundle identifier (or "venkal") lower-cased, every character that is neither a
    // letter nor a number replaced by "-".
    static QString installationTag(const std::optional<QString>& bundleIdentifier);
};

} // namespace venkal
