#pragma once

#include <QDateTime>
#include <QString>

namespace venkal {

// The context a preview was made in, frozen with it: the reference instant, the time zone, the
// input language and the locale. A request correction carries it unchanged.
struct VoiceCommandPreviewSourceContext {
    QDateTime referenceNow;
    QString timeZoneIdentifier;
    QString inputLanguage;
    QString localeIdentifier;

    bool operator==(const VoiceCommandPreviewSourceContext&) const = default;
};

} // namespace venkal
