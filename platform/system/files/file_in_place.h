#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace venkal {

// A file of ours read and changed where it stands (a header mended, a torn tail cut), the
// in-place counterpart of OwnedFiles' whole-document writes: never opened through a symbolic
// link, and closed when it goes.
class FileInPlace {
public:
    // Opened for reading and writing; none when it cannot be (absent, a link, refused).
    static std::optional<FileInPlace> open(const QString& path);

    FileInPlace(FileInPlace&& other) noexcept;
    FileInPlace& operator=(FileInPlace&& other) noexcept;
    FileInPlace(const FileInPlace&) = delete;
    FileInPlace& operator=(const FileInPlace&) = delete;
    ~FileInPlace();

    // The file's size in bytes; -1 when it cannot be told.
    qint64 size() const;
    // Up to `length` bytes from `offset` into `into`: how many, 0 at the end, -1 on a failure.
    qint64 readAt(char* into, qint64 length, qint64 offset) const;
    // All of `bytes` at `offset`, or false.
    bool writeAt(const QByteArray& bytes, qint64 offset);
    // Cuts or extends the file to `length` bytes.
    bool resize(qint64 length);

private:
    explicit FileInPlace(int descriptor) : m_descriptor(descriptor) { }

    int m_descriptor = -1;
};

} // namespace venkal
