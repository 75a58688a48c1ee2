#include "voice-commands/models/acceptance/voice_command_acceptance_catalog_exporter.h"

#include "platform/system/process/info_dictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace venkal {
namespace {

namespace Exporter = VoiceCommandAcceptanceCatalogExporter;

const QString kRevision = QString(40, QLatin1Char('a'));
const QString kDigest = QString(64, QLatin1Char('0'));
const QString kMarker = kRevision + "+dirty." + kDigest;

InfoDictionary provenance(const QVariant& revision, const QVariant& digest)
{
    return InfoDictionary({ { "VenkalDevelopmentSourceRevision", revision }, { "VenkalDevelopmentSourceDirtyDigest", digest } });
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

TEST(VoiceCommandAcceptanceCatalogExport, TheFirstExportOptionDecidesAndOnlyAnAbsoluteFilePathIsTaken)
{
    struct Case {
        QStringList arguments;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { { "/usr/bin/Venkal", "--export-voice-command-catalog=/data/out/catalog.json" }, "/data/out/catalog.json" },
        { { "/usr/bin/Venkal", "--export-voice-command-catalog", "/data/out/catalog.json" }, "/data/out/catalog.json" },
        { { "/usr/bin/Venkal", "--export-voice-command-catalog" }, std::nullopt },
        { { "/usr/bin/Venkal" }, std::nullopt },
        { { "/usr/bin/Venkal", "--export-voice-command-catalog=relative.json", "--export-voice-command-catalog=/data/a.json" },
            std::nullopt },
        { { "/usr/bin/Venkal", "--export-voice-command-catalog=  /data/a.json\n" }, "/data/a.json" },
        { { "/usr/bin/Venkal", "--export-voice-command-catalog=/data/x/" }, std::nullopt },
        { { "/usr/bin/Venkal", "--export-voice-command-catalog", "/" }, std::nullopt },
        { { "/usr/bin/Venkal", "--export-voice-command-catalog=/data/x/../a.json" }, "/data/a.json" },
        { { "/usr/bin/Venkal", "--export-voice-command-catalog=" }, std::nullopt },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.arguments.join(' ').toStdString());
        EXPECT_EQ(Exporter::requestedOutputPath(testCase.arguments), testCase.expected);
    }
}

TEST(VoiceCommandAcceptanceCatalogExport, TheMarkerNeedsBothProvenanceValuesInLowerCaseHexadecimal)
{
    EXPECT_EQ(Exporter::developmentSourceMarker(provenance(kRevision, kDigest)), kMarker);
    EXPECT_EQ(Exporter::developmentSourceMarker(provenance(QString(39, 'a') + "A", kDigest)), std::nullopt);
    EXPECT_EQ(Exporter::developmentSourceMarker(provenance(kRevision, QString(63, '0'))), std::nullopt);
    EXPECT_EQ(Exporter::developmentSourceMarker(provenance(kRevision, QVariant())), std::nullopt);
    EXPECT_EQ(Exporter::developmentSourceMarker(provenance(QVariant(QByteArray(kRevision.toLatin1())), kDigest)), std::nullopt);
}

struct ExportRun {
    QTemporaryDir folder;
    QString path;
    QStringList lines;

    ExportRun() { path = folder.path() + "/made/catalog.json"; }

    void run(const InfoDictionary& info, bool scope, bool agent, std::optional<QList<QJsonObject>> catalog)
    {
        Exporter::RunInputs inputs;
        inputs.arguments = { "/usr/bin/Venkal", "--export-voice-command-catalog", path };
        inputs.info = &info;
        inputs.hasAccountScope = scope;
        inputs.hasVoiceCommandAgent = agent;
        if (catalog)
            inputs.buildCatalog = [catalog](std::function<void(QList<QJsonObject>)> done) { done(*catalog); };
        inputs.reportLine = [this](const QString& line) { lines.append(line); };
        Exporter::run(std::move(inputs));
    }

