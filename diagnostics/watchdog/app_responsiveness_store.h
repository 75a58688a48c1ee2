#pragma once

#include "diagnostics/watchdog/app_responsiveness_record.h"

#include <QString>

#include <optional>

namespace venkal {

// The record file of one watchdog: present only while a stall is in progress, so that a
// process killed in a hang leaves the evidence for its next start. Written privately (a 0700
// folder, a 0600 file) and atomically, never through a symbolic link.
struct AppResponsivenessStore {
    static constexpr qint64 maximumFileBytes = 1024;

    // "<data home>/Venkal/Diagnostics/<file name>".
    static QString standardPath(const QString& fileName);

    QString path;

    // False when the folder or the file could not be written.
    bool save(const AppResponsivenessRecord& record) const;
    // Removes the file; a missing one is fine.
    void clear() const;
    // The unresponsive record an earlier run left, as previousSessionUnresponsive; the file is
    // gone afterwards in every case. Nothing for a file that is too large, does not decode, or
    // holds another schema, another status or a duration outside 0 ... 3600 s.
    std::optional<AppResponsivenessRecord> consumePrevious() const;
};

} // namespace venkal
