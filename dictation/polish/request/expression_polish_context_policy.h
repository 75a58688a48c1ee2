#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/delivery/voice_delivery_context.h"
#include "app/localization/interface_language.h"
#include "app/settings/expression_input_language.h"
#include "dictation/polish/request/firebase_expression_polish_context.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace venkal {

// When the source application's context may be captured at all, and which applications never
// count as a source: the system authorization agents, which ask for passwords.
namespace ExpressionPolishSourceContextPolicy {
// The built-in AI Dictation assistant, the only one that captures source context.
QUuid builtInDictationAgentID();
// Only with context sharing on and for the built-in AI Dictation assistant.
bool shouldCapture(const std::optional<QUuid>& agentID, bool contextSharingEnabled);
// The three system authorization agents of the system this was designed on, kept as data,
// and beside them the Linux prompts that ask for secrets: polkit authentication agents,
// pinentry and the GNOME keyring prompter.
const QSet<QString>& systemAuthorizationBundles();
// Whether an application identifier (desktop-file id or WM_CLASS) is one of them; the Linux
// prompts are matched case-insensitively, also with a ".desktop" suffix or a variant name
// ("pinentry-gtk-2", "polkit-kde-authentication-agent-1").
bool isSystemAuthorizationAgent(const QString& identifier);
} // namespace ExpressionPolishSourceContextPolicy

// One history entry as the context reads it.
struct ExpressionPolishHistoryItem {
    QDateTime createdAt;
    QString outputText;
    std::optional<QUuid> agentID;
    bool inputFlow = false; // the entry's flow kind is input
    std::optional<QString> deliveryAppIdentifier;
    bool confirmedInsertion = false;

    // The entry's output, assistant, flow, receiving application and confirmation (none: not confirmed).
    static ExpressionPolishHistoryItem from(const ExpressionHistoryEntry& entry);
};

// Bounds of the context an AI dictation carries. Counts are user-perceived characters.
namespace ExpressionPolishL1ContextPolicy {
inline constexpr int identityLimit = 1000;
inline constexpr int appNameLimit = 80;
inline constexpr int recentOutputBudget = 5000;
inline constexpr int recentOutputCount = 3;
inline constexpr qint64 recentWindowSeconds = 900;

// Trimmed, cut to `limit` characters, trimmed again; absent when nothing is left.
std::optional<QString> boundedNonEmpty(const QString& text, int limit);
// The last (at most three) confirmed texts the assistant inserted into that application in
// the last 15 minutes, newest first, 5000 characters in all.
QStringList recentOutputs(const QList<ExpressionPolishHistoryItem>& entries, const std::optional<QString>& appIdentifier,
    const QDateTime& now, const QUuid& agentID);
} // namespace ExpressionPolishL1ContextPolicy

// What building the context reads from the hub.
struct ExpressionPolishContextInputs {
    QString profileIdentity;
    bool contextSharingEnabled = false;
    QList<ExpressionPolishHistoryItem> history;
    QDateTime now;
};

namespace ExpressionPolishContextBuilder {
// The context record of one request, or none when sharing is off, the field is sensitive or
// nothing is left to send. The window title never goes into it.
std::optional<FirebaseExpressionPolishContext> context(const VoiceDeliveryContext& delivery,
    bool requiresKnownSourceContext, const ExpressionPolishContextInputs& inputs);

// The region variant of a language for the voice translation requests: the user's locale when
// it belongs to that language (or the language is automatic), else the language's default.
QString regionVariant(ExpressionInputLanguage language, const QString& localLocale, InterfaceLanguage interfaceLanguage);
} // namespace ExpressionPolishContextBuilder

} // namespace venkal
