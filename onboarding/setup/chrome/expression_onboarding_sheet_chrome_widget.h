#pragma once

#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_model.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

#include <functional>


namespace venkal {

class TrackedTextLabel;
struct TarvoPaletteValues;

// The position pill: "P / T" and one capsule per step of the order.
class ExpressionOnboardingProgressPillWidget : public QWidget {
    Q_OBJECT
public:
    explicit ExpressionOnboardingProgressPillWidget(ExpressionOnboardingProgressPill pill, QWidget* parent = nullptr);
    const ExpressionOnboardingProgressPill& pill() const { return m_pill; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExpressionOnboardingProgressPill m_pill;
};

// A flexible space and, from the second step on, the pill. The sheet is a window of its own:
// the window manager draws its controls (close among them) in its frame, so the bar draws none.
class ExpressionOnboardingTopBarWidget : public QWidget {
    Q_OBJECT
public:
    ExpressionOnboardingTopBarWidget(ExpressionOnboardingSheetModel::Step step, InterfaceLanguage language, QWidget* parent = nullptr);
    ExpressionOnboardingProgressPillWidget* pill() const { return m_pill; }

private:
    ExpressionOnboardingProgressPillWidget* m_pill = nullptr;
};

// The dots under the start button, hidden from screen readers.
class ExpressionOnboardingStepDotsWidget : public QWidget {
    Q_OBJECT
public:
    explicit ExpressionOnboardingStepDotsWidget(ExpressionOnboardingStepDots dots, QWidget* parent = nullptr);
    const ExpressionOnboardingStepDots& dots() const { return m_dots; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExpressionOnboardingStepDots m_dots;
};

// The banner row above a step: the tint's dot, the text, on a rounded subtle surface ringed
// with the tint.
class ExpressionOnboardingBannerWidget : public QWidget {
    Q_OBJECT
public:
    explicit ExpressionOnboardingBannerWidget(ExpressionOnboardingSheetModel::Banner banner, QWidget* parent = nullptr);
    const ExpressionOnboardingSheetModel::Banner& banner() const { return m_banner; }
    QColor tint() const;
    TrackedTextLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExpressionOnboardingSheetModel::Banner m_banner;
    TrackedTextLabel* m_label = nullptr;
};

// The wide primary button (Return when it is the page's default) and the quiet text button.
class ExpressionOnboardingWidePrimaryButton : public QAbstractButton {
    Q_OBJECT
public:
    ExpressionOnboardingWidePrimaryButton(QString title, QString systemName, QWidget* parent = nullptr);
    ExpressionOnboardingWideButtonLook look() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
};

class ExpressionOnboardingSecondaryTextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ExpressionOnboardingSecondaryTextButton(QString title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The label's colour and the whole drawing's opacity.
    void setLook(QColor label, qreal opacity);
    void setPixelSize(qreal pixelSize) { m_pixelSize = pixelSize; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_label;
    qreal m_opacity = 1.0;
    qreal m_pixelSize = 13.0;
};

// A small button of a failed practice's actions ("Copy result", "Try again"): its title in
// Figtree semibold 13.5, in the palette's primary text colour, on a rounded capsule of the
// subtle surface with the palette's outline, 32 high and 18 wide on each side of the title.
class ExpressionOnboardingSecondaryActionButton : public ExpressionOnboardingSecondaryTextButton {
    Q_OBJECT
public:
    using ExpressionOnboardingSecondaryTextButton::ExpressionOnboardingSecondaryTextButton;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A rounded card that paints a fill and a rim (none while the rim's colour is clear), both
// chosen at paint time.
class ExpressionOnboardingCardSurface : public QWidget {
    Q_OBJECT
public:
    ExpressionOnboardingCardSurface(std::function<QColor()> fill, std::function<QColor()> outline, qreal radius, QWidget* parent = nullptr,
        qreal rimWidth = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor()> m_fill;
    std::function<QColor()> m_outline;
    qreal m_radius;
    qreal m_rimWidth;
};

// The brand mark by appearance, the application's icon when none is shipped.
class ExpressionOnboardingBrandMarkWidget : public QWidget {
    Q_OBJECT
public:
    explicit ExpressionOnboardingBrandMarkWidget(qreal side, QWidget* parent = nullptr);
    // Whether one of the candidate names was found (else the application's icon is drawn).
    bool foundBrandImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What the sheet's views paint with, read at paint time: the current palette, a colour at a
// share of its opacity, a Figtree face at a size, and the appearance's palette family.
const TarvoPaletteValues& expressionOnboardingPalette();
QColor expressionOnboardingFaded(QColor colour, qreal opacity);
QFont expressionOnboardingFigtree(qreal pixelSize, QFont::Weight weight);
ExpressionOnboardingPaletteFamily expressionOnboardingCurrentFamily();

// The page frame's heading: the logo, the title and an optional subtitle, centred.
QWidget* makeExpressionOnboardingPageHeading(const QString& title, qreal titlePixelSize, qreal titleMinimumScale,
    const std::optional<QString>& subtitle, QWidget* parent);

// A label in a theme face, coloured from the palette when it paints: at most `maxLines`
// lines (0 for any), shrunk down to `minimumScale` before it is cut.
TrackedTextLabel* makeExpressionOnboardingLabel(const QString& text, const QFont& font, std::function<QColor()> colour,
    int maxLines, qreal minimumScale, Qt::Alignment alignment, QWidget* parent);

} // namespace venkal
