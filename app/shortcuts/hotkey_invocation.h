#pragma once

#include <QUuid>

namespace venkal {

// One press of a global shortcut, as the onboarding sheet sees it: which shortcut, and a
// fresh token so that two presses of the same shortcut are told apart.
struct HotkeyInvocation {
    class Kind {
    public:
        enum class Case { agent, base, voiceInput, smartReply, smartActions };

        static Kind agent(const QUuid& agentID) { return Kind(Case::agent, agentID); }
        static Kind base() { return Kind(Case::base); }
        static Kind voiceInput() { return Kind(Case::voiceInput); }
        static Kind smartReply() { return Kind(Case::smartReply); }
        static Kind smartActions() { return Kind(Case::smartActions); }

        Case which() const { return m_case; }
        // The assistant of an `agent` press; null for the others.
        QUuid agentID() const { return m_agentID; }

        bool operator==(const Kind&) const = default;

    private:
        explicit Kind(Case which, const QUuid& agentID = {}) : m_case(which), m_agentID(agentID) { }

        Case m_case;
        QUuid m_agentID;
    };

    QUuid token;
    Kind kind = Kind::base();

    bool operator==(const HotkeyInvocation&) const = default;
};

} // namespace venkal
