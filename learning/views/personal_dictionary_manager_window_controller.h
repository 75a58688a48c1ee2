#pragma once

#include "learning/views/personal_dictionary_manager_model.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace venkal {

class AppState;
class PersonalDictionaryManagerWidget;

// The one top-level window of the personal dictionary manager, beside the main window, to
// which correction learning sends the user. Made hidden and centred once; closing (the
// window's own close or the manager's) only hides it, so the next opening finds the same
// window, where the user left it, with its composer, typing and selection. GUI thread.
class PersonalDictionaryManagerWindowController final : public QObject {
    Q_OBJECT
public:
    static constexpr int contentWidth = 760;
    static constexpr int contentHeight = 680;
    static constexpr int minimumViewWidth = 720;
    static constexpr int minimumViewHeight = 620;
    static constexpr const char* windowName = "personal-dictionary-manager-window";

    PersonalDictionaryManagerWindowController(
        AppState& state, PersonalDictionaryManagerActions actions, QObject* parent = nullptr);
    ~PersonalDictionaryManagerWindowController() override;

    // Titles the window "Personal Dictionary" in `language`, shows it, raises it and activates it.
    void open(InterfaceLanguage language);
    // Hides the window, as its close button does.
    void close();

    QWidget* window() const { return m_window.data(); }
    PersonalDictionaryManagerWidget* manager() const { return m_manager; }
    // "Personal Dictionary" in the language.
    static QString title(InterfaceLanguage language);

private:
    QPointer<QWidget> m_window;
    PersonalDictionaryManagerWidget* m_manager = nullptr;
};

} // namespace venkal
