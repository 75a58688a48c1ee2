#pragma once

#include "app/localization/interface_language.h"
#include "learning/views/personal_dictionary_manager_model.h"
#include "ui-kit/animation/animated_value.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace venkal {

namespace dictionary_view {
class LazyRowList;
}

// The personal dictionary manager: header with the composer toggle, the selection controls,
// the evidence reset row and the outcome notice; the add-manually composer; then the list
// (pending review section and one card per entry) or the empty state. It redraws from the
// model whenever the hub's lists change; the composer's fields live across redraws, and so
// do the list, its scroll position and the entry cards that show the same as before. Only
// the cards near the visible part of the list are built (a dictionary may hold thousands). The entry
// editor opens as a window-modal sheet over this view's window while the model's editingEntry
// is set. Children carry the names "header", "composer-toggle", "select", "select-all",
// "delete-selected", "selection-done", "reset-evidence", "outcome-notice", "composer",
// "composer-preferred", "composer-domain", "composer-aliases", "composer-cancel",
// "composer-add", "list", "pending-section", "remember-all", "pending-<index>",
// "entry-<index>" (with "edit", "delete", "select-toggle", "preferred", "aliases",
// "chip-<kind>"), "empty-state" and "empty-add".
class PersonalDictionaryManagerWidget : public QWidget {
    Q_OBJECT
public:
    explicit PersonalDictionaryManagerWidget(
        std::unique_ptr<PersonalDictionaryManagerModel> model, QWidget* parent = nullptr);
    ~PersonalDictionaryManagerWidget() override;

    PersonalDictionaryManagerModel& model() const { return *m_model; }
    // The entry editor's sheet while it is open.
    QDialog* editorSheet() const { return m_editor.data(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* buildHeader();
    QWidget* buildComposer();
    QWidget* buildList();
    void fillList();
    QString rowSignature(const PersonalDictionaryEntry& entry) const;
    QWidget* buildPendingSection(const QList<DictionaryLearningPendingItem>& items);
    QWidget* buildEntryRow(const PersonalDictionaryEntry& entry, int index);
    QWidget* buildDeletedNotice(const PersonalDictionaryEntry& entry);
    // A deletion leaves the keyboard on the way back in the row's place; that way taken, on the
    // restored row's delete.
    void focusAfterDeletion(const std::optional<QUuid>& before);
    void focusInHeader(const QString& control);
    QWidget* buildEmptyState();
    void syncEditor();
    // Eases the composer open or shut when the model shows or hides it.
    void revealComposer(bool visible);
    void applyComposerReveal();

    std::unique_ptr<PersonalDictionaryManagerModel> m_model;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_composer = nullptr;
    // 0 shut, 1 open: the composer is cut to that share of its height while it moves.
    AnimatedValue m_composerReveal;
    QTimer* m_composerTick = nullptr;
    QLineEdit* m_composerPreferred = nullptr;
    QLineEdit* m_composerAliases = nullptr;
    QLineEdit* m_composerDomain = nullptr;
    QWidget* m_content = nullptr;
    // The list's rows while the content is the list.
    dictionary_view::LazyRowList* m_entryList = nullptr;
    InterfaceLanguage m_composerLanguage {};
    QPointer<QDialog> m_editor;
    bool m_rebuildQueued = false;
    // The deleted entry whose way back the list shows.
    std::optional<QUuid> m_shownDeleted;
};

} // namespace venkal
