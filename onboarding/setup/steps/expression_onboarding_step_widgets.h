#pragma once

#include "onboarding/setup/steps/expression_onboarding_step_models.h"

#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace venkal {

class ExpressionOnboardingSecondaryTextButton;
class ExpressionOnboardingWidePrimaryButton;

// The first page: logo, promise, the two value cards, the start button and the step dots.
class ExpressionOnboardingCoreValueStepWidget : public QWidget {
    Q_OBJECT
public:
    ExpressionOnboardingCoreValueStepWidget(ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent = nullptr);
    ExpressionOnboardingWidePrimaryButton* startButton() const { return m_start; }

private:
    ExpressionOnboardingWidePrimaryButton* m_start = nullptr;
};

// The permissions page; `refresh` redraws it from the sheet in place.
class ExpressionOnboardingPermissionsStepWidget : public QWidget {
    Q_OBJECT
public:
    ExpressionOnboardingPermissionsStepWidget(ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent = nullptr);
    void refresh();
    const ExpressionOnboardingPermissionsStepModel& shown() const { return m_shown; }
    QAbstractButton* cardButton(const QString& identifier) const;
    ExpressionOnboardingWidePrimaryButton* primaryButton() const { return m_primary; }

private:
    ExpressionOnboardingSheetModel& m_sheet;
    InterfaceLanguage m_language;
    ExpressionOnboardingPermissionsStepModel m_shown;
    QList<QWidget*> m_cards;
    ExpressionOnboardingWidePrimaryButton* m_primary = nullptr;
};

// The profile page: the two fields bound to the draft, and the submit button.
class ExpressionOnboardingProfileStepWidget : public QWidget {
    Q_OBJECT
public:
    ExpressionOnboardingProfileStepWidget(ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent = nullptr);
    void refresh();
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* identityField() const { return m_identity; }
    ExpressionOnboardingWidePrimaryButton* submitButton() const { return m_submit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ExpressionOnboardingSheetModel& m_sheet;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_identity = nullptr;
    ExpressionOnboardingWidePrimaryButton* m_submit = nullptr;
};

// The closing choice in the profile's place: Google, or later.
class ExpressionOnboardingFinalSignInWidget : public QWidget {
    Q_OBJECT
public:
    ExpressionOnboardingFinalSignInWidget(ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent = nullptr);
    void refresh();
    QAbstractButton* googleButton() const { return m_google; }
    ExpressionOnboardingSecondaryTextButton* skipButton() const { return m_skip; }
    // The Gmail icon resource was found (else the red envelope stands in for it).
    bool showsGmailIcon() const;

private:
    ExpressionOnboardingSheetModel& m_sheet;
    InterfaceLanguage m_language;
    QAbstractButton* m_google = nullptr;
    ExpressionOnboardingSecondaryTextButton* m_skip = nullptr;
};

} // namespace venkal
