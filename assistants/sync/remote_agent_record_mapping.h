#pragma once

#include "app/assistants/agents/expression_agent.h"
#include "assistants/sync/firebase_agent_service.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

// How an assistant the backend holds becomes one of this computer's: the backend's vocabulary
// read back into the record's, and the look a mode gets when the backend sends none.
namespace remote_agent_mapping {

struct PresentationMetadata {
    ExpressionOutputLength outputLength;
    ExpressionAgentAccent accent;
    QString symbol;
};

// The backend's assistant type (trimmed, any case); none for a type this build does not know.
std::optional<ExpressionAgentMode> localMode(const QString& remoteAgentType);
PresentationMetadata defaultPresentationMetadata(ExpressionAgentMode mode);
// "auto" and blank are no target; a few language codes and the target names are read.
std::optional<TranslationTargetLanguage> localTranslationLanguage(const QString& remoteOutputLanguage);
// Automatic for "auto", blank and anything not recognised.
ExpressionInputLanguage localInputLanguage(const QString& remoteInputLanguage);

// The bounds of what a listing brings, as the assistant editor bounds what a person types.
inline constexpr int importedNameLimit = 20;
inline constexpr int importedSummaryLimit = 200;
inline constexpr int importedInstructionLimit = 1000;

// The record as a synced custom assistant without shortcut, its texts cleaned of control and
// invisible format characters (direction controls, zero-width spaces) and bounded as above,
// named `untitledName` when no name is left; none when its id or its type cannot be read.
// `now` is the creation time of a record that has none.
std::optional<ExpressionAgent> localExpressionAgentRecord(const FirebaseRemoteAgentRecord& record,
    const QString& untitledName, const QDateTime& now = QDateTime::currentDateTimeUtc());

// Whether the mapping cut or cleaned one of the record's texts (beyond the blanks at its ends),
// which the person is told of: what they wrote elsewhere is not all here.
bool textsWereCut(const FirebaseRemoteAgentRecord& record, const ExpressionAgent& mapped);

} // namespace remote_agent_mapping

} // namespace venkal
