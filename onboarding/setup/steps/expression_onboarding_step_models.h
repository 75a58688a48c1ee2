#pragma once

#include "app/localization/interface_language.h"
#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_model.h"
#include "onboarding/setup/expression_onboarding_sheet_model.h"

#include <QColor>
#include <QList>
#include <QString>

namespace venkal {

// The first page: the one-line promise, two value cards and the start button.
struct ExpressionOnboardingCoreValueStepModel {
    struct Pillar {
        QString systemName;
        QString title;
        QString body;
    };

    static QString title(InterfaceLanguage language);
    static QList<Pillar> pillars(InterfaceLanguage language);

    static constexpr qreal maximumWidth = 900.0;
    static constexpr qreal titlePixelSize = 28.0;
    static constexpr qreal titleMinimumScale = 0.7;
    static constexpr qreal titleMaximumWidth = 760.0;
    static constexpr qreal pillarsMaximumWidth = 840.0;
    static constexpr qreal pillarMinimumHeight = 112.0;
    static constexpr qreal pillarTextMinimumScale = 0.76;
};

// The permissions page: two cards from the permissions the sheet goes by, the trust footer and
// the primary button in its three states.
struct ExpressionOnboardingPermissionsStepModel {
    enum class Accent { textPrimary, textSecondary };
    enum class State { waiting, requesting, ready };
    struct Card {
        QString identifier;
        QString title;
        QString body;
        QString systemName;
        Accent accent = Accent::textPrimary;
        bool granted = false;
        QString buttonTitle;
    };
    // The colour roles of a card and its button, by granted flag and palette family.
    struct CardLook {
        enum class Role { textPrimary, accent, white, subtleSurface, appBackgroundBottom, card, outline, fillDefault, neutralStrongFill, clear };
        Role iconColour;
        Role iconDisc;
        qreal iconDiscOpacity = 1;
        Role buttonLabel;
        Role buttonFill;
        qreal buttonFillOpacity = 1;
        Role buttonOutline;
        qreal buttonOutlineOpacity = 1;
        Role cardFill;
        qreal cardFillOpacity = 1;
        Role cardOutline;
        qreal cardOutlineOpacity = 1;
    };

    static ExpressionOnboardingPermissionsStepModel of(const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language);
    static CardLook look(const Card& card, ExpressionOnboardingPaletteFamily family);

    QString title;
    QList<Card> cards;
    QString trust;
    State state = State::waiting;
    QString primaryTitle;
    bool primaryEnabled = true;

    static constexpr qreal maximumWidth = 900.0;
    static constexpr qreal panelMaximumWidth = 800.0;
    static constexpr qreal titlePixelSize = 24.0;
    static constexpr qreal cardMinimumHeight = 84.0;
};

// The profile page: the name and the optional identity, and the button that submits them.
struct ExpressionOnboardingProfileStepModel {
    static ExpressionOnboardingProfileStepModel of(const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language);
    static QString buttonTitle(InterfaceLanguage language);

    QString title;
    QString nameLabel;
    QString namePlaceholder;
    QString identityLabel;
    QString identityPlaceholder;
    QString button;
    bool buttonEnabled = false;

    static constexpr qreal maximumWidth = 1020.0;
    static constexpr qreal contentMaximumWidth = 960.0;
    static constexpr qreal fieldHeight = 42.0;
};

// The closing choice without an account: Google, or later.
struct ExpressionOnboardingFinalSignInModel {
    static ExpressionOnboardingFinalSignInModel of(const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language);
    static QString googleTitle(InterfaceLanguage language);
    static QString skipTitle(InterfaceLanguage language);

    QString google;
    QString skip;
    bool busy = false;

    qreal googleOpacity() const { return busy ? 0.72 : 1.0; }
    qreal skipOpacity() const { return busy ? 0.68 : 1.0; }
    static inline const QColor gmailRed = QColor(234, 67, 53);
    static constexpr qreal maximumWidth = 420.0;
};

} // namespace venkal
