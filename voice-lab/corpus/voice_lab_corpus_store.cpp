#include "voice-lab/corpus/voice_lab_corpus_store.h"

#include "app/localization/character_classes.h"
#include "audio/devices/audio_input_device_info.h"
#include "audio/diagnostics/voice_input_audio_diagnostics.h"
#include "platform/system/files/app_folders.h"
#include "platform/system/files/owned_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace venkal {

namespace {

bool isCorpusIdentifierCharacter(char32_t codePoint)
{
    return codePoint == U'-' || codePoint == U'_' || isLetterMarkOrNumber(codePoint);
}

QString corpusFileErrorText(const QString& what, const QString& path, const QString& reason)
{
    return QStringLiteral("%1 \"%2\": %3").arg(what, path, reason);
}

} // namespace

VoiceLabCorpusStore::VoiceLabCorpusStore(QString rootPath)
    : m_rootPath(std::move(rootPath))
{
}

QString VoiceLabCorpusStore::defaultRootPath()
{
    QString base = AppFolders::applicationSupport();
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/Venkal/InternalTest/VoiceCorpus");
}

VoiceLabCorpusResult<Done> VoiceLabCorpusStore::validateIdentifier(const QString& value)
{
    if (value.isEmpty())
        return Unexpected { VoiceLabCorpusError::invalidIdentifier(value) };
    for (char32_t codePoint : value.toUcs4()) {
        if (!isCorpusIdentifierCharacter(codePoint))
            return Unexpected { VoiceLabCorpusError::invalidIdentifier(value) };
    }
    return Done {};
}

VoiceLabCorpusResult<Done> VoiceLabCorpusStore::validateRelativeAudioPath(const QString& path)
{
    const QStringList pieces = path.split(QLatin1Char('/'));
    const bool safe = !path.startsWith(QLatin1Char('/')) && pieces.size() == 3 && pieces.first() == QLatin1String("audio")
        && !pieces.contains(QStringLiteral("..")) && !pieces.contains(QString());
    if (!safe)
        return Unexpected { VoiceLabCorpusError::invalidIdentifier(path) };
    return Done {};
}

