#include "voice-lab/corpus/voice_lab_corpus_store.h"

#include "audio/devices/audio_input_device_info.h"
#include "audio/diagnostics/voice_input_audio_diagnostics.h"
#include "tests/app/design/design_test_resources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace venkal {
namespace {

VoiceLabScript corpusScript(const QString& id)
{
    return VoiceLabScript { id, VoiceLabScriptLanguage::mixed, QStringLiteral("meeting"), QStringLiteral("会议"),
        QStringLiteral("下午三点在 GitHub/Tarvo 上过一下。"), QStringLiteral("下午三点在 GitHub/Tarvo 上过一下。"),
        { QStringLiteral("time") }, { QStringLiteral("GitHub") }, {} };
}

VoiceLabScriptPack corpusPack(const QString& version = QStringLiteral("v1"))
{
    return VoiceLabScriptPack { QStringLiteral("venkal.voice-lab-script-pack.v1"), QStringLiteral("zh-en-core"), version,
        QStringLiteral("Core"), { corpusScript(QStringLiteral("zh-meeting")), corpusScript(QStringLiteral("en-report")) } };
}

QByteArray corpusFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList corpusEntries(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(root).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

class VoiceLabCorpusStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_pending = m_dir.filePath(QStringLiteral("pending.wav"));
        QFile pending(m_pending);
        ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
        pending.write("RIFF-not-inspected");
    }

    QString root() const { return m_dir.filePath(QStringLiteral("corpus")); }
    QString dataset() const { return root() + QStringLiteral("/datasets/zh-en-core-v1"); }

    VoiceLabCorpusResult<VoiceLabCorpusManifest> acceptTake(const VoiceLabScript& script, const QDateTime& at,
        const VoiceLabScriptPack& pack = corpusPack()) const
    {
        VoiceInputAudioDiagnostics diagnostics;
        diagnostics.durationMs = 2500;
        diagnostics.sampleRateHz = 16000;
        diagnostics.channelCount = 1;
        diagnostics.normalizedPeak = 0.5;
        diagnostics.normalizedRMS = 0.125;
        AudioInputDeviceInfo device;
        device.id = 7;
        device.uid = QStringLiteral("alsa_input.usb-mic");
        device.name = QStringLiteral("USB Mic");
        device.transportType = AudioInputTransportType::usb;
        return VoiceLabCorpusStore(root()).accept(m_pending, script, pack, diagnostics, device, at);
    }

    QTemporaryDir m_dir;
    QString m_pending;
};

TEST(VoiceLabCorpusValidation, IdentifiersAndRelativePaths)
{
    const struct {
        QString value;
        bool accepted;
    } identifiers[] = {
        { QStringLiteral("zh-en_core-v1"), true },
        { QStringLiteral("会议样本"), true },
        { QString(), false },
        { QStringLiteral("v1.0"), false },
        { QStringLiteral("a b"), false },
        { QStringLiteral("a/b"), false },
        { QStringLiteral(".."), false },
    };
    for (const auto& c : identifiers) {
        const auto result = VoiceLabCorpusStore::validateIdentifier(c.value);
        EXPECT_EQ(result.hasValue(), c.accepted) << c.value.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(result.error().description(), QStringLiteral("Unsafe Voice Lab identifier: ") + c.value);
        }
    }
    const struct {
        QString path;
        bool accepted;
    } paths[] = {
        { QStringLiteral("audio/zh-meeting/take.wav"), true },
        { QStringLiteral("audio/./take.wav"), true },
        { QStringLiteral("/audio/zh-meeting/take.wav"), false },
        { QStringLiteral("audio/take.wav"), false },
        { QStringLiteral("audio/a/b/take.wav"), false },
        { QStringLiteral("Audio/zh-meeting/take.wav"), false },
        { QStringLiteral("audio/../take.wav"), false },
        { QStringLiteral("audio//take.wav"), false },
        { QStringLiteral("audio/zh-meeting/"), false },
    };
    for (const auto& c : paths)
        EXPECT_EQ(VoiceLabCorpusStore::validateRelativeAudioPath(c.path).hasValue(), c.accepted) << c.path.toStdString();
}

