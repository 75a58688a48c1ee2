#include "onboarding/setup/steps/expression_onboarding_step_widgets.h"

#include "app/design/controls/text/venkal_text_field_widget.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_design.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_widget.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/tracked_text.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace venkal {

namespace {

using PermissionsStep = ExpressionOnboardingPermissionsStepModel;

const TarvoPaletteValues& stepPalette()
{
    return expressionOnboardingPalette();
}

QColor faded(QColor colour, qreal opacity)
{
    return expressionOnboardingFaded(colour, opacity);
}

QFont stepFigtree(qreal size, QFont::Weight weight)
{
    return expressionOnboardingFigtree(size, weight);
}

ExpressionOnboardingPaletteFamily stepFamily()
{
    return expressionOnboardingCurrentFamily();
}

// A column limited to `maximumWidth` and centred in whatever width it gets.
QVBoxLayout* centredColumn(QWidget* page, qreal maximumWidth, int spacing)
{
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(page);
    inner->setMaximumWidth(int(maximumWidth));
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // As wide as the page allows up to the limit, the rest shared on both sides.
    outer->addStretch(0);
    outer->addWidget(inner, 1);
    outer->addStretch(0);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Adds `part`, narrower at most than the page's column, centred in it as the heading above it
// is: a box layout puts what it cannot widen at its leading edge. Centred by stretches, not by
// alignment, so that the part keeps the width its wrapped lines were planned for.
void addCentred(QVBoxLayout* column, QWidget* part)
{
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(0);
    centred->addWidget(part, 1);
    centred->addStretch(0);
    column->addLayout(centred);
}

// A disc with a symbol on it, both coloured at paint time.
class ExpressionOnboardingIconDisc final : public QWidget {
public:
    ExpressionOnboardingIconDisc(QString symbol, qreal pixelSize, std::function<QColor()> fill, std::function<QColor()> colour, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_pixelSize(pixelSize)
        , m_fill(std::move(fill))
        , m_colour(std::move(colour))
    {
        setFixedSize(48, 48);
    }
    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol)
    {
        m_symbol = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor outline = TarvoPalette::shared().outline();
        painter.setPen(outline.alpha() > 0 ? QPen(outline, 1.0) : QPen(Qt::NoPen));
        painter.setBrush(m_fill());
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        VenkalSymbolCatalog::shared().paint(painter, QRectF(rect()), m_symbol, m_colour(), m_pixelSize);
    }

private:
    QString m_symbol;
    qreal m_pixelSize;
    std::function<QColor()> m_fill;
    std::function<QColor()> m_colour;
};

QColor roleColour(PermissionsStep::CardLook::Role role, const QColor& accent)
{
    using Role = PermissionsStep::CardLook::Role;
    const TarvoPaletteValues& palette = stepPalette();
    switch (role) {
    case Role::textPrimary:
        return palette.textPrimary;
    case Role::accent:
        return accent;
    case Role::white:
        return Qt::white;
    case Role::subtleSurface:
        return palette.subtleSurface;
    case Role::appBackgroundBottom:
        return palette.appBackgroundBottom;
    case Role::card:
        return palette.card;
    case Role::outline:
        return TarvoPalette::shared().outline();
    case Role::fillDefault:
        return VenkalColorTokens::current().fillDefault;
    case Role::neutralStrongFill:
        return palette.neutralStrongFill;
    case Role::clear:
        break;
    }
    return Qt::transparent;
}

// The small button on a permission card.
class ExpressionOnboardingPermissionButton final : public QAbstractButton {
public:
    ExpressionOnboardingPermissionButton(std::function<PermissionsStep::CardLook()> look, std::function<QColor()> accent, QWidget* parent)
        : QAbstractButton(parent)
        , m_look(std::move(look))
        , m_accent(std::move(accent))
    {
        setFixedSize(104, 32);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const PermissionsStep::CardLook look = m_look();
        const QColor accent = m_accent();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 12);
        painter.fillPath(shape, faded(roleColour(look.buttonFill, accent), look.buttonFillOpacity));
        const QColor outline = faded(roleColour(look.buttonOutline, accent), look.buttonOutlineOpacity);
        if (outline.alpha() > 0) {
            painter.setPen(QPen(outline, 1.2));
            painter.drawPath(shape);
        }
        if (hasFocus()) {
            painter.setPen(QPen(faded(stepPalette().textPrimary, 0.5), 2.0));
            painter.drawPath(shape);
        }
        painter.setFont(stepFigtree(12, QFont::DemiBold));
        painter.setPen(roleColour(look.buttonLabel, accent));
        painted_text::draw(painter, rect(), Qt::AlignCenter, text());
    }

private:
    std::function<PermissionsStep::CardLook()> m_look;
    std::function<QColor()> m_accent;
};

QColor accentColour(PermissionsStep::Accent accent)
{
    return accent == PermissionsStep::Accent::textPrimary ? stepPalette().textPrimary : stepPalette().textSecondary;
}

} // namespace