    QByteArray bytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QJsonObject written() const { return QJsonDocument::fromJson(bytes()).object(); }
};

TEST(VoiceCommandAcceptanceCatalogExport, EachFailingStepWritesItsCodeWithTheMarkerAsFarAsKnown)
{
    const InfoDictionary valid = provenance(kRevision, kDigest);
    const QList<QJsonObject> oneTool { QJsonObject { { "name", "obsidian.create_note" } } };
    struct Case {
        const char* what;
        InfoDictionary info;
        bool scope;
        bool agent;
        std::optional<QList<QJsonObject>> catalog;
        QString code;
    };
    const Case cases[] = {
        { "no provenance", provenance(kRevision.toUpper(), kDigest), true, true, oneTool, "invalid_build_provenance" },
        { "nobody signed in", valid, false, true, oneTool, "missing_auth_scope" },
        { "no voice-command assistant", valid, true, false, oneTool, "missing_voice_agent" },
        { "an empty catalog", valid, true, true, QList<QJsonObject> {}, "empty_qualified_catalog" },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ExportRun run;
        run.run(testCase.info, testCase.scope, testCase.agent, testCase.catalog);
        QJsonObject expected { { "completion_status", "failed" }, { "environment", "test" }, { "error_code", testCase.code },
            { "schema_version", "venkal.voice-command-acceptance-catalog.v1" }, { "source", "installed_client_export" } };
        if (testCase.code != "invalid_build_provenance")
            expected.insert("source_revision", kMarker);
        EXPECT_EQ(run.written(), expected);
        EXPECT_TRUE(run.lines.isEmpty());
    }
}

TEST(VoiceCommandAcceptanceCatalogExport, TheCatalogIsWrittenSortedAndPrivateFromItsCreation)
{
    ExportRun run;
    const QList<QJsonObject> catalog { QJsonObject { { "name", "z_last" }, { "path", "/vault/inbox" } },
        QJsonObject { { "name", "a_first" } } };
    run.run(provenance(kRevision, kDigest), true, true, catalog);

    const QByteArray bytes = run.bytes();
    const QStringList keys { "\"completion_status\"", "\"environment\"", "\"schema_version\"", "\"source\"",
        "\"source_revision\"", "\"tool_catalog\"" };
    qsizetype previous = -1;
    for (const QString& key : keys) {
        const qsizetype at = bytes.indexOf(key.toUtf8());
        EXPECT_GT(at, previous) << key.toStdString();
        previous = at;
    }
    EXPECT_TRUE(bytes.contains("\"/vault/inbox\"")) << "slashes stay unescaped";
    EXPECT_TRUE(bytes.contains("\n    \"")) << "indented, one member per line";
    const QJsonObject written = run.written();
    EXPECT_EQ(written.value("completion_status"), "succeeded");
    EXPECT_EQ(written.value("source_revision"), kMarker);
    EXPECT_EQ(written.value("tool_catalog").toArray(), (QJsonArray { catalog[0], catalog[1] }));
    EXPECT_EQ(modeOf(run.path), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(run.path).path()), 0700u);

    // A second export into the existing folder replaces the file and leaves the folder's mode.
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(run.path).path()).constData(), 0755), 0);
    run.run(provenance(kRevision, kDigest), false, true, catalog);
    EXPECT_EQ(run.written().value("error_code"), "missing_auth_scope");
    EXPECT_EQ(modeOf(QFileInfo(run.path).path()), 0755u);
}

TEST(VoiceCommandAcceptanceCatalogExport, AFailureThatCannotBeWrittenIsOneLineOnStandardError)
{
    ExportRun run;
    QFile blocker(run.folder.path() + "/made");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder would go
    blocker.close();
    run.run(provenance(kRevision, kDigest), true, false, QList<QJsonObject> {});
    EXPECT_EQ(run.lines,
        QStringList { "voice_command_catalog_export completion_status=failed error_code=missing_voice_agent\n" });

    // Refused paths disable the export without a word.
    Exporter::RunInputs relative;
    relative.arguments = { "/usr/bin/Venkal", "--export-voice-command-catalog=relative.json" };
    QStringList lines;
    relative.reportLine = [&](const QString& line) { lines.append(line); };
    Exporter::run(std::move(relative));
    EXPECT_TRUE(lines.isEmpty());
}

} // namespace
} // namespace venkal
