#pragma once

#include "app/actions/smart_translate_hud_presentation_phase.h"
#include "insertion/selection/content_action_source_representation.h"
#include "insertion/writer/internal_editor_insertion_manager.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace venkal {

// What the floating text panels show while they are open. The hub keeps one optional value of
// each; the panels' own feature owns their content. Values whose type belongs to that feature
// (where a text came from, the representation of a source, an action, its parameters, an
// insertion context) are carried opaquely and compared by value.

// Where an open draft's text came from: the selection (`automatic`), or the user, who typed,
// pasted or loaded it (`manual`).
enum class AgentDraftTextSource { automatic, manual };

// The open smart-reply draft.
struct SmartReplyDraftState {
    QUuid agentID;
    QString sourceMessage;
    AgentDraftTextSource textSource = AgentDraftTextSource::automatic;

    bool operator==(const SmartReplyDraftState&) const = default;
};

// The reply candidates shown after a smart-reply run.
struct SmartReplyResultState {
    QUuid agentID;
    QStringList candidates;

    bool operator==(const SmartReplyResultState&) const = default;
};


// The open Smart Actions draft: its source, the user's choices so far and the phase of a
// spoken instruction. At most one is open. The fields whose types belong to the Smart Actions
// feature (its action, phase and parameter values) are carried opaquely and compared by value;
// the feature reads and writes them through its own typed accessors.
struct SmartTranslateDraftState {
    QUuid agentID;
    // The identity of the current source: the id of the representation applied last.
    QUuid sourceSnapshotID = QUuid::createUuid();
    QString sourceText;
    std::optional<ContentActionSourceRepresentation> sourceRepresentation;
    std::optional<QString> representedText;
    AgentDraftTextSource textSource = AgentDraftTextSource::automatic;
    ContentActionSourceKind sourceKind = ContentActionSourceKind::manualText;
    // SmartProcessingAction.
    QVariant action;
    QString selectedActionID;
    bool isInputExpanded = false;
    std::optional<QString> expandedActionID;
    QStringList frozenActionOrder;
    // Action id to ContentActionParameterValues, and action id to the official values.
    QVariant pendingParameters;
    QVariant pendingOfficialParameters;
    QString castInstruction;
    bool isRecordingCommand = false;
    // SmartProcessingHUDPhase; ready while the flag below says so.
    QVariant hudPhase;
    bool isPhaseReady = true;
    bool isResolvingSelection = false;
    std::optional<QString> attachmentLabel;
    std::optional<QString> warningMessage;

    // A spoken instruction is being recorded or processed on this draft.
    bool isInVoiceInstructionFlow() const { return isRecordingCommand || !isPhaseReady; }

    bool operator==(const SmartTranslateDraftState& other) const;
};

// The result shown by the smart-actions panel: a new id for every card.
struct SmartTranslateResultState {
    QUuid id;
    QUuid agentID;
    QString translatedText;
    std::optional<QUuid> valueDeliveryID;

    bool operator==(const SmartTranslateResultState&) const = default;
};

// The open professional-assistant question: exactly as taken or typed (never trimmed), and
// this application's own editor that was active when it was taken, where the answer may go.
struct ProfessionalAssistantDraftState {
    QUuid agentID;
    QString question;
    AgentDraftTextSource textSource = AgentDraftTextSource::automatic;
    std::optional<InternalEditorContextSnapshot> insertionContext;

    bool operator==(const ProfessionalAssistantDraftState&) const = default;
};

// The answer shown by the professional-assistant panel.
struct ProfessionalAssistantResultState {
    QUuid id;
    QUuid agentID;
    QString answer;

    bool operator==(const ProfessionalAssistantResultState&) const = default;
};

} // namespace venkal
