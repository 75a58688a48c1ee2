#include "onboarding/setup/expression_onboarding_sheet_widget.h"

#include "app/design/theme/venkal_theme_background_widget.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_model.h"
#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_widget.h"
#include "onboarding/practice/expression_onboarding_practice_page_widget.h"
#include "onboarding/setup/steps/expression_onboarding_step_widgets.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/layout/overlay_scroll_bar.h"

#include <QApplication>
#include <QPointer>

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace venkal {

namespace {

using SheetStep = ExpressionOnboardingSheetModel::Step;
using Layout = ExpressionOnboardingSheetLayout;

} // namespace

ExpressionOnboardingSheetWidget::ExpressionOnboardingSheetWidget(
    ExpressionOnboardingSheetModel& sheet, std::function<InterfaceLanguage()> language, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_language(std::move(language))
{
    setObjectName(QStringLiteral("expression-onboarding-card"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_bannerSlot = new QWidget(this);
    auto* bannerLayout = new QVBoxLayout(m_bannerSlot);
    bannerLayout->setContentsMargins(Layout::bannerSidePadding, 0, Layout::bannerSidePadding, Layout::bannerBottomPadding);
    m_viewport = new QScrollArea(this);
    m_viewport->setObjectName(QStringLiteral("expression-onboarding-viewport"));
    m_viewport->setWidgetResizable(true);
    m_viewport->setFrameShape(QFrame::NoFrame);
    m_viewport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A step taller than the window (a large scale on a small screen) scrolls, and shows that it
    // does with the kit's thin thumb, drawn only while there is more to see.
    m_viewport->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    OverlayScrollBar::apply(*m_viewport->verticalScrollBar(), expressionOnboardingFaded(TarvoPalette::shared().current().textSecondary, 0.45));
    m_viewport->setAutoFillBackground(false);
    // Tab goes from control to control; the area itself is no stop on the way.
    m_viewport->setFocusPolicy(Qt::NoFocus);
    m_viewport->viewport()->setAutoFillBackground(false);
    auto* viewportHolder = new QWidget(this);
    auto* viewportLayout = new QVBoxLayout(viewportHolder);
    viewportLayout->setContentsMargins(
        Layout::viewportSidePadding, Layout::viewportTopPadding, Layout::viewportSidePadding, Layout::viewportBottomPadding);
    viewportLayout->addWidget(m_viewport);
    m_column->addWidget(m_bannerSlot);
    m_column->addWidget(viewportHolder, 1);
    connect(&sheet, &ExpressionOnboardingSheetModel::changed, this, &ExpressionOnboardingSheetWidget::refresh);
    // The step follows the keyboard: a control that takes the focus below the window's edge
    // (the primary button, reached by Tab or given the focus as a page opens) is scrolled to.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !m_viewport->widget() || !m_viewport->widget()->isAncestorOf(now))
            return;
        // Queued: a page made just now is laid out first.
        QMetaObject::invokeMethod(this, [this, target = QPointer<QWidget>(now)] {
            if (target && target->hasFocus() && m_viewport->widget() && m_viewport->widget()->isAncestorOf(target))
                m_viewport->ensureWidgetVisible(target);
        }, Qt::QueuedConnection);
    });
    rebuild();
}

void ExpressionOnboardingSheetWidget::rebuild()
{
    // The top bar follows the step; it is first in the column.
    auto* bar = new ExpressionOnboardingTopBarWidget(m_sheet.currentStep(), m_language(), this);
    auto* barHolder = new QWidget(this);
    auto* barLayout = new QVBoxLayout(barHolder);
    barLayout->setContentsMargins(Layout::topBarSidePadding, Layout::topBarTopPadding, Layout::topBarSidePadding, 0);
    barLayout->addWidget(bar);
    if (m_topBar) {
        QWidget* old = m_topBar->parentWidget();
        delete m_column->replaceWidget(old, barHolder);
        old->deleteLater();
    } else {
        m_column->insertWidget(0, barHolder);
    }
    m_topBar = bar;
    m_shownBanner.reset();
    if (m_banner) {
        delete m_banner;
        m_banner = nullptr;
    }
    rebuildBanner();
    rebuildPage();
}

void ExpressionOnboardingSheetWidget::rebuildBanner()
{
    if (m_shownBanner == m_sheet.banner())
        return;
    m_shownBanner = m_sheet.banner();
    delete m_banner;
    m_banner = nullptr;
    if (m_shownBanner) {
        m_banner = new ExpressionOnboardingBannerWidget(*m_shownBanner, m_bannerSlot);
        m_bannerSlot->layout()->addWidget(m_banner);
    }
    m_bannerSlot->setVisible(m_banner != nullptr);
}

void ExpressionOnboardingSheetWidget::rebuildPage()
{
    const InterfaceLanguage language = m_language();
    const SheetStep step = m_sheet.currentStep();
    QWidget* page = nullptr;
    switch (step) {
    case SheetStep::coreValue:
        page = new ExpressionOnboardingCoreValueStepWidget(m_sheet, language);
        break;
    case SheetStep::permissions:
        page = new ExpressionOnboardingPermissionsStepWidget(m_sheet, language);
        break;
    case SheetStep::profile:
        if (m_sheet.isShowingFinalSignInChoice())
            page = new ExpressionOnboardingFinalSignInWidget(m_sheet, language);
        else
            page = new ExpressionOnboardingProfileStepWidget(m_sheet, language);
        break;
    case SheetStep::voiceDemo:
    case SheetStep::translationDemo:
        page = new ExpressionOnboardingPracticePageWidget(m_sheet, language);
        break;
    case SheetStep::voiceWorkflow:
    case SheetStep::customAgent:
        page = new ExpressionOnboardingVoiceWorkflowPageWidget(m_sheet, language);
        break;
    }
    page->setAutoFillBackground(false);
    auto* padded = new QWidget;
    padded->setAutoFillBackground(false);
    auto* paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(0, 4, 0, 4);
    paddedLayout->addWidget(page);
    // The old page may be the sender of what led here (Return in a field): it goes later.
    if (QWidget* old = m_viewport->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_viewport->setWidget(padded);
    // After setWidget, which turns the filling on: filled, the page showed the style's window
    // colour behind the appearance's own.
    padded->setAutoFillBackground(false);
    m_page = page;
    m_pageStep = step;
    m_pageShowsFinalChoice = m_sheet.isShowingFinalSignInChoice();
}

QAbstractButton* ExpressionOnboardingSheetWidget::primaryButton() const
{
    return m_page ? m_page->findChild<ExpressionOnboardingWidePrimaryButton*>() : nullptr;
}

QWidget* ExpressionOnboardingSheetWidget::firstPageControl() const
{
    if (!m_page)
        return nullptr;
    QWidget* top = window();
    for (QWidget* next = top->nextInFocusChain(); next && next != top; next = next->nextInFocusChain()) {
        if (m_page->isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(top)
            && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            return next;
    }
    return nullptr;
}

void ExpressionOnboardingSheetWidget::refresh()
{
    if (m_pageStep != m_sheet.currentStep()) {
        rebuild();
        return;
    }
    if (m_pageShowsFinalChoice != m_sheet.isShowingFinalSignInChoice())
        rebuildPage();
    rebuildBanner();
    if (auto* permissions = qobject_cast<ExpressionOnboardingPermissionsStepWidget*>(m_page))
        permissions->refresh();
    else if (auto* profile = qobject_cast<ExpressionOnboardingProfileStepWidget*>(m_page))
        profile->refresh();
    else if (auto* choice = qobject_cast<ExpressionOnboardingFinalSignInWidget*>(m_page))
        choice->refresh();
    else if (auto* practice = qobject_cast<ExpressionOnboardingPracticePageWidget*>(m_page))
        practice->refresh();
    else if (auto* workflow = qobject_cast<ExpressionOnboardingVoiceWorkflowPageWidget*>(m_page))
        workflow->refresh();
}

void ExpressionOnboardingSheetWidget::paintEvent(QPaintEvent*)
{
    const ExpressionOnboardingPaletteFamily family = expressionOnboardingPaletteFamily(TarvoPalette::shared().mode());
    const ExpressionOnboardingCardLook look = ExpressionOnboardingCardLook::of(family);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The appearance's ground, opaque: the creative one is see-through, and the platform's grey
    // under it drowned the pages' white words.
    VenkalThemeBackgroundWidget::paintGround(painter, QRectF(rect()),
        VenkalThemeBackgroundFill::resolve(TarvoPalette::shared().mode(), VenkalThemeBackgroundStyle::canvas, false));
    if (!look.hasOutline)
        return;
    const QColor outline = family == ExpressionOnboardingPaletteFamily::creative ? QColor(255, 255, 255, qRound(0.18 * 255))
                                                                                 : TarvoPalette::shared().outline();
    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ExpressionOnboardingCardLook::cornerRadius));
}

} // namespace venkal

#include "moc_expression_onboarding_sheet_widget.cpp"
