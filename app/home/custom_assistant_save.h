#pragma once

#include "app/assistants/agents/expression_agent_mode.h"
#include "app/assistants/agents/expression_agent_origin.h"
#include "app/assistants/agents/expression_agent_remote_sync_state.h"
#include "app/localization/interface_language.h"

#include <QString>

#include <optional>

namespace venkal {

struct ExpressionAgent;

// The decisions and texts of saving an assistant that the hub's save is made of.
namespace custom_assistant_save {

// "create" while the workspace has no assistant with the edited one's identifier, else
// "update".
QString saveMode(bool hasPreviousVersion);

// The backend state a saved custom assistant gets from its previous version (none for a new
// one) and whether an account is signed in. One that was never created on the backend is
// to be created once an account is there; one that exists there is to be updated either way.
// A core built-in is always `synced`.
ExpressionAgentRemoteSyncState remoteSyncStateAfterSave(
    const std::optional<ExpressionAgentRemoteSyncState>& previous, bool hasAccount, ExpressionAgentOrigin origin);

// An assistant's one-line text (its name, its summary) and its instructions as they are kept,
// whether a person typed or pasted them here or another device's copy brought them: plain
// stored text, less the characters that change how a text reads without being seen (direction
// marks, embeddings, overrides and isolates, zero-width spaces, the byte-order mark and the other
// format characters; the zero-width joiner and non-joiner stay, emoji and several scripts are
// written with them). The instructions keep their line breaks.
QString cleanedLine(const QString& text);
QString cleanedText(const QString& text);
// How many characters of a line or of instructions the save keeps, as a person counts them
// (graphemes): what the cleaning removes counts for nothing, also while they type.
int keptLineCharacters(const QString& text);
int keptTextCharacters(const QString& text);
// The start of instructions that keeps at most `limit` characters counted so; what the
// cleaning removes rides along uncounted (nothing for a limit <= 0).
QString keptTextPrefix(const QString& text, int limit);

// Why an assistant cannot be saved, before its shortcut is looked at; none when it can. In the
// order checked: a custom type no longer offered, a missing name or instructions, and
// instructions over `maximumInstructionCharacters` characters.
inline constexpr qint64 maximumInstructionCharacters = 1000;
std::optional<QString> refusal(
    const ExpressionAgent& agent, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

QString savedAssistantMessage(const QString& name, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});
QString savedLocallyMessage(const QString& name, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});
QString pendingSyncMessage(ExpressionAgentMode mode, ExpressionAgentRemoteSyncState state, InterfaceLanguage language,
    const LocalizedTextLookup& catalog = {});

// What the Mine card and the editor say of an assistant whose last change the backend does not
// hold yet: still being written, or not written (the next pass sends it again). None once the
// backend holds it, and for one kept on this computer only (no account).
std::optional<QString> syncStateLabel(ExpressionAgentRemoteSyncState state, InterfaceLanguage language,
    const LocalizedTextLookup& catalog = {});

// The status after the user removed a custom assistant: a writing workflow's cloud data is
// cleaned up now with an account, at the next sync without one.
QString removedMessage(ExpressionAgentMode mode, bool hasAccount, InterfaceLanguage language,
    const LocalizedTextLookup& catalog = {});

} // namespace custom_assistant_save

} // namespace venkal