TEST_F(VoiceLabCorpusStoreTest, AFreshManifestCreatesNothingAndAnUnsafePackFailsEverywhere)
{
    VoiceLabCorpusStore store(root());
    const auto manifest = store.loadManifest(corpusPack());
    ASSERT_TRUE(manifest);
    EXPECT_TRUE(manifest->takes.isEmpty());
    EXPECT_EQ(manifest->schemaVersion, QStringLiteral("venkal.voice-lab-corpus.v1"));
    EXPECT_EQ(manifest->datasetID, QStringLiteral("zh-en-core-v1"));
    EXPECT_EQ(manifest->retentionPolicyID, QStringLiteral("local_manual_retention_v1"));
    EXPECT_EQ(manifest->deletionProcedureID, QStringLiteral("delete_dataset_folder_in_finder_v1"));
    EXPECT_FALSE(QFileInfo::exists(root()));

    const VoiceLabScriptPack dotted = corpusPack(QStringLiteral("1.0"));
    const VoiceLabCorpusError expected = VoiceLabCorpusError::invalidIdentifier(QStringLiteral("1.0"));
    EXPECT_EQ(store.datasetPath(dotted).error(), expected);
    EXPECT_EQ(store.loadManifest(dotted).error(), expected);
    EXPECT_EQ(acceptTake(corpusScript(QStringLiteral("zh-meeting")), QDateTime::currentDateTimeUtc(), dotted).error(), expected);
    EXPECT_EQ(acceptTake(corpusScript(QStringLiteral("bad id")), QDateTime::currentDateTimeUtc()).error(),
        VoiceLabCorpusError::invalidIdentifier(QStringLiteral("bad id")));
    QFile::remove(m_pending);
    EXPECT_EQ(acceptTake(corpusScript(QStringLiteral("bad id")), QDateTime::currentDateTimeUtc()).error().description(),
        QStringLiteral("The pending Voice Lab audio file is missing."));
    EXPECT_FALSE(QFileInfo::exists(root()));
}

TEST_F(VoiceLabCorpusStoreTest, AcceptsTakesInOrderAndKeepsThePackCopy)
{
    // A capture time in another zone: file names and stored dates are UTC all the same.
    const QDateTime first(QDate(2026, 12, 28), QTime(15, 3, 9, 750), QTimeZone(3600));
    const auto once = acceptTake(corpusScript(QStringLiteral("zh-meeting")), first);
    ASSERT_TRUE(once) << once.error().description().toStdString();
    ASSERT_EQ(once->takes.size(), 1);
    const VoiceLabCorpusTake take = once->takes.first();
    const QString lowerID = take.id.toString(QUuid::WithoutBraces).toLower();
    EXPECT_EQ(take.relativeAudioPath, QStringLiteral("audio/zh-meeting/20261228T140309Z-") + lowerID + QStringLiteral(".wav"));
    EXPECT_EQ(take.inputDeviceName, QStringLiteral("USB Mic"));
    EXPECT_EQ(take.inputDeviceTransport, QStringLiteral("usb"));
    EXPECT_EQ(once->updatedAt, first);
    EXPECT_TRUE(QFileInfo::exists(m_pending)) << "the pending recording is the caller's";
    EXPECT_EQ(corpusFileBytes(dataset() + QLatin1Char('/') + take.relativeAudioPath), QByteArray("RIFF-not-inspected"));
    EXPECT_EQ(corpusEntries(dataset()),
        QStringList({ QStringLiteral("audio"), QStringLiteral("audio/zh-meeting"), take.relativeAudioPath,
            QStringLiteral("manifest.json"), QStringLiteral("script-pack.json") }));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dataset() + QLatin1Char('/') + take.relativeAudioPath).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dataset()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // What was written reads back the same, but for the dates' fractions.
    const auto reloaded = VoiceLabCorpusStore(root()).loadManifest(corpusPack());
    ASSERT_TRUE(reloaded);
    VoiceLabCorpusManifest expected = *once;
    expected.createdAt = QDateTime::fromSecsSinceEpoch(expected.createdAt.toSecsSinceEpoch(), QTimeZone::utc());
    expected.updatedAt = QDateTime::fromSecsSinceEpoch(first.toSecsSinceEpoch(), QTimeZone::utc());
    expected.takes.first().capturedAt = expected.updatedAt;
    EXPECT_EQ(*reloaded, expected);

    // A second take (of the same second) appends; the pack's copy stays byte for byte.
    const QByteArray packCopy = corpusFileBytes(dataset() + QStringLiteral("/script-pack.json"));
    const auto twice = acceptTake(corpusScript(QStringLiteral("zh-meeting")), first);
    ASSERT_TRUE(twice);
    ASSERT_EQ(twice->takes.size(), 2);
    EXPECT_EQ(twice->takes.first().id, take.id);
    EXPECT_EQ(corpusFileBytes(dataset() + QStringLiteral("/script-pack.json")), packCopy);
    // Stored times have whole seconds: after a reload the two takes of one second tie, and the
    // first listed wins.
    EXPECT_EQ(twice->latestTake(QStringLiteral("zh-meeting"))->id, twice->takes.last().id);
    EXPECT_EQ(VoiceLabCorpusStore(root()).loadManifest(corpusPack())->latestTake(QStringLiteral("zh-meeting"))->id, take.id);
    EXPECT_EQ(twice->recordedSampleIDs(), QSet<QString> { QStringLiteral("zh-meeting") });
    EXPECT_FALSE(twice->latestTake(QStringLiteral("en-report")));
}

