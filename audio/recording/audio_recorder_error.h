#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The recorder's own errors. Their texts reach the user through the application's error
// message lookup, so each case knows its message in every interface language.
enum class AudioRecorderError {
    alreadyRecording,
    failedToStart,
    noInputDevice,
};

// Looks up the translation of an English interface text into a language; none when the
// catalog has neither an exact entry nor a template that renders it.
using AudioTextCatalogLookup = std::function<std::optional<QString>(const QString& english, const QString& language)>;

// Interface language codes: "en", "zh-Hans", "es", "de", "fr", "pt", "ja", "ko".
QString audioRecorderErrorMessage(AudioRecorderError error, const QString& language,
    const AudioTextCatalogLookup& catalog = {});

// The localized description: the English message.
QString audioRecorderErrorDescription(AudioRecorderError error);

}  // namespace venkal
