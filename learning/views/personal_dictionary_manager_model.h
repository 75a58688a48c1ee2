#pragma once

#include "app/learning/correction_learning_record.h"
#include "app/learning/dictionary_learning_state.h"
#include "app/learning/personal_dictionary_entry.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

class AppState;
enum class InterfaceLanguage;

// How the manager was opened.
enum class PersonalDictionaryManagerEntryPoint { browse, addManually };

// The operations of the state hub that change the dictionary for the manager and its entry
// editor; each reports its own outcome on the status line. A missing operation does nothing
// (and answers false or 0).
struct PersonalDictionaryManagerActions {
    // preferred, aliases text, domain (all as typed), surface, entry source.
    std::function<bool(const QString&, const QString&, const QString&, const QString&, const QString&)> addEntry;
    // id, preferred, aliases text, domain (as typed), mode, surface.
    std::function<bool(const QUuid&, const QString&, const QString&, const QString&, PersonalDictionaryApplicationMode,
        const QString&)>
        updateEntry;
    std::function<void(const QUuid&, const QString&)> removeEntry;
    // Deleted entries put back with the evidence deleted with them, as Undo asks; entries, their
    // evidence, surface. True once any is stored again.
    std::function<bool(const QList<PersonalDictionaryEntry>&, const QList<CorrectionLearningRecord>&, const QString&)>
        restoreEntries;
    std::function<void(const QSet<QUuid>&, const QString&)> removeEntries;
    std::function<void()> resetEvidence;
    std::function<void()> rememberAllPending;
    std::function<void(const QUuid&)> rememberPending;
    std::function<void(const QUuid&)> removePending;
    // The confirmations of an entry; without it the model counts the hub's evidence itself.
    std::function<int(const QUuid&)> confirmationCount;
};

