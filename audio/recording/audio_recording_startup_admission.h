#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The token of one recording start: it tells each later step of the start whether it is
// still the start that counts.
struct AudioRecordingStartupAdmission {
    QUuid id;
    std::optional<QString> accountNamespace;

    bool isCurrent(const std::optional<QUuid>& activeID, const std::optional<QString>& currentNamespace,
        bool isCancelled) const;
};

}  // namespace venkal
