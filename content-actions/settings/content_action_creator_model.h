#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "content-actions/content_action_definition.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

// The custom action creator sheet without a window: the name, the result kind, the destination
// of an action that creates an item and the instruction of one that returns text, the save
// rule, and the one save it is given. Edit mode is decided only by an initial
// action being given. A refused save keeps every field; a new action keeps one draft id across
// retries. GUI thread.
class ContentActionCreatorModel final : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        // The action to edit; none creates one.
        std::optional<ContentActionDefinition> initialAction;
        // The saved connectors, read afresh each time.
        std::function<QList<VoiceWorkflowConnectorConfig>()> connectors;
        std::function<InterfaceLanguage()> language;
        // Stores the definition (the Discover host's custom-action save): none when it was
        // stored, else the text that says why not, in the interface language.
        std::function<QCoro::Task<std::optional<QString>>(ContentActionDefinition)> save;
        // Closes the sheet.
        std::function<void()> dismiss;
    };

    static constexpr int width = 420;
    static constexpr int instructionLimit = 1500;
    static constexpr int instructionEditorHeight = 120;
    static constexpr int formRowSpacing = 14;

    explicit ContentActionCreatorModel(Inputs inputs, QObject* parent = nullptr);
    ~ContentActionCreatorModel() override;

    // View state.
    const QString& title() const { return m_title; }
    const QString& instruction() const { return m_instruction; }
    ContentActionOutputMode outputMode() const { return m_outputMode; }
    VoiceWorkflowConnectorKind connectorKind() const { return m_connectorKind; }
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString>& saveFailureMessage() const { return m_saveFailureMessage; }
    const QString& draftActionID() const { return m_draftActionID; }
    const std::optional<QString>& editingActionID() const { return m_editingActionID; }
    bool isEditing() const { return m_editingActionID.has_value(); }

    // The note destinations a create action may be given among these connectors: the kinds of
    // the enabled ones among the notes (Flomo, Apple Notes, Obsidian, Notion), each once,
    // ordered by raw value.
    static QList<VoiceWorkflowConnectorKind> connectedNoteDestinationKinds(const QList<VoiceWorkflowConnectorConfig>& connectors);
    // Those of the saved connectors now.
    QList<VoiceWorkflowConnectorKind> connectedNoteDestinations() const;
    bool canSave() const;
    bool canCancel() const { return !m_isSaving; }
    // What a save would send now.
    ContentActionDefinition definition() const;
    int instructionLength() const;
    bool instructionExceedsLimit() const { return instructionLength() > instructionLimit; }

    // Texts in the interface language.
    InterfaceLanguage language() const;
    QString text(const QString& chinese, const QString& english) const;
    QString sheetTitle() const;
    QString nameLabel() const;
    QString resultLabel() const;
    QString resultTitle(ContentActionOutputMode mode) const;
    QString destinationLabel() const;
    QString destinationTitle(VoiceWorkflowConnectorKind kind) const;
    QString destinationNote() const;
    QString missingDestinationTitle() const;
    QString missingDestinationDetail() const;
    QString instructionLabel() const;
    // "12 / 1500".
    QString instructionCounter() const;
    QString cancelTitle() const;
    QString saveTitle() const;

    // Actions.
    // The sheet came on screen: a new action's destination is kept on a connected one.
    void appeared();
    void setTitle(const QString& title);
    void setInstruction(const QString& instruction);
    void setOutputMode(ContentActionOutputMode mode);
    void setConnectorKind(VoiceWorkflowConnectorKind kind);
    // The result switch's arrow keys: left returns text, right creates in an app.
    void moveResultSelection(Qt::ArrowType direction);
    // The saved connectors changed.
    void connectorsChanged();
    // Save or Create; does nothing unless `canSave` holds and no save runs.
    void save();
    void cancel();

signals:
    void changed();
    // A save ended; `stored` tells whether the sheet closed.
    void saveFinished(bool stored);

private:
    void selectFirstConnectedNoteDestinationIfNeeded();
    static QCoro::Task<void> runSave(QPointer<ContentActionCreatorModel> self, ContentActionDefinition definition);

    Inputs m_inputs;
    QString m_title;
    QString m_instruction;
    ContentActionOutputMode m_outputMode = ContentActionOutputMode::text;
    VoiceWorkflowConnectorKind m_connectorKind = VoiceWorkflowConnectorKind::flomoMCP;
    bool m_isSaving = false;
    std::optional<QString> m_saveFailureMessage;
    QString m_draftActionID;
    std::optional<QString> m_editingActionID;
};

} // namespace venkal
