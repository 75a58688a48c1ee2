#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace venkal::testing {

// Overwrites `count` bytes in the middle of the file at `path` in place, as a failing disk or
// another program may leave it; answers the file's bytes afterwards, empty when it could not be
// opened or holds fewer bytes than that.
inline QByteArray overwriteInMiddle(const QString& path, int count = 40)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.size() < count)
        return {};
    bytes.replace((bytes.size() - count) / 2, count, QByteArray(count, '#'));
    if (!file.seek(0) || file.write(bytes) != bytes.size())
        return {};
    return bytes;
}

} // namespace venkal::testing
