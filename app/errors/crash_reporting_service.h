#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace venkal {

// What a stored error record may keep of a failure's context.
namespace CrashReportingService {

// The short, non-personal facts a context may carry.
const QSet<QString>& allowedContextKeys();

// The entries whose key is allowed (exactly, or by the "audio_input_" prefix), values
// unchanged: user text, file names and identifiers that a caller put in never reach a
// stored record.
QHash<QString, QString> privacySafeContext(const QHash<QString, QString>& context);

} // namespace CrashReportingService

} // namespace venkal