QString VoiceLabCorpusStore::fileTimestamp(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

VoiceLabCorpusResult<QString> VoiceLabCorpusStore::datasetPath(const VoiceLabScriptPack& pack) const
{
    VENKAL_JSON_TRY(validID, validateIdentifier(pack.id));
    VENKAL_JSON_TRY(validVersion, validateIdentifier(pack.version));
    Q_UNUSED(validID);
    Q_UNUSED(validVersion);
    return m_rootPath + QStringLiteral("/datasets/") + pack.id + QLatin1Char('-') + pack.version;
}

VoiceLabCorpusResult<QString> VoiceLabCorpusStore::audioPath(const VoiceLabCorpusTake& take, const VoiceLabScriptPack& pack) const
{
    VENKAL_JSON_TRY(validPath, validateRelativeAudioPath(take.relativeAudioPath));
    Q_UNUSED(validPath);
    VENKAL_JSON_TRY(dataset, datasetPath(pack));
    return dataset + QLatin1Char('/') + take.relativeAudioPath;
}

VoiceLabCorpusResult<VoiceLabCorpusManifest> VoiceLabCorpusStore::loadManifest(const VoiceLabScriptPack& pack) const
{
    VENKAL_JSON_TRY(dataset, datasetPath(pack));
    const QString path = dataset + QStringLiteral("/manifest.json");
    const OwnedFiles::Document document = OwnedFiles::read(path);
    switch (document.state) {
    case OwnedFiles::DocumentState::absent:
        return VoiceLabCorpusManifest::fresh(pack, QDateTime::currentDateTimeUtc());
    case OwnedFiles::DocumentState::notRegular:
    case OwnedFiles::DocumentState::unreadable:
        return Unexpected { VoiceLabCorpusError::fileSystem(
            corpusFileErrorText(QStringLiteral("The manifest could not be read"), path, document.reason())) };
    case OwnedFiles::DocumentState::regular:
        break;
    }
    JsonResult<VoiceLabCorpusManifest> decoded = VoiceLabCorpusCoding::decodeManifest(document.bytes);
    if (!decoded) {
        return Unexpected { VoiceLabCorpusError { VoiceLabCorpusError::Kind::decoding,
            corpusFileErrorText(QStringLiteral("The manifest could not be decoded"), path, decoded.error().description()) } };
    }
    return std::move(decoded).value();
}

VoiceLabCorpusResult<VoiceLabCorpusManifest> VoiceLabCorpusStore::accept(const QString& pendingAudioPath,
    const VoiceLabScript& sample, const VoiceLabScriptPack& pack, const VoiceInputAudioDiagnostics& diagnostics,
    const std::optional<AudioInputDeviceInfo>& inputDevice, const QDateTime& capturedAt) const
{
    if (!QFileInfo::exists(pendingAudioPath))
        return Unexpected { VoiceLabCorpusError { VoiceLabCorpusError::Kind::pendingAudioMissing, {} } };
    VENKAL_JSON_TRY(validSample, validateIdentifier(sample.id));
    Q_UNUSED(validSample);
    VENKAL_JSON_TRY(dataset, datasetPath(pack));

    const QString sampleFolder = dataset + QStringLiteral("/audio/") + sample.id;
    if (auto made = OwnedFiles::makePrivateFolder(sampleFolder); !made)
        return Unexpected { VoiceLabCorpusError::fileSystem(
            corpusFileErrorText(QStringLiteral("The audio folder could not be made"), sampleFolder, made.error())) };

    const QUuid takeID = QUuid::createUuid();
    const QString fileName = fileTimestamp(capturedAt) + QLatin1Char('-') + takeID.toString(QUuid::WithoutBraces).toLower()
        + QStringLiteral(".wav");
    const QString takePath = sampleFolder + QLatin1Char('/') + fileName;
    {
        // Byte for byte: the store neither reads nor converts the audio.
        QFile pending(pendingAudioPath);
        if (!pending.open(QIODevice::ReadOnly))
            return Unexpected { VoiceLabCorpusError::fileSystem(
                corpusFileErrorText(QStringLiteral("The pending audio could not be read"), pendingAudioPath, pending.errorString())) };
        const QByteArray bytes = pending.readAll();
        if (!OwnedFiles::writeNew(takePath, bytes))
            return Unexpected { VoiceLabCorpusError::fileSystem(
                corpusFileErrorText(QStringLiteral("The take could not be written"), takePath, QStringLiteral("write failed"))) };
    }
    const auto removeCopy = [&takePath] { QFile::remove(takePath); };

    VoiceLabCorpusResult<VoiceLabCorpusManifest> loaded = loadManifest(pack);
    if (!loaded) {
        removeCopy();
        return loaded;
    }
    VoiceLabCorpusManifest manifest = std::move(loaded).value();

    VoiceLabCorpusTake take;
    take.id = takeID;
    take.sampleID = sample.id;
    take.sourceText = sample.readAloudText;
    take.goldVerbatimTranscript = sample.goldVerbatimTranscript;
    take.language = sample.language;
    take.category = sample.category;
    take.riskTags = sample.riskTags;
    take.protectedFacts = sample.protectedFacts;
    take.acceptableOutputs = sample.acceptableOutputs;
    take.relativeAudioPath = QStringLiteral("audio/") + sample.id + QLatin1Char('/') + fileName;
    take.capturedAt = capturedAt;
    take.durationMs = diagnostics.durationMs;
    if (diagnostics.sampleRateHz)
        take.sampleRateHz = *diagnostics.sampleRateHz;
    if (diagnostics.channelCount)
        take.channelCount = *diagnostics.channelCount;
    take.normalizedPeak = diagnostics.normalizedPeak;
    take.normalizedRMS = diagnostics.normalizedRMS;
    if (inputDevice) {
        take.inputDeviceName = inputDevice->displayName();
        take.inputDeviceUID = inputDevice->uid;
        take.inputDeviceTransport = AudioInputTransport::rawValue(inputDevice->transportType);
    }
    manifest.takes.append(take);
    manifest.updatedAt = capturedAt;

    if (auto written = write(manifest, pack, dataset); !written) {
        removeCopy();
        return Unexpected { written.error() };
    }
    return manifest;
}

VoiceLabCorpusResult<Done> VoiceLabCorpusStore::write(
    const VoiceLabCorpusManifest& manifest, const VoiceLabScriptPack& pack, const QString& datasetPath) const
{
    if (auto made = OwnedFiles::makePrivateFolder(datasetPath); !made)
        return Unexpected { VoiceLabCorpusError::fileSystem(
            corpusFileErrorText(QStringLiteral("The dataset folder could not be made"), datasetPath, made.error())) };
    // The pack's copy first: a manifest is only ever written once the dataset it describes is
    // whole, so a failure here leaves the previous manifest, which names no take that is gone.
    const QString packPath = datasetPath + QStringLiteral("/script-pack.json");
    // Written with the dataset's first take and never again; anything but a regular file in its
    // place is no copy (and a write over a folder fails, keeping the manifest as it was).
    if (!OwnedFiles::identify(packPath)) {
        if (auto replaced = OwnedFiles::replaceAtomically(packPath, VoiceLabCorpusCoding::encode(pack)); !replaced)
            return Unexpected { VoiceLabCorpusError::fileSystem(
                corpusFileErrorText(QStringLiteral("The script pack could not be written"), packPath, replaced.error())) };
    }
    const QString manifestPath = datasetPath + QStringLiteral("/manifest.json");
    if (auto replaced = OwnedFiles::replaceAtomically(manifestPath, VoiceLabCorpusCoding::encode(manifest)); !replaced)
        return Unexpected { VoiceLabCorpusError::fileSystem(
            corpusFileErrorText(QStringLiteral("The manifest could not be written"), manifestPath, replaced.error())) };
    return Done {};
}

} // namespace venkal