TEST_F(VoiceLabCorpusStoreTest, AFailedWriteLeavesTheManifestAndNoTakeFile)
{
    const QDateTime at = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(acceptTake(corpusScript(QStringLiteral("zh-meeting")), at));
    const QString manifestPath = dataset() + QStringLiteral("/manifest.json");
    const QByteArray manifestBefore = corpusFileBytes(manifestPath);

    // The pack's copy cannot be written (a folder holds its place): the manifest still names
    // only takes whose files exist.
    ASSERT_TRUE(QFile::remove(dataset() + QStringLiteral("/script-pack.json")));
    ASSERT_TRUE(QDir().mkpath(dataset() + QStringLiteral("/script-pack.json/in-the-way")));
    const QStringList before = corpusEntries(dataset() + QStringLiteral("/audio"));
    EXPECT_FALSE(acceptTake(corpusScript(QStringLiteral("zh-meeting")), at));
    EXPECT_EQ(corpusFileBytes(manifestPath), manifestBefore);
    EXPECT_EQ(corpusEntries(dataset() + QStringLiteral("/audio")), before);

    // A damaged manifest fails every load and accept, and is never replaced.
    const QByteArray damaged = manifestBefore.left(manifestBefore.size() / 2);
    QFile file(manifestPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
    file.close();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto loaded = VoiceLabCorpusStore(root()).loadManifest(corpusPack());
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().kind, VoiceLabCorpusError::Kind::decoding);
        EXPECT_FALSE(acceptTake(corpusScript(QStringLiteral("en-report")), at));
    }
    EXPECT_EQ(corpusFileBytes(manifestPath), damaged);
    EXPECT_TRUE(corpusEntries(dataset() + QStringLiteral("/audio/en-report")).isEmpty());
}

