#pragma once

#include <QMap>
#include <QString>

#include <optional>

class QCollator;

namespace venkal {

struct VoiceWorkflowCandidate;

struct VoiceWorkflowNotePayload {
    QString title;
    QString content;
    bool operator==(const VoiceWorkflowNotePayload&) const = default;
};

struct VoiceWorkflowTaskPayload {
    QString title;
    std::optional<QString> notes;
    bool operator==(const VoiceWorkflowTaskPayload&) const = default;
};

struct VoiceWorkflowEventPayload {
    QString title;
    std::optional<QString> notes;
    bool operator==(const VoiceWorkflowEventPayload&) const = default;
};

struct VoiceWorkflowEmailPayload {
    QString subject;
    QString body;
    bool operator==(const VoiceWorkflowEmailPayload&) const = default;
};

// The clean payload a connector write sends, built from a route candidate's arguments: each
// field from a fixed list of argument keys, a value the planner marked "ai_text_authoritative"
// exactly as stored, other text with its line breaks and blanks normalized, titles cut to one
// short line, the candidate's preview or the caller's fallback text when no argument has
// content, and no credential in a remote tool call. Pure; safe on any thread.
class VoiceWorkflowContentSanitizer {
public:
    VoiceWorkflowContentSanitizer() = delete;

    static VoiceWorkflowNotePayload notePayload(
        const VoiceWorkflowCandidate& candidate, const QString& fallbackText, const QString& defaultTitle);
    // The fallback text never enters a task or an event.
    static VoiceWorkflowTaskPayload taskPayload(
        const VoiceWorkflowCandidate& candidate, const QString& fallbackText, const QString& defaultTitle);
    static VoiceWorkflowEventPayload eventPayload(
        const VoiceWorkflowCandidate& candidate, const QString& fallbackText, const QString& defaultTitle);
    static VoiceWorkflowEmailPayload emailPayload(
        const VoiceWorkflowCandidate& candidate, const QString& fallbackText, const QString& defaultSubject);
    static QString memoContent(const VoiceWorkflowCandidate& candidate, const QString& fallbackText);

    // The "arguments" of a remote MCP tool call: credentials (keys naming a token, key, password,
    // secret, ...) removed, texts normalized and bounded, at most 24 entries, those first in the
    // case-insensitive order of `collator` (by default the user's locale).
    static QMap<QString, QString> remoteArguments(const VoiceWorkflowCandidate& candidate, const QString& fallbackText);
    static QMap<QString, QString> remoteArguments(
        const VoiceWorkflowCandidate& candidate, const QString& fallbackText, const QCollator& collator);

    // Building blocks, public for the callers that format other fields the same way.
    // CRLF and CR to LF, runs of spaces and tabs to one space, three or more line feeds to two,
    // trimmed.
    static QString normalizedBody(const QString& text);
    // One line of at most 80 user-perceived characters: Markdown heading marks and bullets
    // dropped, the first sentence or line, quotes and punctuation trimmed; `fallback` (cut to 80
    // as well) when nothing is left.
    static QString normalizedTitle(const std::optional<QString>& text, const QString& fallback);
};

} // namespace venkal
