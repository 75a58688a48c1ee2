#include "tests/support/files/file_permissions.h"

#include "platform/system/files/owned_files.h"

#include <QFile>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace venkal::test {
namespace {

constexpr unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool capabilities(__user_cap_data_struct (&data)[2], bool set)
{
    __user_cap_header_struct header {};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0; // this thread
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

} // namespace

FilePermissionsApply::FilePermissionsApply()
{
    __user_cap_data_struct data[2] {};
    if (!capabilities(data, false))
        return;
    m_saved[0] = data[0].effective;
    m_saved[1] = data[1].effective;
    if ((data[0].effective & overrides) == 0)
        return;
    data[0].effective &= ~overrides;
    m_changed = capabilities(data, true);
}

FilePermissionsApply::~FilePermissionsApply()
{
    if (!m_changed)
        return;
    __user_cap_data_struct data[2] {};
    if (!capabilities(data, false))
        return;
    data[0].effective = m_saved[0];
    data[1].effective = m_saved[1];
    capabilities(data, true);
}

unsigned fileMode(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 07777;
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool writeFileWithMode(const QString& path, const QByteArray& bytes, unsigned mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool keepsFileMarks(const QString& folder)
{
    const QString probe = folder + QStringLiteral("/.mark-probe");
    if (!OwnedFiles::replaceAtomically(probe, "{}", QStringLiteral("probe")))
        return false;
    const bool kept = OwnedFiles::read(probe).mark == QStringLiteral("probe");
    QFile::remove(probe);
    return kept;
}

} // namespace venkal::test
