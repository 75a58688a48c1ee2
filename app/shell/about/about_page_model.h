#pragma once

#include "app/localization/interface_language.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace venkal {

class TarvoRootViewModel;

// The About page as plain rules: the hero's texts, the action rows with what their controls
// do, and the actions. Its one piece of state, the contact's "Copied" confirmation, is the root
// view's `contactCopyID`.
class AboutPageModel {
public:
    // The maker's pages and support address, settings of the build. Only https pages count.
    struct Links {
        std::optional<QUrl> privacyPolicy;
        std::optional<QUrl> termsOfService;
        QString supportEmail;

        // From the build settings; a page that is not an https address is left out.
        static Links build();
        static std::optional<QUrl> securePage(const QString& address);
    };

    enum class RowKind { privacyPolicy, termsOfService, contact, checkForUpdates, relaunchOnboarding, resetOnboarding };

    struct Row {
        RowKind kind;
        QString title;
        QString body;
        QString systemName;
        std::optional<QString> leadingIcon;
        QString trailingIcon;
        // A page the control opens; rows without one run their action, if any.
        std::optional<QUrl> destination;
        bool hasAction = false;
        bool actionCopied = false;
        // What the control is called and its hover help (none for the two links).
        QString controlLabel;
        std::optional<QString> controlHelp;
        // The control's icon now: the checkmark while a copy is confirmed.
        QString controlSystemName;
        std::optional<QString> controlDesignIcon;
        // Whether the control can be pressed at all.
        bool isInteractive() const { return destination.has_value() || hasAction; }
    };

    static constexpr const char* fallbackVersion = "0.3.4";

    explicit AboutPageModel(TarvoRootViewModel& root, Links links = Links::build());

    InterfaceLanguage language() const;
    QString text(const QString& chinese, const QString& english) const;

    QString pageTitle() const;
    // Fixed per language (no catalog).
    static QString tagline(InterfaceLanguage language);
    // The bundle's short version when it is a text, else the fallback.
    static QString version();
    // "Version: 1.0.0"; in Chinese "版本号：1.0.0" (full-width colon, no space).
    QString versionString() const;

    // The rows in order; the onboarding rows only while both internal switches are on.
    QList<Row> rows() const;
    const Links& links() const { return m_links; }

    // The row's control was pressed.
    void activate(RowKind kind);
    // Writes the support address to the clipboard; a refused write shows no confirmation.
    void copyContact();
    // Asks the updater; the row then says that the check runs and, once it ended, what it found.
    void checkForUpdates();
    void relaunchOnboarding();
    void requestOnboardingReset();

private:
    TarvoRootViewModel& m_root;
    Links m_links;
    // This page asked for a check: its row shows that check's progress and outcome.
    bool m_updateCheckAsked = false;
};

}  // namespace venkal
