#pragma once

#include "app/localization/interface_language.h"
#include "app/settings/expression_input_language.h"
#include "app/shell/settings/settings_menu_option.h"
#include "app/shell/tarvo_appearance_mode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

class AppState;
struct ExpressionInputPreferences;

// The theme menu: three families offered (dark, light, creative); every stored mode shows as
// its family, and a choice writes the family.
namespace appearance_mode_selector {

// dark, light, creative, titled in the language.
QList<SettingsMenuOptionOf<TarvoAppearanceMode>> options(InterfaceLanguage language);
// The family of the stored mode.
TarvoAppearanceMode selection(const AppState& state);
// Writes the family of `mode` into the settings and runs the settings reaction with the
// record it replaced: saved every time, the palette re-applied only when the mode changed.
void select(AppState& state, TarvoAppearanceMode mode);

} // namespace appearance_mode_selector

// The Settings page as plain rules over the hub: its texts in the interface language, the
// options of its menus, the state of its controls, the shortcut-failure notice and the writes
// of its controls. It keeps no state: every read goes to the hub, every control writes back at
// once (input preferences by one workspace assignment, the interface language by a settings
// write and the settings reaction).
class SettingsPageModel {
public:
    // The notice lists at most this many failed shortcuts; the rest are counted in one line.
    static constexpr int listedShortcutFailures = 4;

    explicit SettingsPageModel(AppState& state);

    AppState& state() const { return m_state; }
    InterfaceLanguage language() const;
    // A Chinese and English pair in the interface language.
    QString text(const QString& chinese, const QString& english) const;

    // The title of the context-sharing switch, fixed per language (no catalog).
    static QString shareAppContextTitle(InterfaceLanguage language);
    // Every spoken language in declaration order, titled in the interface language.
    QList<SettingsMenuOptionOf<ExpressionInputLanguage>> inputLanguageOptions() const;
    // Every interface language in its own name, whatever the current one.
    static QList<SettingsMenuOptionOf<InterfaceLanguage>> interfaceLanguageOptions();

    // ---- The controls' values and writes

    ExpressionInputPreferences inputPreferences() const;
    void setMultilingualInputEnabled(bool enabled);
    void setContextSharingEnabled(bool enabled);
    void setInputLanguage(ExpressionInputLanguage language);
    // Choosing the language already shown writes and saves the settings again.
    void setInterfaceLanguage(InterfaceLanguage language);

    bool microphoneGranted() const;
    bool accessibilityGranted() const;
    // Start the hub's permission request and return at once; the rows follow the hub's
    // permission snapshot, never the request's answer.
    void authorizeMicrophone();
    void authorizeAccessibility();

    // ---- The shortcut-failure notice

    struct ShortcutFailureNotice {
        QString headline;
        // "• owner · shortcut" for the first four failures, then the overflow line.
        QStringList lines;
        // What to do about the first failure.
        QString guidance;

        bool operator==(const ShortcutFailureNotice&) const = default;
    };
    // None while every shortcut is registered.
    std::optional<ShortcutFailureNotice> shortcutFailureNotice() const;

private:
    void storeInputPreferences(const ExpressionInputPreferences& preferences);

    AppState& m_state;
};

}  // namespace venkal