// ---- Core value

ExpressionOnboardingCoreValueStepWidget::ExpressionOnboardingCoreValueStepWidget(
    ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent)
    : QWidget(parent)
{
    using Model = ExpressionOnboardingCoreValueStepModel;
    setObjectName(QStringLiteral("expression-onboarding-core-value"));
    QVBoxLayout* column = centredColumn(this, Model::maximumWidth, 20);
    column->addWidget(makeExpressionOnboardingPageHeading(Model::title(language), Model::titlePixelSize, Model::titleMinimumScale,
        std::nullopt, this));
    auto* pillars = new QHBoxLayout;
    pillars->setSpacing(16);
    pillars->setContentsMargins(0, 24, 0, 0);
    int index = 0;
    for (const Model::Pillar& pillar : Model::pillars(language)) {
        auto* card = new ExpressionOnboardingCardSurface([] { return stepPalette().card; }, [] { return TarvoPalette::shared().outline(); },
            12, this);
        card->setObjectName(QStringLiteral("expression-onboarding-pillar-%1").arg(++index));
        card->setMinimumHeight(int(Model::pillarMinimumHeight));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(22, 0, 22, 0);
        row->setSpacing(16);
        row->addWidget(new ExpressionOnboardingIconDisc(pillar.systemName, 24, [] { return VenkalColorTokens::current().fillDefault; },
            [] { return stepPalette().textPrimary; }, card));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(8);
        texts->addStretch(1);
        auto* title = makeExpressionOnboardingLabel(pillar.title, stepFigtree(15, QFont::Bold), [] { return stepPalette().textPrimary; }, 1,
            Model::pillarTextMinimumScale, Qt::AlignLeft | Qt::AlignVCenter, card);
        title->setObjectName(QStringLiteral("expression-onboarding-pillar-title"));
        texts->addWidget(title);
        texts->addWidget(makeExpressionOnboardingLabel(pillar.body, stepFigtree(13, QFont::Medium), [] { return stepPalette().textSecondary; },
            2, Model::pillarTextMinimumScale, Qt::AlignLeft | Qt::AlignTop, card));
        texts->addStretch(1);
        row->addLayout(texts, 1);
        pillars->addWidget(card, 1);
    }
    auto* pillarRow = new QWidget(this);
    pillarRow->setLayout(pillars);
    pillarRow->setMaximumWidth(int(Model::pillarsMaximumWidth));
    column->addWidget(pillarRow, 0, Qt::AlignHCenter);
    pillarRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    column->addSpacing(16);
    m_start = new ExpressionOnboardingWidePrimaryButton(ExpressionOnboardingSheetModel::setupButtonTitle(language), QStringLiteral("arrow.right"), this);
    m_start->setObjectName(QStringLiteral("expression-onboarding-start"));
    connect(m_start, &QAbstractButton::clicked, &sheet, [&sheet] { sheet.beginSetup(); });
    column->addWidget(m_start, 0, Qt::AlignHCenter);
    column->addWidget(new ExpressionOnboardingStepDotsWidget(ExpressionOnboardingStepDots::of(sheet.currentStep()), this), 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// ---- Permissions

ExpressionOnboardingPermissionsStepWidget::ExpressionOnboardingPermissionsStepWidget(
    ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_language(language)
    , m_shown(PermissionsStep::of(sheet, language))
{
    setObjectName(QStringLiteral("expression-onboarding-permissions"));
    QVBoxLayout* column = centredColumn(this, PermissionsStep::maximumWidth, 20);
    column->addWidget(makeExpressionOnboardingPageHeading(m_shown.title, PermissionsStep::titlePixelSize, 0.72, std::nullopt, this));
    auto* panel = new QVBoxLayout;
    panel->setSpacing(16);
    for (qsizetype at = 0; at < m_shown.cards.size(); ++at) {
        const PermissionsStep::Card& card = m_shown.cards.at(at);
        const auto current = [this, at] { return m_shown.cards.at(at); };
        const auto accent = [current] { return accentColour(current().accent); };
        const auto look = [current] { return PermissionsStep::look(current(), stepFamily()); };
        auto* surface = new ExpressionOnboardingCardSurface(
            [look, accent] { return faded(roleColour(look().cardFill, accent()), look().cardFillOpacity); },
            [look, accent] { return faded(roleColour(look().cardOutline, accent()), look().cardOutlineOpacity); }, 12, this);
        surface->setObjectName(QStringLiteral("expression-onboarding-permission-") + card.identifier);
        surface->setMinimumHeight(int(PermissionsStep::cardMinimumHeight));
        auto* row = new QHBoxLayout(surface);
        row->setContentsMargins(22, 12, 22, 12);
        row->setSpacing(18);
        auto* disc = new ExpressionOnboardingIconDisc(card.systemName, 22,
            [look, accent] { return faded(roleColour(look().iconDisc, accent()), look().iconDiscOpacity); },
            [look, accent] { return roleColour(look().iconColour, accent()); }, surface);
        disc->setObjectName(QStringLiteral("expression-onboarding-permission-icon"));
        row->addWidget(disc);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(8);
        texts->addWidget(makeExpressionOnboardingLabel(card.title, stepFigtree(15, QFont::Bold), [] { return stepPalette().textPrimary; }, 1,
            0.76, Qt::AlignLeft | Qt::AlignVCenter, surface));
        texts->addWidget(makeExpressionOnboardingLabel(card.body, stepFigtree(13, QFont::Medium), [] { return stepPalette().textSecondary; },
            2, 0.78, Qt::AlignLeft | Qt::AlignTop, surface));
        row->addLayout(texts, 1);
        row->addSpacing(12);
        auto* button = new ExpressionOnboardingPermissionButton(look, accent, surface);
        button->setObjectName(QStringLiteral("expression-onboarding-permission-button"));
        const bool microphone = card.identifier == QLatin1String("microphone");
        connect(button, &QAbstractButton::clicked, this, [this, microphone] {
            if (microphone)
                m_sheet.enableMicrophonePermission();
            else
                m_sheet.enableAccessibilityPermission();
        });
        row->addWidget(button);
        panel->addWidget(surface);
        m_cards.append(surface);
    }
    auto* body = new QVBoxLayout;
    body->setSpacing(14);
    body->addLayout(panel);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(9);
    footer->addStretch(1);
    auto* lock = new ExpressionOnboardingIconDisc(QStringLiteral("lock.shield"), 18, [] { return QColor(Qt::transparent); },
        [] { return stepPalette().textSecondary; }, this);
    lock->setFixedSize(22, 22);
    footer->addWidget(lock);
    auto* trust = makeExpressionOnboardingLabel(m_shown.trust, stepFigtree(13, QFont::Medium), [] { return stepPalette().textSecondary; }, 2,
        0.76, Qt::AlignHCenter | Qt::AlignVCenter, this);
    trust->setObjectName(QStringLiteral("expression-onboarding-permission-trust"));
    footer->addWidget(trust);
    footer->addStretch(1);
    body->addLayout(footer);
    m_primary = new ExpressionOnboardingWidePrimaryButton(m_shown.primaryTitle, QString(), this);
    m_primary->setObjectName(QStringLiteral("expression-onboarding-permissions-primary"));
    connect(m_primary, &QAbstractButton::clicked, this, [this] { m_sheet.permissionsPrimaryAction(); });
    body->addWidget(m_primary, 0, Qt::AlignHCenter);
    auto* holder = new QWidget(this);
    holder->setLayout(body);
    holder->setMaximumWidth(int(PermissionsStep::panelMaximumWidth));
    addCentred(column, holder);
    column->addStretch(1);
    refresh();
}

QAbstractButton* ExpressionOnboardingPermissionsStepWidget::cardButton(const QString& identifier) const
{
    for (QWidget* card : m_cards)
        if (card->objectName().endsWith(identifier))
            return card->findChild<QAbstractButton*>(QStringLiteral("expression-onboarding-permission-button"));
    return nullptr;
}

void ExpressionOnboardingPermissionsStepWidget::refresh()
{
    m_shown = PermissionsStep::of(m_sheet, m_language);
    for (qsizetype at = 0; at < m_cards.size() && at < m_shown.cards.size(); ++at) {
        const PermissionsStep::Card& card = m_shown.cards.at(at);
        if (auto* button = m_cards.at(at)->findChild<QAbstractButton*>(QStringLiteral("expression-onboarding-permission-button"))) {
            button->setText(card.buttonTitle);
            button->setAccessibleName(card.title + QStringLiteral(": ") + card.buttonTitle);
            button->setEnabled(!card.granted);
        }
        if (auto* disc = m_cards.at(at)->findChild<ExpressionOnboardingIconDisc*>(QStringLiteral("expression-onboarding-permission-icon")))
            disc->setSymbol(card.granted ? QStringLiteral("checkmark") : card.systemName);
        m_cards.at(at)->update();
    }
    m_primary->setText(m_shown.primaryTitle);
    m_primary->setAccessibleName(m_shown.primaryTitle);
    m_primary->setEnabled(m_shown.primaryEnabled);
    m_primary->update();
}

// ---- Profile

ExpressionOnboardingProfileStepWidget::ExpressionOnboardingProfileStepWidget(
    ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
{
    using Model = ExpressionOnboardingProfileStepModel;
    using Focus = ExpressionOnboardingSheetModel::ProfileFieldFocus;
    const Model shown = Model::of(sheet, language);
    setObjectName(QStringLiteral("expression-onboarding-profile"));
    QVBoxLayout* column = centredColumn(this, Model::maximumWidth, 20);
    column->addWidget(makeExpressionOnboardingPageHeading(shown.title, 24, 0.82, std::nullopt, this));
    const bool light = stepFamily() == ExpressionOnboardingPaletteFamily::light;
    auto* panel = new ExpressionOnboardingCardSurface([light] { return light ? stepPalette().card : faded(stepPalette().subtleSurface, 0.98); },
        [light] { return light ? QColor(Qt::transparent) : QColor(255, 255, 255, qRound(0.1 * 255)); }, 12, this);
    panel->setObjectName(QStringLiteral("expression-onboarding-profile-panel"));
    panel->setMaximumWidth(int(Model::contentMaximumWidth));
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(28, 14, 28, 14);
    rows->setSpacing(16);
    const auto field = [&](const QString& label, const QString& placeholder, const QString& text, const char* name) {
        auto* row = new QVBoxLayout;
        row->setSpacing(6);
        row->addWidget(makeExpressionOnboardingLabel(label, stepFigtree(11.5, QFont::DemiBold), [] { return stepPalette().textSecondary; }, 1,
            0.8, Qt::AlignLeft | Qt::AlignVCenter, panel));
        auto* input = new VenkalTextFieldWidget(panel);
        input->setObjectName(QString::fromLatin1(name));
        input->setPlaceholderText(placeholder);
        input->setAccessibleName(label);
        input->setText(text);
        input->setFont(stepFigtree(13.5, QFont::DemiBold));
        input->setFixedHeight(int(Model::fieldHeight));
        input->installEventFilter(this);
        row->addWidget(input);
        rows->addLayout(row);
        return input;
    };
    m_name = field(shown.nameLabel, shown.namePlaceholder, sheet.draft().displayName, "expression-onboarding-profile-name");
    m_identity = field(shown.identityLabel, shown.identityPlaceholder, sheet.draft().identity, "expression-onboarding-profile-identity");
    // Typed as it stands, the draft stored on each keystroke.
    connect(m_name, &QLineEdit::textEdited, &sheet, [&sheet](const QString& typed) { sheet.setDisplayName(typed); });
    connect(m_identity, &QLineEdit::textEdited, &sheet, [&sheet](const QString& typed) { sheet.setIdentity(typed); });
    connect(m_name, &QLineEdit::returnPressed, &sheet, [&sheet] { sheet.submitProfileField(Focus::displayName); });
    connect(m_identity, &QLineEdit::returnPressed, &sheet, [&sheet] { sheet.submitProfileField(Focus::identity); });
    column->addSpacing(2);
    addCentred(column, panel);
    m_submit = new ExpressionOnboardingWidePrimaryButton(shown.button, QString(), this);
    m_submit->setObjectName(QStringLiteral("expression-onboarding-profile-submit"));
    connect(m_submit, &QAbstractButton::clicked, &sheet, [&sheet] { sheet.submitProfileAndContinue(); });
    column->addWidget(m_submit, 0, Qt::AlignHCenter);
    column->addStretch(1);
    refresh();
    sheet.focusInitialProfileFieldIfNeeded();
}

bool ExpressionOnboardingProfileStepWidget::eventFilter(QObject* watched, QEvent* event)
{
    using Focus = ExpressionOnboardingSheetModel::ProfileFieldFocus;
    if (event->type() == QEvent::FocusIn)
        m_sheet.setProfileFieldFocus(watched == m_name ? Focus::displayName : Focus::identity);
    return QWidget::eventFilter(watched, event);
}

void ExpressionOnboardingProfileStepWidget::refresh()
{
    using Focus = ExpressionOnboardingSheetModel::ProfileFieldFocus;
    m_submit->setEnabled(m_sheet.canAdvance());
    m_submit->update();
    // The draft may change from outside the fields (a sign-in fills the name).
    if (m_name->text() != m_sheet.draft().displayName)
        m_name->setText(m_sheet.draft().displayName);
    if (m_identity->text() != m_sheet.draft().identity)
        m_identity->setText(m_sheet.draft().identity);
    const std::optional<Focus> focus = m_sheet.profileFieldFocus();
    QLineEdit* wanted = !focus ? nullptr : *focus == Focus::displayName ? m_name : m_identity;
    if (wanted && !wanted->hasFocus())
        wanted->setFocus(Qt::OtherFocusReason);
}

// ---- Final sign-in choice

namespace {

class ExpressionOnboardingGoogleButton final : public QAbstractButton {
public:
    ExpressionOnboardingGoogleButton(QString title, QWidget* parent)
        : QAbstractButton(parent)
        , m_gmail(VoiceWorkflowAppIconAsset::image(QStringLiteral("gmail")))
    {
        setText(std::move(title));
        setAccessibleName(text());
        setFixedHeight(48);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    bool showsGmailIcon() const { return m_gmail.has_value(); }
    void setBusyOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(m_opacity);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool light = stepFamily() == ExpressionOnboardingPaletteFamily::light;
        const QColor outline = light ? TarvoPalette::shared().outline() : faded(stepPalette().textPrimary, 0.36);
        painter.setPen(outline.alpha() > 0 ? QPen(outline, 1.0) : QPen(Qt::NoPen));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(frame, 4, 4);
        if (hasFocus()) {
            painter.setPen(QPen(faded(VenkalDesign::Palette::ink(), 0.5), 2.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 4, 4);
        }
        TrackedTextStyle style;
        style.font = stepFigtree(14, QFont::DemiBold);
        style.maxLines = 1;
        style.minimumScale = 0.78;
        const TrackedTextLayout title(text(), style);
        const TrackedTextLayout::Result laid = title.layout(std::max(0.0, width() - 52.0 - 24 - 14));
        const qreal content = 24 + 14 + laid.size.width();
        const qreal left = (width() - content) / 2;
        const QRectF mark(left, (height() - 24) / 2.0, 24, 24);
        if (m_gmail) {
            const QSizeF fitted = QSizeF(m_gmail->size()).scaled(mark.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(mark.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *m_gmail);
        } else {
            VenkalSymbolCatalog::shared().paint(painter, mark, QStringLiteral("envelope.fill"), ExpressionOnboardingFinalSignInModel::gmailRed, 18);
        }
        title.draw(painter, QRectF(left + 38, (height() - laid.size.height()) / 2, laid.size.width(), laid.size.height()),
            VenkalDesign::Palette::ink());
    }

private:
    std::optional<QImage> m_gmail;
    qreal m_opacity = 1.0;
};

} // namespace

ExpressionOnboardingFinalSignInWidget::ExpressionOnboardingFinalSignInWidget(
    ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_language(language)
{
    using Model = ExpressionOnboardingFinalSignInModel;
    const Model shown = Model::of(sheet, language);
    setObjectName(QStringLiteral("expression-onboarding-final-sign-in"));
    QVBoxLayout* column = centredColumn(this, Model::maximumWidth, 12);
    column->addWidget(makeExpressionOnboardingPageHeading(
        ExpressionOnboardingProfileStepModel::of(sheet, language).title, 24, 0.82, std::nullopt, this));
    column->addSpacing(20);
    auto* google = new ExpressionOnboardingGoogleButton(shown.google, this);
    google->setObjectName(QStringLiteral("expression-onboarding-google"));
    connect(google, &QAbstractButton::clicked, &sheet, [&sheet] { sheet.handleFinalStepSignInChoice(); });
    m_google = google;
    column->addWidget(google);
    m_skip = new ExpressionOnboardingSecondaryTextButton(shown.skip, this);
    m_skip->setObjectName(QStringLiteral("expression-onboarding-sign-in-later"));
    m_skip->setPixelSize(13.5);
    m_skip->setFixedHeight(30);
    connect(m_skip, &QAbstractButton::clicked, &sheet, [&sheet] { sheet.finishOnboarding(); });
    column->addWidget(m_skip);
    column->addStretch(1);
    refresh();
}

bool ExpressionOnboardingFinalSignInWidget::showsGmailIcon() const
{
    return static_cast<ExpressionOnboardingGoogleButton*>(m_google)->showsGmailIcon();
}

void ExpressionOnboardingFinalSignInWidget::refresh()
{
    const ExpressionOnboardingFinalSignInModel shown = ExpressionOnboardingFinalSignInModel::of(m_sheet, m_language);
    m_google->setEnabled(!shown.busy);
    static_cast<ExpressionOnboardingGoogleButton*>(m_google)->setBusyOpacity(shown.googleOpacity());
    m_skip->setEnabled(!shown.busy);
    // The idle link is a choice the person reads and takes, so it keeps the full secondary grey: faded,
    // it fell under the reading floor on the light and creative sheets.
    m_skip->setLook(shown.busy ? stepPalette().textTertiary : stepPalette().textSecondary, shown.skipOpacity());
}

} // namespace venkal

#include "moc_expression_onboarding_step_widgets.cpp"
