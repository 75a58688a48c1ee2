#pragma once

#include "platform/system/tasks/result.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal {

class InfoDictionary;

// An internal test build started with --export-voice-command-catalog writes the tool catalog it
// would offer the voice-command planner, with the build's source provenance, or an envelope
// saying why it could not; acceptance runs read that file. The application runs on normally.
namespace VoiceCommandAcceptanceCatalogExporter {

enum class FailureCode { invalidBuildProvenance, missingAuthScope, missingVoiceAgent, emptyQualifiedCatalog, catalogWriteFailed };

QString rawValue(FailureCode code);

// The output file the launch arguments ask for (the program path included): the first
// "--export-voice-command-catalog=PATH", or the option followed by PATH, decides, even when its
// path is refused. A path must be absolute after trimming and must not end in "/"; "." and ".."
// are resolved. Nothing without the option or with a refused path.
std::optional<QString> requestedOutputPath(const QStringList& arguments);

// The 40-digit source revision, "+dirty." and the 64-digit digest of the uncommitted changes,
// from the dictionary's "VenkalDevelopmentSourceRevision" and "VenkalDevelopmentSourceDirtyDigest"
// (lower-case hexadecimal); nothing otherwise.
std::optional<QString> developmentSourceMarker(const InfoDictionary& info);

// The success envelope: the catalog in the order given, each descriptor in its own JSON form.
// Refuses (writing nothing) an empty catalog, a path that is not absolute or a malformed marker.
Result<Done, QString> writeInstalledClientEnvelope(
    const QList<QJsonObject>& catalog, const QString& sourceRevision, const QString& path);
// The failure envelope; the revision is written only when it is a well-formed marker.
Result<Done, QString> writeFailureEnvelope(
    const std::optional<QString>& sourceRevision, FailureCode code, const QString& path);
// The one line on standard error when not even the failure envelope could be written.
QString unwritableFailureLine(FailureCode code);

// What one export run at start-up reads, and the catalog it asks for once the synchronous
// checks passed. `buildCatalog` answers through its callback (on the GUI thread), or never when
// the application state is gone.
struct RunInputs {
    QStringList arguments;
    const InfoDictionary* info = nullptr;
    bool hasAccountScope = false;
    bool hasVoiceCommandAgent = false;
    std::function<void(std::function<void(QList<QJsonObject>)>)> buildCatalog;
    // Standard error by default.
    std::function<void(const QString&)> reportLine;
};

// The export run: nothing without the option; else the success envelope, or the failure
// envelope with the first failing step's code (and the marker as far as known), or the line.
void run(RunInputs inputs);

} // namespace VoiceCommandAcceptanceCatalogExporter

} // namespace venkal
