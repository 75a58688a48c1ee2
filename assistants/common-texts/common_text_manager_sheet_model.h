#pragma once

#include "app/assistants/text/common_text_snippet.h"
#include "app/design/feedback/venkal_toast_model.h"
#include "app/localization/interface_language.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

class AppState;

// The snippet manager sheet without a window: the snippets of the workspace in their order, the
// composer that writes a new snippet or edits one, and the sheet's texts. Every change goes
// through the hub's snippet operations, which trim, check, store and report on the status line;
// the composer resets when an operation reports success and keeps its text and mode otherwise.
// Nothing of the composer is stored: closing the sheet discards it. GUI thread.
class CommonTextManagerSheetModel final : public QObject {
    Q_OBJECT
public:
    enum class ComposerMode { hidden, creating, editing };

    static constexpr qreal idealWidth = 760;
    static constexpr qreal minimumHeight = 620;
    static constexpr int contentSpacing = 18;
    static constexpr int contentInset = 24;
    static constexpr int headerSpacing = 12;
    static constexpr int chipSpacing = 8;
    static constexpr int cardInset = 18;
    static constexpr int cardRadius = 12;
    static constexpr int cardSpacing = 12;
    static constexpr int rowSpacing = 16;
    static constexpr int actionSpacing = 10;
    static constexpr int actionSide = 32;
    static constexpr int bodyEditorMinimumHeight = 110;
    static constexpr int emptyStateInset = 28;
    static constexpr const char* surface = "common_text_manager_sheet";

    // Inputs, in order: the hub, whether the composer shows as the sheet appears, where the
    // sheet was opened from (analytics only) and the sheet's close.
    CommonTextManagerSheetModel(AppState& state, bool startsWithComposer, QString entrySource,
        std::function<void()> dismiss, QObject* parent = nullptr);

    // View state.
    const std::optional<QUuid>& editingSnippetID() const { return m_editingSnippetID; }
    const QString& titleText() const { return m_titleText; }
    const QString& bodyText() const { return m_bodyText; }
    bool isComposerVisible() const { return m_isComposerVisible; }
    // Whether the composer's last change is one the sheet eases in or out (0.18 s): the
    // composer button, a row's edit, "Cancel" and a successful save; the sheet's first state
    // and the reset after the edited snippet's deletion come at once.
    bool composerChangeAnimates() const { return m_composerChangeAnimates; }
    static constexpr int composerAnimationMilliseconds = 180;
    ComposerMode composerMode() const;
    const QString& entrySource() const { return m_entrySource; }

    // Derived values, read afresh each time.
    QList<CommonTextSnippet> snippets() const;
    InterfaceLanguage language() const;
    QString text(const QString& chinese, const QString& english) const;
    QString title() const;
    QString closeTitle() const;
    QString composerButtonTitle() const;
    QString composerButtonSymbol() const;
    // The palette's fixed shortcut, by this desktop's key names.
    QString shortcutChip() const;
    // The number of snippets and the unit word for it.
    QString countChip() const;
    QString composerHeading() const;
    QString titleFieldLabel() const;
    QString bodyFieldLabel() const;
    QString cancelTitle() const;
    QString primaryTitle() const;
    QString quickLaunchTitle() const;
    QString emptyTitle() const;
    QString emptyBody() const;

    // Actions.
    // The sheet came on screen / left it, however it was closed.
    void appeared();
    void disappeared();
    // The typing of the two fields.
    void setTitleText(const QString& text);
    void setBodyText(const QString& text);
    // The header's button: opens an empty composer, or resets an open one.
    void toggleComposer();
    void cancelComposer();
    // A row's edit button: the composer edits that snippet, whatever it held.
    void edit(const QUuid& id);
    // The primary button: adds or updates through the hub; true when stored.
    bool save();
    // The composer holds text a close would drop: a new snippet with something typed, or an
    // edited one that no longer reads as stored.
    bool composerHoldsChanges() const;
    // Deletes at once; the deletion can be taken back from where the row stood until another
    // deletion, or until the sheet closes.
    void deleteSnippet(const QUuid& id);
    // The snippet a row's delete removed, with its place in the list, while it can come back.
    struct DeletedSnippet {
        CommonTextSnippet snippet;
        qsizetype position = 0;
    };
    const std::optional<DeletedSnippet>& deletedSnippet() const { return m_deleted; }
    // Puts the deleted snippet back in its place through the hub.
    void undoDelete();
    QString deletedNoticeText() const;
    QString undoTitle() const;
    void copySnippet(const QUuid& id);
    void close();

signals:
    // The composer's mode, its visibility or the fields as the model set them changed.
    void composerChanged();
    // The workspace's snippets changed.
    void snippetsChanged();
    // What the hub answered an add, an edit or a copy, shown in the sheet (a deletion is answered
    // in the row's place, with its way back).
    void answered(const VenkalToastModel& answer);

private:
    void resetComposer(bool animated);
    void answer(quint64 mark, bool succeeded);

    AppState& m_state;
    bool m_startsWithComposer;
    QString m_entrySource;
    std::function<void()> m_dismiss;
    std::optional<QUuid> m_editingSnippetID;
    QString m_titleText;
    QString m_bodyText;
    bool m_isComposerVisible = false;
    bool m_composerChangeAnimates = false;
    std::optional<DeletedSnippet> m_deleted;
};

} // namespace venkal
