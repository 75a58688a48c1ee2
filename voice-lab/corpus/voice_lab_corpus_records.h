#pragma once

#include "app/localization/interface_language.h"
#include "app/storage/json_decoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace venkal {

// The language a corpus script is read in; stored as its raw value ("zh", "en", "zh_en").
enum class VoiceLabScriptLanguage { chinese, english, mixed };

namespace VoiceLabScriptLanguages {
const QList<VoiceLabScriptLanguage>& allCases();
QString rawValue(VoiceLabScriptLanguage language);
std::optional<VoiceLabScriptLanguage> fromRawValue(const QString& raw);
QString title(VoiceLabScriptLanguage language, InterfaceLanguage interfaceLanguage);
} // namespace VoiceLabScriptLanguages

// One script of a pack: what the speaker reads and what a transcript must keep.
struct VoiceLabScript {
    QString id;
    VoiceLabScriptLanguage language = VoiceLabScriptLanguage::chinese;
    QString category;
    QString title;
    QString readAloudText;
    QString goldVerbatimTranscript;
    QStringList riskTags;
    QStringList protectedFacts;
    QStringList acceptableOutputs;

    bool operator==(const VoiceLabScript&) const = default;
};

struct VoiceLabScriptPack {
    QString schemaVersion;
    QString id;
    QString version;
    QString title;
    QList<VoiceLabScript> samples;

    bool operator==(const VoiceLabScriptPack&) const = default;
};

// One accepted recording with the script it was read from.
struct VoiceLabCorpusTake {
    QUuid id;
    QString sampleID;
    QString sourceText;
    QString goldVerbatimTranscript;
    VoiceLabScriptLanguage language = VoiceLabScriptLanguage::chinese;
    QString category;
    QStringList riskTags;
    QStringList protectedFacts;
    QStringList acceptableOutputs;
    QString relativeAudioPath;
    QDateTime capturedAt;
    std::optional<qint64> durationMs;
    std::optional<qint64> sampleRateHz;
    std::optional<qint64> channelCount;
    std::optional<double> normalizedPeak;
    std::optional<double> normalizedRMS;
    std::optional<QString> inputDeviceName;
    std::optional<QString> inputDeviceUID;
    std::optional<QString> inputDeviceTransport;

    bool operator==(const VoiceLabCorpusTake&) const = default;
};

// The manifest of one dataset; takes oldest first.
struct VoiceLabCorpusManifest {
    static constexpr const char* schema = "venkal.voice-lab-corpus.v1";
    static constexpr const char* retentionPolicy = "local_manual_retention_v1";
    // The stored id of the manual removal: kept as it is, whatever file manager does it here.
    static constexpr const char* deletionProcedure = "delete_dataset_folder_in_finder_v1";

    QString schemaVersion;
    QString datasetID;
    QString scriptPackID;
    QString scriptPackVersion;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString retentionPolicyID;
    QString deletionProcedureID;
    QList<VoiceLabCorpusTake> takes;

    bool operator==(const VoiceLabCorpusManifest&) const = default;

    // A fresh manifest for the pack, made now.
    static VoiceLabCorpusManifest fresh(const VoiceLabScriptPack& pack, const QDateTime& now);
    // The take of the sample captured last; the earlier listed one among equal times.
    std::optional<VoiceLabCorpusTake> latestTake(const QString& sampleID) const;
    QSet<QString> recordedSampleIDs() const;
};

// The corpus tool's errors; their descriptions are English in every interface language.
struct VoiceLabCorpusError {
    enum class Kind {
        invalidIdentifier,
        scriptPackMissing,
        pendingAudioMissing,
        // The file system's or the JSON reader's own failure, described as it stands.
        fileSystem,
        decoding,
    };
    Kind kind = Kind::fileSystem;
    QString detail; // the rejected identifier, or the failure's own description

    static VoiceLabCorpusError invalidIdentifier(const QString& value) { return { Kind::invalidIdentifier, value }; }
    static VoiceLabCorpusError fileSystem(const QString& description) { return { Kind::fileSystem, description }; }
    QString description() const;
    bool operator==(const VoiceLabCorpusError&) const = default;
};

template <class T> using VoiceLabCorpusResult = Result<T, VoiceLabCorpusError>;

// The JSON forms of the corpus documents: keys sorted, pretty-printed, dates as whole-second
// UTC "Z" texts, UUIDs upper case, "/" written as "\/", other text as raw UTF-8.
namespace VoiceLabCorpusCoding {
QByteArray encode(const VoiceLabCorpusManifest& manifest);
QByteArray encode(const VoiceLabScriptPack& pack);
JsonResult<VoiceLabCorpusManifest> decodeManifest(const QByteArray& bytes);
JsonResult<VoiceLabScriptPack> decodeScriptPack(const QByteArray& bytes);
// "2026-12-28T14:03:09Z"; fractions dropped.
QString dateText(const QDateTime& date);
std::optional<QDateTime> parseDate(const QString& text);
} // namespace VoiceLabCorpusCoding

} // namespace venkal
