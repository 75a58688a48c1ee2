#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

// The frontmost other application when a recording started.
struct VoiceSourceApplicationIdentity {
    qint32 processIdentifier = 0;
    QDateTime launchDate;
    QString bundleIdentifier;
    QString appName;

    bool operator==(const VoiceSourceApplicationIdentity&) const = default;
};

// The context of the source application sent with a dictation request.
struct VoiceSourceContextSnapshot {
    std::optional<QString> appBundleIdentifier;
    std::optional<QString> appName;
    std::optional<QString> windowTitle;
    bool isSensitiveInput = false; // the source input was judged sensitive when captured

    bool operator==(const VoiceSourceContextSnapshot&) const = default;
};

} // namespace venkal
