#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/localization/interface_language.h"
#include "audio/analysis/audio_processing_duration.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace venkal {

// The fixed locale of the History list for an interface language ("en-US", "es-ES", "de-DE",
// "fr-FR", "pt-PT", "zh-CN", "ja-JP", "ko-KR"): numbers, durations and dates of the list
// follow it, never the system locale.
QLocale homeHistoryLocale(InterfaceLanguage language);

// An integer in the fixed locale, grouped as that locale groups.
QString homeHistoryFormattedNumber(qint64 value, InterfaceLanguage language);
// Seconds with two fraction digits in the fixed locale and " s": 1.5 reads "1.50 s" in English
// and "1,50 s" in German. A negative value, or one that is not a number, reads as 0.
QString homeHistoryDurationLabel(double seconds, InterfaceLanguage language);

// What the metrics line of one history row reads from its entry: the delivered size and, for
// the internal test UI, how the entry was produced. Read once from the stored entry.
struct HomeHistoryEntryMetrics {
    // Where a polished text came from.
    struct Attribution {
        std::optional<QString> deliveredTier;
        std::optional<QString> l1Outcome;
        std::optional<QString> cloudSTTProvider;
        std::optional<QString> cloudSTTModel;
        std::optional<QString> l1Model;
        std::optional<QString> fallbackReason;

        bool operator==(const Attribution&) const = default;
    };
    // The client marks of the run, offsets on one time line and durations, in seconds.
    struct ClientTiming {
        std::optional<double> audioPrepareDoneOffsetSeconds;
        std::optional<double> uploadStartedOffsetSeconds;
        std::optional<double> responseReceivedOffsetSeconds;
        std::optional<double> responseDecodedOffsetSeconds;
        std::optional<double> deliveryGateDoneOffsetSeconds;
        std::optional<double> insertionTerminalOffsetSeconds;
        std::optional<double> tokenWaitDurationSeconds;
        std::optional<double> runtimePreparationWaitDurationSeconds;
        std::optional<double> anonymousPreparationDurationSeconds;
        std::optional<double> authorityPreparationDurationSeconds;
        std::optional<QString> authorityPreparationOutcome;
        std::optional<QString> anonymousPreparationOutcome;

        bool operator==(const ClientTiming&) const = default;
    };
    struct ServerTiming {
        std::optional<qint64> serverTotalMilliseconds;
        std::optional<qint64> sttMilliseconds;
        std::optional<qint64> generationMilliseconds;
        std::optional<QString> admissionMode;

        bool operator==(const ServerTiming&) const = default;
    };
    struct Timing {
        std::optional<QString> cloudSTTProvider;
        double totalDurationSeconds = 0;
        // The measured speech and generation steps the snapshot kept of its own.
        std::optional<double> transcriptionSeconds;
        std::optional<double> rewriteSeconds;
        std::optional<ClientTiming> client;
        std::optional<ServerTiming> server;

        // The speech-to-text step: the server's milliseconds when it reported them, else the
        // snapshot's own transcription step.
        std::optional<double> serverSTTSeconds() const;
        // The generation step, likewise with the rewrite step.
        std::optional<double> serverGenerationSeconds() const;

        bool operator==(const Timing&) const = default;
    };

    qint64 characterCount = 0;
    std::optional<Attribution> attribution;
    std::optional<Timing> timing;
    std::optional<AudioProcessingDuration> audioProcessingDuration;

    static HomeHistoryEntryMetrics read(const ExpressionHistoryEntry& entry);

    // The row's metrics line: the count alone, or with `showsInternalTestUI` every diagnostic
    // item of the entry joined with " · ".
    QString text(InterfaceLanguage language, bool showsInternalTestUI) const;

    bool operator==(const HomeHistoryEntryMetrics&) const = default;
};

// The metrics line of one entry (read and formatted).
QString homeHistoryInputMetrics(const ExpressionHistoryEntry& entry, InterfaceLanguage language, bool showsInternalTestUI);

} // namespace venkal
