#pragma once

#include "app/assistants/text/expression_text_metrics.h"
#include "app/settings/expression_input_language.h"
#include "app/settings/text_rewrite_config.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The route a single run goes through: one audio request that answers with both the
// transcript and the polished text.
enum class BenchmarkTranscriptionSource { firebaseExpressionPolish };

namespace BenchmarkTranscriptionSources {
QString rawValue(BenchmarkTranscriptionSource source);
const QList<BenchmarkTranscriptionSource>& allCases();
} // namespace BenchmarkTranscriptionSources

// What one scoring unit is: a character (Chinese, Japanese, Korean) or a word.
enum class BenchmarkTokenMode { characters, words };

// The speech-to-text model a run is attributed to.
struct BenchmarkSpeechModelProfile {
    QString name;
    QString version;

    QString id() const { return name + QLatin1Char('|') + version; }
    bool operator==(const BenchmarkSpeechModelProfile&) const = default;
};

// The rewrite model a run is attributed to. The identity leaves the key and the API version
// out, so two profiles that differ only in them are listed as one.
struct BenchmarkRewriteModelProfile {
    QString name;
    QString version;
    TextModelProvider provider = TextModelProvider::azureOpenAI;
    TextRewriteConfig::APIProtocol apiProtocol = TextRewriteConfig::APIProtocol::chatCompletions;
    std::optional<QString> baseURL;
    std::optional<QString> apiKey;
    std::optional<QString> apiVersion;
    std::optional<TextRewriteConfig::ParameterProfile> parameterProfile;

    QString id() const;
    bool operator==(const BenchmarkRewriteModelProfile&) const = default;
};

// One read-aloud sample. An empty reference text leaves its runs unscored.
struct BenchmarkLiveSample {
    QString id;
    QString title;
    QString subtitle;
    QString readAloudText;
    QString referenceText;
    ExpressionInputLanguage preferredInputLanguage = ExpressionInputLanguage::automatic;
    BenchmarkTokenMode tokenMode = BenchmarkTokenMode::characters;
    QString focusNote;

    bool operator==(const BenchmarkLiveSample&) const = default;
};

// The score of one transcript. The error rate is not rounded and exceeds 1 when the transcript
// holds more insertions than the reference has tokens.
struct BenchmarkTranscriptionMetrics {
    BenchmarkTokenMode tokenMode = BenchmarkTokenMode::characters;
    qint64 referenceUnitCount = 0;
    qint64 hypothesisUnitCount = 0;
    qint64 editDistance = 0;
    double errorRate = 0;

    bool operator==(const BenchmarkTranscriptionMetrics&) const = default;
};

// The record of one run, kept only in the workspace page's state. A run succeeded exactly when
// it has no error message.
struct BenchmarkLiveRun {
    QUuid id = QUuid::createUuid();
    QDateTime createdAt = QDateTime::currentDateTimeUtc();
    BenchmarkLiveSample sample;
    BenchmarkTranscriptionSource transcriptionSource = BenchmarkTranscriptionSource::firebaseExpressionPolish;
    BenchmarkSpeechModelProfile speechModel;
    BenchmarkRewriteModelProfile rewriteModel;
    std::optional<double> totalDurationSeconds;
    std::optional<double> transcriptionDurationSeconds;
    std::optional<QString> transcript;
    std::optional<BenchmarkTranscriptionMetrics> transcriptionMetrics;
    std::optional<double> rewriteDurationSeconds;
    std::optional<QString> rewriteOutput;
    std::optional<ExpressionTextMetrics::Breakdown> rewriteBreakdown;
    std::optional<qint64> rewriteDeltaUnits;
    std::optional<QString> cloudSTTProvider;
    std::optional<QString> cloudSTTModel;
    std::optional<bool> cloudSTTFallbackUsed;
    std::optional<QString> cloudSTTFallbackReason;
    std::optional<QString> errorMessage;
    std::optional<QString> serverErrorDetail;

    bool succeeded() const { return !errorMessage.has_value(); }
};

} // namespace venkal
