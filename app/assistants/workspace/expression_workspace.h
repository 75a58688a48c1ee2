#pragma once

#include "app/home/discover_state.h"
#include "app/assistants/text/common_text_snippet.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_profile.h"
#include "app/storage/json_decoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace venkal {

// The user's assistant configuration that the features share: profile, onboarding state,
// input preferences, the assistants and the selected one, snippets, the custom assistants
// whose removal the backend still owes, the Discover state. The hub holds one value and
// compares it by value. The content-action configuration belongs to content actions, which
// read and write it under its key in `otherFields`; other keys this build does not know
// stay there too, as read, and are written back unchanged.
struct ExpressionWorkspace {
    // Where an interrupted onboarding stands.
    struct OnboardingProgress {
        // The setup sheet's step to resume at; its numbering belongs to the sheet.
        qint64 stepRawValue = 0;
        ExpressionProfile draftProfile;
        std::optional<bool> shouldOpenVoiceWorkflowConnectorAfterOnboarding;

        // "stepRawValue" and "draftProfile" are required; the flag is optional.
        static JsonResult<OnboardingProgress> decode(const QJsonValue& value, const QString& path);
        QJsonObject toJson() const;

        bool operator==(const OnboardingProgress&) const = default;
    };

    ExpressionProfile profile;
    bool hasCompletedOnboarding = false;
    bool hasDismissedOnboarding = false;
    std::optional<OnboardingProgress> onboardingProgress;
    ExpressionInputPreferences inputPreferences;
    QList<ExpressionAgent> agents;
    // The stored assistant records that did not decode (a word this build does not know, a
    // damaged field), kept as read and written back after the others: the user's assistant
    // is not lost because this build cannot show it.
    QJsonArray unreadAgents;
    std::optional<QUuid> selectedAgentID;
    // Custom assistants removed here whose removal the backend has not confirmed yet.
    QSet<QUuid> pendingRemoteDeletedAgentIDs;
    // What this computer last knew of the backend's copy of an assistant whose removal is owed:
    // a removal sent later must not destroy a change another device made there since.
    struct PendingRemoteDeleteBasis {
        std::optional<QDateTime> remoteUpdatedAt;
        QString copyDigest;
        std::optional<QString> unansweredCopyDigest;
        // The assistant's name as it was removed: the card is gone, and a removal held back
        // later is told by it. Empty in documents written before it was kept.
        QString name;
        bool operator==(const PendingRemoteDeleteBasis&) const = default;
    };
    // Kept beside the ids for older documents' sake; an owed removal without one has nothing
    // to compare and is sent as before.
    QHash<QUuid, PendingRemoteDeleteBasis> pendingRemoteDeleteBases;
    DiscoverState discover;
    // The saved snippets in their stored order (`orderedCommonTexts` lists them).
    QList<CommonTextSnippet> commonTexts;
    // The stored snippet entries that did not decode, kept as read and written back after the
    // others, so that a save never loses one.
    QJsonArray unreadCommonTexts;
    QJsonObject otherFields;

    // The workspace of a first launch (the system's `default`): the default built-ins, the
    // first of them selected, nothing else set.
    // The first launch's workspace, its built-ins written in `language`.
    static ExpressionWorkspace defaultWorkspace(InterfaceLanguage language = InterfaceLanguage::chinese);

    // Every key is optional: a missing or null key takes its default ("agents" the default
    // built-ins). A present value of the wrong shape fails the whole workspace; an assistant
    // that does not decode goes to `unreadAgents` and the reason is appended to `skippedAgents`.
    // Parts of a member dropped on their own (the Discover cache) are said in `leftOut`.
    static JsonResult<ExpressionWorkspace> decode(const QJsonValue& value, const QString& path = {},
        const QDateTime& decodedAt = QDateTime::currentDateTimeUtc(), QStringList* skippedAgents = nullptr,
        QStringList* leftOut = nullptr);
    static JsonResult<ExpressionWorkspace> decode(
        const QByteArray& document, QStringList* skippedAgents = nullptr, QStringList* leftOut = nullptr);
    QJsonObject toJson() const;

    // The assistants sorted stably by ascending `sortOrder`, then `createdAt`, then name
    // compared case-insensitively in the user's locale. The stored order is not touched.
    QList<ExpressionAgent> orderedAgents() const;
    // The assistants of `orderedAgents` that the user made: neither built in nor official.
    QList<ExpressionAgent> userCustomAgents() const;
    // A copy whose custom assistants are the remote ones, numbered in their given order after
    // the built-in and official assistants (which keep theirs); the selection stays when it
    // still names an assistant, else the first in display order. Not normalized.
    ExpressionWorkspace importingRemoteCustomAgents(const QList<ExpressionAgent>& remote) const;
    // The snippets in their listing order (`CommonTextSnippet::ordered`).
    QList<CommonTextSnippet> orderedCommonTexts() const;

    // Whether the global shortcuts of the assistants differ from the other workspace's:
    // their identifiers in display order differ, or a shortcut at the same place differs.
    bool hotkeysChanged(const ExpressionWorkspace& other) const;

    // The workspace as it is stored and held: assistants cleaned, retired built-ins dropped,
    // missing built-ins restored at the front, the list ordered and renumbered from 0, the
    // built-in shortcut migration applied, invalid and duplicate shortcuts switched off, the
    // selection pointing at an existing assistant, snippets trimmed (blank ones dropped),
    // ordered and renumbered, the profiles trimmed, a false connector flag of the onboarding
    // progress dropped. Equal to the input when nothing needed repair. The content-action
    // configuration is the content actions' to normalize (the hub hands it over).
    ExpressionWorkspace normalized() const;

    bool operator==(const ExpressionWorkspace&) const = default;
};

} // namespace venkal
