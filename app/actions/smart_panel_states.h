#pragma once

#include "app/actions/smart_translate_hud_presentation_phase.h"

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

// The open smart-reply draft.
struct SmartReplyDraftState {
    QUuid agentID;
    QString sourceMessage;
    QVariant textSource;

    bool operator==(const SmartReplyDraftState&) const = default;
};

// The reply candidates shown after a smart-reply run.
struct SmartReplyResultState {
    QUuid agentID;
    QStringList candidates;

    bool operator==(const SmartReplyResultState&) const = default;
};

// The open smart-actions panel: its source and the user's choices so far. Edited in place.
struct SmartTranslateDraftState {
    QUuid agentID;
    std::optional<QUuid> sourceSnapshotID;
    QString sourceText;
    QVariant sourceRepresentation;
    QVariant selectedAction;
    bool isActionListExpanded = false;
    QStringList actionOrder;
    QVariant pendingParameters;
    QString castInstruction;
    bool isRecordingVoiceInstruction = false;
    SmartTranslateHUDPresentationPhase phase = SmartTranslateHUDPresentationPhase::choosingAction;
    std::optional<QString> attachmentLabel;
    std::optional<QString> warning;

    bool operator==(const SmartTranslateDraftState&) const = default;
};

// The result shown by the smart-actions panel.
struct SmartTranslateResultState {
    QUuid id;
    QUuid agentID;
    QString resultText;
    std::optional<QUuid> valueDeliveryID;

    bool operator==(const SmartTranslateResultState&) const = default;
};

// The open professional-assistant question.
struct ProfessionalAssistantDraftState {
    QUuid agentID;
    QString question;
    QVariant textSource;
    QVariant insertionContext;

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
