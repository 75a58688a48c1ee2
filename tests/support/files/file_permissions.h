#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace venkal::test {

// While alive, the calling thread, and every thread it starts meanwhile, is refused what
// file permissions refuse even when the tests run as root: the thread's effective
// capabilities to override them are dropped (capabilities belong to each thread, and a new
// thread copies its creator's), and given back at the end. Without root it changes nothing.
class FilePermissionsApply {
public:
    FilePermissionsApply();
    ~FilePermissionsApply();
    FilePermissionsApply(const FilePermissionsApply&) = delete;
    FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

private:
    unsigned m_saved[2] = { 0, 0 };
    bool m_changed = false;
};

// The permission bits of what stands at the path (a link's own), or 07777 when nothing does.
unsigned fileMode(const QString& path);

// The bytes of the file at the path, or nothing when it cannot be opened for reading.
std::optional<QByteArray> readFile(const QString& path);

// A file holding exactly these bytes with exactly these permission bits; false when it
// could not be written.
bool writeFileWithMode(const QString& path, const QByteArray& bytes, unsigned mode = 0644);

// Whether documents written in the folder keep the mark they are written naming (an extended
// attribute, which some file systems do not keep): a test of what a start does with a
// document's mark is skipped where none can be kept.
bool keepsFileMarks(const QString& folder);

} // namespace venkal::test