TEST(VoiceLabCorpusCoding, TheManifestsEncodingIsSortedPrettyAndEscapesSlashes)
{
    VoiceLabCorpusManifest manifest = VoiceLabCorpusManifest::fresh(corpusPack(),
        QDateTime(QDate(2026, 12, 28), QTime(14, 3, 9, 999), QTimeZone::utc()));
    VoiceLabCorpusTake take;
    take.id = QUuid(QStringLiteral("{0f8e4a1c-6d2b-4c3e-9a7f-1b2c3d4e5f60}"));
    take.sampleID = QStringLiteral("zh-meeting");
    take.sourceText = QStringLiteral("在 GitHub/Tarvo 上");
    take.goldVerbatimTranscript = QStringLiteral("在 GitHub/Tarvo 上");
    take.language = VoiceLabScriptLanguage::mixed;
    take.category = QStringLiteral("meeting");
    take.riskTags = { QStringLiteral("time") };
    take.relativeAudioPath = QStringLiteral("audio/zh-meeting/a.wav");
    take.capturedAt = QDateTime(QDate(2026, 12, 28), QTime(14, 4, 0, 500), QTimeZone::utc());
    take.durationMs = 2500;
    take.normalizedPeak = 0.5;
    manifest.takes.append(take);
    manifest.updatedAt = take.capturedAt;

    const QByteArray golden = R"json({
  "created_at" : "2026-12-28T14:03:09Z",
  "dataset_id" : "zh-en-core-v1",
  "deletion_procedure_id" : "delete_dataset_folder_in_finder_v1",
  "retention_policy_id" : "local_manual_retention_v1",
  "schema_version" : "venkal.voice-lab-corpus.v1",
  "script_pack_id" : "zh-en-core",
  "script_pack_version" : "v1",
  "takes" : [
    {
      "acceptable_outputs" : [

      ],
      "captured_at" : "2026-12-28T14:04:00Z",
      "category" : "meeting",
      "duration_ms" : 2500,
      "gold_verbatim_transcript" : "在 GitHub\/Tarvo 上",
      "id" : "0F8E4A1C-6D2B-4C3E-9A7F-1B2C3D4E5F60",
      "language" : "zh_en",
      "normalized_peak" : 0.5,
      "protected_facts" : [

      ],
      "relative_audio_path" : "audio\/zh-meeting\/a.wav",
      "risk_tags" : [
        "time"
      ],
      "sample_id" : "zh-meeting",
      "source_text" : "在 GitHub\/Tarvo 上"
    }
  ],
  "updated_at" : "2026-12-28T14:04:00Z"
})json";
    EXPECT_EQ(QString::fromUtf8(VoiceLabCorpusCoding::encode(manifest)).toStdString(), QString::fromUtf8(golden).toStdString());

    // Read back: lower-case UUIDs, fractions and offsets are accepted; nulls are no values; an
    // unknown language, a bad UUID or a date without a zone fails the document.
    QByteArray variant = golden;
    variant.replace("0F8E4A1C-6D2B-4C3E-9A7F-1B2C3D4E5F60", "0f8e4a1c-6d2b-4c3e-9a7f-1b2c3d4e5f60");
    variant.replace("\"normalized_peak\" : 0.5", "\"normalized_peak\" : null");
    variant.replace("\"captured_at\" : \"2026-12-28T14:04:00Z\"", "\"captured_at\" : \"2026-12-28T15:04:00.25+01:00\"");
    const auto decoded = VoiceLabCorpusCoding::decodeManifest(variant);
    ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
    EXPECT_EQ(decoded->takes.first().id, take.id);
    EXPECT_FALSE(decoded->takes.first().normalizedPeak);
    EXPECT_EQ(decoded->takes.first().capturedAt.toMSecsSinceEpoch(), take.capturedAt.addMSecs(-250).toMSecsSinceEpoch());
    for (const auto& [from, to] : { std::pair { "\"zh_en\"", "\"fr\"" },
             std::pair { "0F8E4A1C-6D2B-4C3E-9A7F-1B2C3D4E5F60", "not-a-uuid" },
             std::pair { "\"2026-12-28T14:04:00Z\"", "\"2026-12-28T14:04:00\"" },
             std::pair { "\"sample_id\" : \"zh-meeting\",", "" } }) {
        QByteArray broken = golden;
        broken.replace(from, to);
        EXPECT_FALSE(VoiceLabCorpusCoding::decodeManifest(broken)) << from;
    }
}

TEST(VoiceLabCorpusCoding, TheShippedPackDecodesWithSafeDistinctIdentifiers)
{
    const auto pack = VoiceLabCorpusCoding::decodeScriptPack(
        corpusFileBytes(testing::checkoutResourcesFolder() + QStringLiteral("/VoiceLab/zh-en-core-v1.json")));
    ASSERT_TRUE(pack) << pack.error().description().toStdString();
    EXPECT_EQ(pack->id + QLatin1Char('-') + pack->version, QStringLiteral("zh-en-core-v1"));
    QSet<QString> ids;
    QSet<VoiceLabScriptLanguage> languages;
    for (const VoiceLabScript& script : pack->samples) {
        EXPECT_TRUE(VoiceLabCorpusStore::validateIdentifier(script.id)) << script.id.toStdString();
        ids.insert(script.id);
        languages.insert(script.language);
    }
    EXPECT_EQ(ids.size(), pack->samples.size());
    EXPECT_EQ(languages.size(), 3) << "a script in every language";
    EXPECT_TRUE(VoiceLabCorpusStore(QStringLiteral("/nowhere")).datasetPath(*pack));
}

} // namespace
} // namespace venkal
