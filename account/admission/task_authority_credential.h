#pragma once

#include <QDateTime>
#include <QString>

namespace venkal {

// A task authority: admits every request of one identity for a while, so that a recording
// needs no permit of its own. A secret, never logged.
struct TaskAuthorityCredential {
    QString token;
    QDateTime expiresAt;

    bool operator==(const TaskAuthorityCredential&) const = default;
};

} // namespace venkal
