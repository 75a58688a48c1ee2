#pragma once

#include "voice-commands/models/capability/voice_command_operation_manifest.h"
#include "voice-commands/models/capability/voice_command_remote_tool_fact.h"

#include <QList>
#include <QString>

namespace venkal {

// Which of a remote server's tools may create an item from a voice command: decided from the
// tools' names, annotations and schemas alone, strictly (closed object schemas, every required
// argument filled, every filled argument readable back, a fixed destination catalogue), so that
// a write can later be verified field by field. What does not fit gives no manifest; there are
// no partial manifests and no errors.
namespace VoiceCommandOperationManifestBuilder {

// One manifest per usable create tool, read tool and destination token, sorted by outcome kind,
// create tool name and token (stable). `connectorInstanceID` is the saved connector's identifier
// in lower case; `destinationRevision` that of its capability connection.
QList<VoiceCommandOperationManifest> candidates(const QString& connectorInstanceID,
    const QString& destinationRevision, const QList<VoiceCommandRemoteToolFact>& tools);

// "sha256:" and the lower-case hex SHA-256 of the three texts joined by U+001F (71 characters).
QString revision(const QString& destinationRevision, const QString& destinationArgument, const QString& token);

} // namespace VoiceCommandOperationManifestBuilder

} // namespace venkal
