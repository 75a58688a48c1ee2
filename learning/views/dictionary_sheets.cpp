#include "learning/views/dictionary_sheets.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/text_rewrite_config.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "learning/correction_learning_operations.h"
#include "learning/views/dictionary_bootstrap_sheet_widget.h"
#include "learning/views/dictionary_sheet_window.h"
#include "learning/views/personal_dictionary_manager_widget.h"

#include <QPointer>
#include <QTimer>

namespace venkal::dictionary_sheets {

namespace {

std::function<void()> queuedClose(QPointer<QWidget> sheet)
{
    // Queued: the button that closes the sheet returns before its window goes.
    return [sheet] {
        QTimer::singleShot(0, [sheet] {
            if (sheet)
                sheet->close();
        });
    };
}

} // namespace

TarvoSheetFactories::Maker manager(ManagerActionsMaker actions)
{
    return [actions = std::move(actions)](TarvoRootViewModel& root, QWidget* window) -> QWidget* {
        AppState& state = root.state();
        const PersonalDictionaryManagerEntryPoint entryPoint
            = root.dictionaryManagerEntryPoint() == TarvoRootViewModel::DictionaryManagerEntryPoint::addManually
            ? PersonalDictionaryManagerEntryPoint::addManually
            : PersonalDictionaryManagerEntryPoint::browse;
        auto holder = std::make_shared<QPointer<QWidget>>();
        // The header's close is the person's: it asks about a typed term as Escape does.
        auto model = std::make_unique<PersonalDictionaryManagerModel>(state, entryPoint,
            [holder] {
                QTimer::singleShot(0, [sheet = *holder] {
                    if (auto* shown = qobject_cast<VenkalSheetWindow*>(sheet.data()))
                        shown->requestClose();
                });
            },
            actions ? actions(state) : PersonalDictionaryManagerActions {});
        PersonalDictionaryManagerModel* shown = model.get();
        auto* content = new PersonalDictionaryManagerWidget(std::move(model));
        QPointer<TarvoRootViewModel> weakRoot(&root);
        auto* sheet = new DictionarySheetWindow(root, window, content, 760, 620, [shown, weakRoot, holder] {
            shown->disappeared();
            // A sheet the root view closed to make a new one is no dismissal.
            if (weakRoot && weakRoot->dictionaryManagerSheet() == holder->data())
                weakRoot->dictionaryManagerDismissed();
        });
        sheet->setObjectName(QStringLiteral("personal-dictionary-manager-sheet"));
        sheet->setWindowTitle(shown->title());
        // A term typed into Add manually and not yet added is the person's draft.
        sheet->askBeforeDroppingDraft({ [shown] {
                                           return shown->isComposerVisible()
                                               && !(shown->preferred().trimmed().isEmpty() && shown->aliases().trimmed().isEmpty()
                                                   && shown->domain().trimmed().isEmpty());
                                       },
            [shown, holder] {
                // Added, the composer closes; refused, it stays open with the reason on the status line.
                shown->add();
                if (!shown->isComposerVisible())
                    queuedClose(*holder)();
            },
            [shown] { return shown->language(); } });
        *holder = sheet;
        sheet->open();
        shown->appeared();
        return sheet;
    };
}

TarvoSheetFactories::Maker glossary(BootstrapActionsMaker actions)
{
    return [actions = std::move(actions)](TarvoRootViewModel& root, QWidget* window) -> QWidget* {
        AppState& state = root.state();
        auto holder = std::make_shared<QPointer<QWidget>>();
        auto model = std::make_unique<DictionaryBootstrapSheetModel>(
            state, actions ? actions(state) : DictionaryBootstrapActions {}, [holder] { queuedClose(*holder)(); });
        DictionaryBootstrapSheetModel* shown = model.get();
        auto* content = new DictionaryBootstrapSheetWidget(std::move(model));
        QPointer<TarvoRootViewModel> weakRoot(&root);
        auto* sheet = new DictionarySheetWindow(root, window, content, DictionaryBootstrapSheetModel::idealWidth,
            DictionaryBootstrapSheetModel::minimumHeight, [shown, weakRoot, holder] {
                shown->disappeared();
                if (weakRoot && weakRoot->dictionaryBootstrapSheet() == holder->data())
                    weakRoot->dictionaryBootstrapDismissed();
            });
        sheet->setObjectName(QStringLiteral("dictionary-bootstrap-sheet"));
        sheet->setWindowTitle(shown->title());
        *holder = sheet;
        sheet->open();
        shown->appeared();
        return sheet;
    };
}

PersonalDictionaryManagerActions managerActions(CorrectionLearningOperations& operations)
{
    QPointer<CorrectionLearningOperations> held(&operations);
    PersonalDictionaryManagerActions actions;
    actions.addEntry = [held](const QString& preferred, const QString& aliases, const QString& domain,
                           const QString& surface, const QString& entrySource) {
        return held && held->addPersonalDictionaryEntry(preferred, aliases, domain, surface, entrySource);
    };
    actions.updateEntry = [held](const QUuid& id, const QString& preferred, const QString& aliases, const QString& domain,
                              PersonalDictionaryApplicationMode mode, const QString& surface) {
        return held && held->updatePersonalDictionaryEntry(id, preferred, aliases, domain, mode, surface);
    };
    actions.removeEntry = [held](const QUuid& id, const QString& surface) {
        if (held)
            held->removePersonalDictionaryEntry(id, surface);
    };
    actions.restoreEntries = [held](const QList<PersonalDictionaryEntry>& entries,
                                 const QList<CorrectionLearningRecord>& evidence, const QString& surface) {
        return held && held->restorePersonalDictionaryEntries(entries, evidence, surface);
    };
    actions.removeEntries = [held](const QSet<QUuid>& ids, const QString& surface) {
        if (held)
            held->removePersonalDictionaryEntries(ids, surface);
    };
    actions.resetEvidence = [held] {
        if (held)
            held->resetCorrectionLearningEvidence();
    };
    actions.rememberAllPending = [held] {
        if (held)
            held->rememberAllPendingDictionaryItems();
    };
    actions.rememberPending = [held](const QUuid& id) {
        if (held)
            held->rememberPendingDictionaryItem(id);
    };
    actions.removePending = [held](const QUuid& id) {
        if (held)
            held->removePendingDictionaryItem(id);
    };
    actions.confirmationCount = [held](const QUuid& id) { return held ? held->correctionLearningConfirmationCount(id) : 0; };
    return actions;
}

DictionaryBootstrapActions bootstrapActions(CorrectionLearningOperations& operations, AppState& state)
{
    DictionaryBootstrapActions actions;
    QPointer<CorrectionLearningOperations> held(&operations);
    QPointer<AppState> hub(&state);
    actions.generate = [held](const QString& context, const QString& names, const QString& sample,
                           std::function<void(DictionaryBootstrapActions::Result)> done) {
        // A later turn, as an answer would come: the sheet shows its progress first.
        QTimer::singleShot(0, [held, context, names, sample, done = std::move(done)] {
            if (!held)
                return;
            auto suggestions = held->generatePersonalDictionarySuggestions(context, names, sample);
            if (suggestions)
                done(std::move(suggestions).value());
            else
                done(localizedDescription(suggestions.error()));
        });
    };
    actions.importSuggestions = [hub](const QList<SuggestedDictionaryEntry>& suggestions, const QString& source) -> qint64 {
        return hub ? hub->importPersonalDictionarySuggestions(suggestions, source) : 0;
    };
    return actions;
}

} // namespace venkal::dictionary_sheets
