#pragma once

#include "voice-lab/corpus/voice_lab_corpus_records.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

struct AudioInputDeviceInfo;
struct VoiceInputAudioDiagnostics;

// The speech corpus on disk: one folder per script pack and version under "datasets", each
// holding "manifest.json", the pack's copy "script-pack.json" and the takes under
// "audio/<sample id>/". Every identifier that becomes a path component is checked first. No
// state of its own beyond its root; synchronous, on the calling thread, one call at a time.
// Folders are made 0700, files 0600.
class VoiceLabCorpusStore {
public:
    explicit VoiceLabCorpusStore(QString rootPath);

    // The user's data folder + "Venkal/InternalTest/VoiceCorpus", or the temporary folder's when
    // there is no data folder. Nothing is created.
    static QString defaultRootPath();

    const QString& rootPath() const { return m_rootPath; }

    VoiceLabCorpusResult<QString> datasetPath(const VoiceLabScriptPack& pack) const;
    VoiceLabCorpusResult<QString> audioPath(const VoiceLabCorpusTake& take, const VoiceLabScriptPack& pack) const;
    // The dataset's manifest, or a fresh one (not written) when it has none. A damaged manifest
    // fails every time, never replaced by a fresh one.
    VoiceLabCorpusResult<VoiceLabCorpusManifest> loadManifest(const VoiceLabScriptPack& pack) const;
    // Copies the pending recording into the dataset as a new take and returns the manifest with
    // it. The pending file stays where it is. A failure after the copy removes the copy; the
    // manifest on disk is only ever replaced whole.
    VoiceLabCorpusResult<VoiceLabCorpusManifest> accept(const QString& pendingAudioPath, const VoiceLabScript& sample,
        const VoiceLabScriptPack& pack, const VoiceInputAudioDiagnostics& diagnostics,
        const std::optional<AudioInputDeviceInfo>& inputDevice, const QDateTime& capturedAt) const;

    static VoiceLabCorpusResult<Done> validateIdentifier(const QString& value);
    static VoiceLabCorpusResult<Done> validateRelativeAudioPath(const QString& path);
    // "20261228T140309Z": UTC, whatever the machine's zone.
    static QString fileTimestamp(const QDateTime& date);

private:
    VoiceLabCorpusResult<Done> write(const VoiceLabCorpusManifest& manifest, const VoiceLabScriptPack& pack,
        const QString& datasetPath) const;

    QString m_rootPath;
};

} // namespace venkal
