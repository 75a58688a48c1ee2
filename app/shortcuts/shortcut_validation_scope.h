#pragma once

#include <QString>
#include <QUuid>

#include <cstddef>

namespace venkal {

// The owner of one shortcut: a settings field, the common-texts palette or an assistant.
class ShortcutValidationScope {
public:
    enum class Kind { agent, base, voiceInput, smartReply, smartActions, commonTexts };

    static ShortcutValidationScope agent(const QUuid& agentID) { return ShortcutValidationScope(Kind::agent, agentID); }
    static ShortcutValidationScope base() { return ShortcutValidationScope(Kind::base); }
    static ShortcutValidationScope voiceInput() { return ShortcutValidationScope(Kind::voiceInput); }
    static ShortcutValidationScope smartReply() { return ShortcutValidationScope(Kind::smartReply); }
    static ShortcutValidationScope smartActions() { return ShortcutValidationScope(Kind::smartActions); }
    static ShortcutValidationScope commonTexts() { return ShortcutValidationScope(Kind::commonTexts); }

    Kind kind() const { return m_kind; }
    // The assistant of an `agent` scope; null for the others.
    QUuid agentID() const { return m_agentID; }

    // The feature the scope stands for. A built-in assistant mirrors a settings field and
    // stands for it (AI dictation for the base shortcut, voice translation for voice input,
    // the retired smart reply for smart reply, smart actions for smart actions), so the
    // two may share one key combination; every other scope stands for itself.
    ShortcutValidationScope logicalOwner() const;

    // The case name; an assistant reads "agent(" + upper-case hyphenated identifier + ")".
    QString text() const;

    bool operator==(const ShortcutValidationScope&) const = default;

private:
    explicit ShortcutValidationScope(Kind kind, const QUuid& agentID = {}) : m_kind(kind), m_agentID(agentID) { }

    Kind m_kind;
    QUuid m_agentID;
};

size_t qHash(const ShortcutValidationScope& scope, size_t seed = 0);

} // namespace venkal
