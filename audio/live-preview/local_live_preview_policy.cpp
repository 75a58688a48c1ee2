#include "audio/live-preview/local_live_preview_policy.h"

namespace venkal::LocalLivePreviewPolicy {

QStringList localeCandidates(const QString& transcriptionLanguageCode,
    const std::optional<QString>& recentDetectedLanguage, const QStringList& preferredLanguages)
{
    QStringList ordered;
    for (const QString& own : { transcriptionLanguageCode.trimmed(), recentDetectedLanguage.value_or(QString()).trimmed() }) {
        if (!own.isEmpty())
            ordered.append(own);
    }
    ordered.append(preferredLanguages);
    QStringList candidates;
    for (const QString& identifier : std::as_const(ordered)) {
        if (!candidates.contains(identifier, Qt::CaseSensitive))
            candidates.append(identifier);
    }
    return candidates;
}

} // namespace venkal::LocalLivePreviewPolicy
