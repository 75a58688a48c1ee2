#pragma once

#include "app/assistants/workspace/expression_profile.h"
#include "app/localization/studio_copy.h"

#include <functional>

namespace venkal {

class AppState;
enum class InterfaceLanguage;

// The profile sheet as plain rules: the draft, whether it changed, the avatar picker, the
// confirmation before closing, and the ways out. Nothing is written anywhere before a save.
class StarterPackRegenerationSheetModel {
public:
    static constexpr const char* analyticsSource = "agents_page";

    struct Host {
        // Closes the sheet.
        std::function<void()> dismiss;
        // Opens the personal dictionary once the sheet is gone.
        std::function<void()> openDictionary;
    };

    // `initial` is the workspace's profile as the host passes it; it is compared normalized.
    StarterPackRegenerationSheetModel(AppState& state, const ExpressionProfile& initial, Host host);

    InterfaceLanguage language() const;
    QString text(StudioCopy::Key key) const;

    const ExpressionProfile& draft() const { return m_draft; }
    const ExpressionProfile& initialProfile() const { return m_initial; }
    void setDraftDisplayName(const QString& name);
    void setDraftIdentity(const QString& identity);
    // The draft's name as the avatars show it, trimmed.
    QString avatarName() const { return m_draft.displayName.trimmed(); }
    // The normalized draft differs from the profile the sheet opened with.
    bool isChanged() const;

    bool showsAvatarPicker() const { return m_showsAvatarPicker; }
    void toggleAvatarPicker();
    void showAvatarPicker();
    void hideAvatarPicker();
    // Picks the style and closes the picker; the current style again changes nothing else.
    void chooseAvatar(VenkalProfileAvatarStyle style);

    bool confirmsClose() const { return m_confirmsClose; }
    bool opensDictionaryAfterClose() const { return m_opensDictionaryAfterClose; }

    // Shown: logs the opening with whether the stored profile holds anything.
    void appeared();
    // The header's close, Escape, Cancel (false) and the dictionary row (true): an unchanged
    // draft closes at once (the dictionary first, when asked); a changed one asks first.
    void requestClose(bool openDictionary);
    // A changed draft is stored normalized, then the dictionary opens if it was asked for, then
    // the sheet closes; an unchanged draft does nothing.
    void saveProfile();
    // The confirmation's three answers.
    void confirmSave();
    void confirmDiscard();
    void keepEditing();

    // Runs after every change of what the sheet shows.
    std::function<void()> changed;

private:
    void close();
    void notify();

    AppState& m_state;
    ExpressionProfile m_initial;
    ExpressionProfile m_draft;
    Host m_host;
    bool m_showsAvatarPicker = false;
    bool m_confirmsClose = false;
    bool m_opensDictionaryAfterClose = false;
};

}  // namespace venkal
