#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// Which locales the live preview tries, in order.
namespace LocalLivePreviewPolicy {

// The transcription language code and the remembered language (both trimmed, dropped when
// empty), then the system's preferred languages as given; each identifier once, the first
// occurrence kept, compared exactly ("en" and "en-US" are two candidates).
QStringList localeCandidates(const QString& transcriptionLanguageCode,
    const std::optional<QString>& recentDetectedLanguage, const QStringList& preferredLanguages);

} // namespace LocalLivePreviewPolicy

} // namespace venkal