// The personal dictionary manager as plain state: the hub's entries with their usage, the
// pending review items, the sheet's own view state (selection, composer, editor hand-over),
// every text in the interface language, and the user's actions, each one call into the hub.
// It keeps no copy of the dictionary: every read goes to the hub, and stateChanged() follows
// the hub's changes. GUI thread.
class PersonalDictionaryManagerModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* surface = "dictionary_manager_sheet";
    // The composer opens and closes along an ease-in-out curve of this many seconds.
    static constexpr double composerAnimationDuration = 0.18;

    enum class ChipKind { domain, applicationMode, source, enhancedOnly, usage, confirmations };
    struct Chip {
        ChipKind kind;
        QString text;
    };

    PersonalDictionaryManagerModel(AppState& state, PersonalDictionaryManagerEntryPoint entryPoint,
        std::function<void()> onClose, PersonalDictionaryManagerActions actions, QObject* parent = nullptr);
    ~PersonalDictionaryManagerModel() override;

    AppState& state() const { return m_state; }
    PersonalDictionaryManagerEntryPoint entryPoint() const { return m_entryPoint; }
    const PersonalDictionaryManagerActions& actions() const { return m_actions; }
    InterfaceLanguage language() const;
    // A Chinese and English pair in the interface language.
    QString text(const QString& chinese, const QString& english) const;

    // ---- Inputs, read from the hub on every call
    const QList<PersonalDictionaryEntry>& storedEntries() const;
    // The stored entries in stored order with the recorded usage folded in, for display.
    QList<PersonalDictionaryEntry> displayedEntries() const;
    QList<DictionaryLearningPendingItem> visiblePending() const;
    int entryCount() const;
    QSet<QUuid> allEntryIDs() const;
    bool hasEvidence() const;
    bool isOutcomeUnknown() const;
    // The list shows when there is an entry, a visible pending item or a deleted entry's way
    // back; else the empty state.
    bool showsList() const;

    // ---- View state
    const std::optional<PersonalDictionaryEntry>& editingEntry() const { return m_editingEntry; }
    bool isSelecting() const { return m_isSelecting; }
    const QSet<QUuid>& selectedEntryIDs() const { return m_selectedEntryIDs; }
    bool isComposerVisible() const { return m_isComposerVisible; }
    const QString& composerEntrySource() const { return m_composerEntrySource; }
    const QString& preferred() const { return m_preferred; }
    const QString& aliases() const { return m_aliases; }
    const QString& domain() const { return m_domain; }
    bool isPreferredFieldFocused() const { return m_isPreferredFieldFocused; }
    void setPreferred(const QString& value);
    void setAliases(const QString& value);
    void setDomain(const QString& value);
    void setPreferredFieldFocused(bool value);

    // ---- Texts
    QString title() const;
    QString subtitle() const;
    QString closeLabel() const;
    QString composerToggleTitle() const;
    QString composerToggleSymbol() const;
    QString selectTitle() const;
    QString selectAllTitle() const;
    QString deleteSelectedTitle() const;
    QString doneTitle() const;
    QString composerTitle() const;
    QString preferredFieldTitle() const;
    QString aliasesFieldTitle() const;
    QString domainFieldTitle() const;
    QString cancelTitle() const;
    QString addTitle() const;
    QString emptyTitle() const;
    QString emptyDescription() const;
    QString resetTitle() const;
    QString resetHint() const;
    QString outcomeNotice() const;
    QString pendingAccessibilityLabel() const;
    QString pendingSectionTitle() const;
    QString rememberAllTitle() const;
    QString removePendingTitle() const;
    QString rememberPendingTitle() const;
    // One pending line: observed, " → ", preferred; for assistive technology with ", ".
    static QString pendingLine(const DictionaryLearningPendingItem& item);
    static QString pendingAccessibilityLine(const DictionaryLearningPendingItem& item);

    // ---- One entry row
    QString aliasesDescription(const PersonalDictionaryEntry& entry) const;
    QList<Chip> chips(const PersonalDictionaryEntry& entry) const;
    int confirmationCount(const QUuid& entryID) const;
    QString selectionAccessibilityLabel(const PersonalDictionaryEntry& entry) const;
    QString editAccessibilityLabel(const PersonalDictionaryEntry& entry) const;
    QString deleteAccessibilityLabel(const PersonalDictionaryEntry& entry) const;
    bool isSelected(const QUuid& entryID) const { return m_selectedEntryIDs.contains(entryID); }
    // More than 50 characters or more than 5 words.
    static bool isEnhancedOnly(const PersonalDictionaryEntry& entry);

    // ---- The user's actions
    // The sheet was shown / went away: the screen view and the modal events.
    void appeared();
    void disappeared();
    void close();
    void showComposer(const QString& source);
    void hideComposer();
    void toggleComposer();
    void add();
    void beginSelecting();
    void endSelecting();
    void toggleSelectAll();
    void deleteSelectedEntries();
    void toggleSelection(const QUuid& entryID);
    void resetEvidence();
    void rememberAllPending();
    void rememberPending(const QUuid& itemID);
    void removePending(const QUuid& itemID);
    // The edit button: the stored entry with the row's id, else the row's own copy.
    void editEntry(const PersonalDictionaryEntry& row);
    void editorClosed();
    // Deletes the row's entry at once; the deletion can be taken back from where the row stood
    // until another deletion or the sheet goes. "Delete selected" is taken back the same way.
    void deleteEntry(const QUuid& entryID);
    // The entries the last deletion removed (in shown order), their evidence and the place of
    // the first among the shown entries, while they can come back.
    struct DeletedEntry {
        QList<PersonalDictionaryEntry> entries;
        QList<CorrectionLearningRecord> evidence;
        qsizetype position = 0;
    };
    const std::optional<DeletedEntry>& deletedEntry() const { return m_deleted; }
    // Puts the deleted entries back through the hub.
    void undoDelete();
    QString deletedNoticeText() const;
    QString undoTitle() const;

signals:
    // Any input, view state or text may have changed.
    void stateChanged();
    // The composer opened: its preferred field takes the caret.
    void composerFocusRequested();
    void editingEntryChanged();

private:
    void entriesChanged();
    // Notes what Undo needs of the shown entries with these ids, runs the hub's deletion, and
    // keeps as the way back what it removed (the earlier way back when it removed nothing).
    void deleteShown(const QSet<QUuid>& ids, const std::function<void()>& remove);

    AppState& m_state;
    PersonalDictionaryManagerEntryPoint m_entryPoint;
    std::function<void()> m_onClose;
    PersonalDictionaryManagerActions m_actions;

    std::optional<PersonalDictionaryEntry> m_editingEntry;
    bool m_isSelecting = false;
    QSet<QUuid> m_selectedEntryIDs;
    bool m_isComposerVisible = false;
    QString m_composerEntrySource;
    QString m_preferred;
    QString m_aliases;
    QString m_domain;
    bool m_isPreferredFieldFocused = false;
    bool m_appeared = false;
    std::optional<DeletedEntry> m_deleted;
};

} // namespace venkal
