#include "voice-commands/models/acceptance/voice_command_acceptance_catalog_exporter.h"

#include "platform/system/process/info_dictionary.h"
#include "platform/system/files/owned_files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cstdio>
#include <memory>

namespace venkal::VoiceCommandAcceptanceCatalogExporter {
namespace {

const QString kOption = QStringLiteral("--export-voice-command-catalog");
const QString kInvalidFileName = QStringLiteral("The file name is invalid for writing.");

const QRegularExpression& markerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{40}\\+dirty\\.[0-9a-f]{64}$"));
    return pattern;
}

std::optional<QString> validatedFilePath(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('/')) || trimmed.endsWith(QLatin1Char('/')))
        return std::nullopt;
    return QDir::cleanPath(trimmed);
}

QJsonObject envelopeBase(const char* completionStatus)
{
    return QJsonObject {
        { QStringLiteral("schema_version"), QStringLiteral("venkal.voice-command-acceptance-catalog.v1") },
        { QStringLiteral("source"), QStringLiteral("installed_client_export") },
        { QStringLiteral("environment"), QStringLiteral("test") },
        { QStringLiteral("completion_status"), QString::fromLatin1(completionStatus) },
    };
}

// Pretty printed with the keys sorted at every level (Qt's objects are) and "/" unescaped; the
// file is 0600 from its creation (written beside and renamed over the target), since the catalog
// names mail addresses and vault paths. A folder made for it is 0700; an existing one is left as
// it is.
Result<Done, QString> writeJSON(const QJsonObject& envelope, const QString& path)
{
    const QByteArray bytes = QJsonDocument(envelope).toJson(QJsonDocument::Indented);
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo(folder).isDir()) {
        Result<Done, QString> made = OwnedFiles::makePrivateFolder(folder);
        if (!made)
            return made;
    }
    return OwnedFiles::replaceAtomically(path, bytes);
}

} // namespace

QString rawValue(FailureCode code)
{
    switch (code) {
    case FailureCode::invalidBuildProvenance:
        return QStringLiteral("invalid_build_provenance");
    case FailureCode::missingAuthScope:
        return QStringLiteral("missing_auth_scope");
    case FailureCode::missingVoiceAgent:
        return QStringLiteral("missing_voice_agent");
    case FailureCode::emptyQualifiedCatalog:
        return QStringLiteral("empty_qualified_catalog");
    case FailureCode::catalogWriteFailed:
        return QStringLiteral("catalog_write_failed");
    }
    return {};
}

std::optional<QString> requestedOutputPath(const QStringList& arguments)
{
    const QString prefix = kOption + QLatin1Char('=');
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument.startsWith(prefix))
            return validatedFilePath(argument.mid(prefix.size()));
        if (argument == kOption && index + 1 < arguments.size())
            return validatedFilePath(arguments[index + 1]);
    }
    return std::nullopt;
}

std::optional<QString> developmentSourceMarker(const InfoDictionary& info)
{
    static const QRegularExpression revisionPattern(QStringLiteral("^[0-9a-f]{40}$"));
    static const QRegularExpression digestPattern(QStringLiteral("^[0-9a-f]{64}$"));
    const QVariant revision = info.value(QStringLiteral("VenkalDevelopmentSourceRevision"));
    const QVariant digest = info.value(QStringLiteral("VenkalDevelopmentSourceDirtyDigest"));
    if (revision.typeId() != QMetaType::QString || digest.typeId() != QMetaType::QString)
        return std::nullopt;
    if (!revisionPattern.match(revision.toString()).hasMatch() || !digestPattern.match(digest.toString()).hasMatch())
        return std::nullopt;
    return revision.toString() + QStringLiteral("+dirty.") + digest.toString();
}

Result<Done, QString> writeInstalledClientEnvelope(
    const QList<QJsonObject>& catalog, const QString& sourceRevision, const QString& path)
{
    if (catalog.isEmpty() || !path.startsWith(QLatin1Char('/')) || !markerPattern().match(sourceRevision).hasMatch())
        return Unexpected { kInvalidFileName };
    QJsonObject envelope = envelopeBase("succeeded");
    envelope.insert(QStringLiteral("source_revision"), sourceRevision);
    QJsonArray tools;
    for (const QJsonObject& descriptor : catalog)
        tools.append(descriptor);
    envelope.insert(QStringLiteral("tool_catalog"), tools);
    return writeJSON(envelope, path);
}

Result<Done, QString> writeFailureEnvelope(const std::optional<QString>& sourceRevision, FailureCode code, const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return Unexpected { kInvalidFileName };
    QJsonObject envelope = envelopeBase("failed");
    envelope.insert(QStringLiteral("error_code"), rawValue(code));
    if (sourceRevision && markerPattern().match(*sourceRevision).hasMatch())
        envelope.insert(QStringLiteral("source_revision"), *sourceRevision);
    return writeJSON(envelope, path);
}

QString unwritableFailureLine(FailureCode code)
{
    return QStringLiteral("voice_command_catalog_export completion_status=failed error_code=") + rawValue(code)
        + QLatin1Char('\n');
}

void run(RunInputs inputs)
{
    const std::optional<QString> path = requestedOutputPath(inputs.arguments);
    if (!path)
        return;
    if (!inputs.reportLine)
        inputs.reportLine = [](const QString& line) {
            std::fputs(line.toUtf8().constData(), stderr);
            std::fflush(stderr);
        };
    const auto fail = [path = *path, report = inputs.reportLine](const std::optional<QString>& marker, FailureCode code) {
        if (!writeFailureEnvelope(marker, code, path))
            report(unwritableFailureLine(code));
    };
    const std::optional<QString> marker = inputs.info ? developmentSourceMarker(*inputs.info) : std::nullopt;
    if (!marker)
        return fail(std::nullopt, FailureCode::invalidBuildProvenance);
    if (!inputs.hasAccountScope)
        return fail(marker, FailureCode::missingAuthScope);
    if (!inputs.hasVoiceCommandAgent)
        return fail(marker, FailureCode::missingVoiceAgent);
    if (!inputs.buildCatalog)
        return fail(marker, FailureCode::emptyQualifiedCatalog);
    inputs.buildCatalog([fail, marker = *marker, path = *path](const QList<QJsonObject>& catalog) {
        if (catalog.isEmpty())
            return fail(marker, FailureCode::emptyQualifiedCatalog);
        if (!writeInstalledClientEnvelope(catalog, marker, path))
            fail(marker, FailureCode::catalogWriteFailed);
    });
}

} // namespace venkal::VoiceCommandAcceptanceCatalogExporter
