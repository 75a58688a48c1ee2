// The Smart Actions list's settings operations that finish in a task (remove, duplicate) and
// the settings screens' lookups of shortcut feedback and re-adding an official assistant.

#include "smart-actions/flow/smart_actions_flow.h"

#include "app/shortcuts/shortcut_conflicts.h"
#include "discover/discover_flow_host.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "smart-actions/flow/smart_actions_draft.h"
#include "smart-actions/panel/smart_processing_action.h"

#include <QPointer>

#include <algorithm>

#include <array>

namespace venkal {

using interface_language::textInRow;
namespace draft_ops = smart_actions_draft;

namespace {

QString duplicateInstruction(ContentActionKind kind)
{
    switch (kind) {
    case ContentActionKind::translate:
        return QStringLiteral("Translate the source into the configured target language. Preserve meaning, facts, "
                              "tone, names, numbers, and negation. Return only the translation.");
    case ContentActionKind::summarize:
        return QStringLiteral("Summarize the source in no more than three concise bullets. Preserve key facts, "
                              "names, numbers, decisions, and action items.");
    case ContentActionKind::explain:
        return QStringLiteral("Explain the source clearly as a self-contained answer. Preserve key terms and state "
                              "uncertainty instead of inventing facts.");
    case ContentActionKind::rewrite:
        return QStringLiteral("Rewrite the source for clarity while preserving facts, intent, tone, politeness, "
                              "names, numbers, and negation. Return only the rewritten text.");
    default:
        return {};
    }
}

// "{0}" is the action's title.
QString duplicateTitle(InterfaceLanguage language, const QString& actionTitle)
{
    QString text = textInRow(
        language, { "{0} Copy", "{0} Copia", "{0} Kopie", "{0} Copie", "{0} Cópia", "{0} 副本", "{0} コピー", "{0} 사본" });
    return text.replace(QStringLiteral("{0}"), actionTitle);
}

} // namespace

void SmartActionsFlow::removeContentAction(const QString& id)
{
    const ContentActionConfiguration configuration = contentActionConfiguration();
    const bool official = std::any_of(configuration.customActions.begin(), configuration.customActions.end(),
        [&id](const ContentActionDefinition& d) { return d.id == id && d.origin == ContentActionOrigin::official; });
    QPointer<SmartActionsFlow> self(this);
    auto removing = [](QPointer<SmartActionsFlow> self, QString id, bool official) -> QCoro::Task<void> {
        if (!self || !self->m_discover)
            co_return;
        // The called operation saves and reports itself; its answer changes nothing here.
        if (official) {
            QCoro::Task<bool> task = self->m_discover->removeOfficialItem(id, DiscoverSurface::smartActionsEditor);
            co_await std::move(task);
        } else {
            QCoro::Task<bool> task = self->m_discover->removeCustomContentAction(id, DiscoverSurface::smartActionsEditor);
            co_await std::move(task);
        }
    };
    QCoro::connect(removing(self, id, official), this, [] { });
}

void SmartActionsFlow::duplicateBuiltInContentAction(const QString& id)
{
    std::optional<ContentActionDefinition> builtIn;
    for (const ContentActionDefinition& definition : ContentActionDefinition::builtIns()) {
        if (definition.id == id)
            builtIn = definition;
    }
    if (!builtIn)
        return;
    const QString instruction = duplicateInstruction(builtIn->kind);
    const std::optional<SmartProcessingAction> action = draft_ops::actionForKind(builtIn->kind);
    if (instruction.isEmpty() || !action)
        return;
    const InterfaceLanguage lang = language();
    const QString title = duplicateTitle(lang, venkal::title(*action, lang));
    QPointer<SmartActionsFlow> self(this);
    auto duplicating = [](QPointer<SmartActionsFlow> self, ContentActionDefinition builtIn, QString title,
                           QString instruction, InterfaceLanguage lang) -> QCoro::Task<void> {
        if (!self || !self->m_discover)
            co_return;
        QCoro::Task<DiscoverAddResult> adding = self->m_discover->duplicateCustomContentAction(builtIn.id,
            [&](const QString& newID) {
                ContentActionDefinition copy;
                copy.id = newID;
                copy.version = 1;
                copy.origin = ContentActionOrigin::custom;
                copy.kind = ContentActionKind::customText;
                copy.title = title;
                copy.systemImageName = builtIn.systemImageName;
                copy.instruction = instruction;
                copy.outputMode = ContentActionOutputMode::text;
                copy.connectorKind.reset();
                copy.isEnabled = true;
                return copy;
            });
        const DiscoverAddResult result = co_await std::move(adding);
        if (!self || !self->m_hub)
            co_return;
        if (const std::optional<QString> message = discover_add_copy::failureMessage(result, lang))
            self->setStatusMessage(*message);
    };
    QCoro::connect(duplicating(self, *builtIn, title, instruction, lang), this, [] { });
}

std::optional<HotkeyValidationFeedback> SmartActionsFlow::shortcutValidationFeedback(
    const Hotkey& hotkey, const std::optional<ShortcutValidationScope>& excluding) const
{
    return m_hub->shortcutValidationFeedback(hotkey, excluding);
}

SmartActionsFlow::OfficialAgentQuickAddDecision SmartActionsFlow::officialAgentQuickAddDecision(
    const QString& officialEntryID, const std::optional<Hotkey>& draftShortcut) const
{
    if (!m_discover)
        return {};
    return { m_discover->officialAgentQuickAddDecision(officialEntryID, draftShortcut).addNowWith };
}

} // namespace venkal
