#pragma once

#include "app/settings/expression_input_language.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/learning/personal_term_selection_context.h"
#include "audio/devices/audio_input_device_quality_history.h"
#include "audio/devices/audio_input_device_selection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

// The context the hub gathers for a recording and for the AI request made from it.
namespace RecordingRequestContext {

// A default microphone may be taken over by an external one only when that one scores at
// least this much better.
inline constexpr int kInputDeviceTakeoverThreshold = 20;
// The most personal-dictionary terms sent as protected terms with one request.
inline constexpr int kMaxProtectedTerms = 20;

// Chooses the microphone for a recording from the devices as they are now, the lid, and the
// per-device quality history the caller loaded. Listing the devices talks to the sound
// server, so the work runs on the recorder's lifecycle queue, in order with the recorder's
// own starts and stops; the GUI thread never waits on it. Answers exactly once, on the GUI
// thread.
QCoro::Task<AudioInputDeviceSelection> audioInputSelectionForRecording(
    QHash<QString, AudioInputDeviceQualityHistory> qualityHistory);

// What choosing the protected terms reads from the hub and the dictionary features.
struct ProtectedTermSources {
    // The hub's personal dictionary.
    QList<PersonalDictionaryEntry> entries;
    // Brings the entries' usage counts and last-use dates up to date from the dictionary
    // learning state.
    std::function<QList<PersonalDictionaryEntry>(const QList<PersonalDictionaryEntry>&)> applyingUsage;
    // The personal-term selector over the hub's correction evidence: at most `limit` terms,
    // best first.
    std::function<QStringList(
        const QList<PersonalDictionaryEntry>&, const PersonalTermSelectionContext& context, int limit)>
        select;
    // Reports the choice to analytics.
    std::function<void(const QStringList& terms, ExpressionInputLanguage, const QDateTime& now)> logSelected;
    std::function<QDateTime()> now;
};

// The personal-dictionary terms to send as protected terms with a polish or translation
// request. The limit is bounded to 0…20. Every choice is reported, an empty one too.
QStringList expressionPolishV2ProtectedTerms(const ProtectedTermSources& sources,
    ExpressionInputLanguage preferredInputLanguage, const std::optional<QString>& currentAppIdentifier, int limit);

} // namespace RecordingRequestContext

} // namespace venkal
