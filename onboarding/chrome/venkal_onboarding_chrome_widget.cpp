#include "onboarding/chrome/venkal_onboarding_chrome_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/buttons/venkal_text_button_widget.h"
#include "app/design/controls/chrome/venkal_modal_close_button_widget.h"
#include "app/design/venkal_brand_icon_asset.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace venkal {

namespace {

// The brand mark in its 22-point square; the application's own mark when no image ships.
class BrandMarkWidget : public QWidget {
public:
    BrandMarkWidget(QStringList candidates, QWidget* parent)
        : QWidget(parent)
        , m_candidates(std::move(candidates))
    {
        setObjectName(QStringLiteral("onboardingBrandMark"));
        setAccessibleName(QStringLiteral("Venkal"));
        const int side = int(VenkalOnboardingChromeModel::brandMarkSize);
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double side = VenkalOnboardingChromeModel::brandMarkSize;
        std::optional<VenkalBrandImage> image = VenkalBrandIconAsset::image(m_candidates, side, false);
        if (!image)
            image = VenkalBrandIconAsset::fallbackImage(side, false);
        if (!image)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        image->draw(painter, QRectF(rect()), VenkalControlLook::textPrimary());
    }

private:
    QStringList m_candidates;
};

QAbstractButton* primaryButton(const VenkalOnboardingActionBar::Action& action, qsizetype count, QWidget* parent)
{
    VenkalButtonModel model;
    model.title = action.title;
    model.systemImage = action.systemImage;
    model.kind = action.kind;
    model.size = VenkalButtonSize::large;
    model.isEnabled = action.isEnabled;
    auto* button = new VenkalButtonWidget(model, parent);
    const qreal padding = model.style().horizontalPadding();
    button->setMinimumWidth(int(VenkalOnboardingActionBar::minimumLabelWidth(action.kind, count) + 2 * padding));
    button->setEnabled(action.isEnabled);
    QObject::connect(button, &QAbstractButton::clicked, button, [perform = action.perform] {
        if (perform)
            perform();
    });
    return button;
}

} // namespace

VenkalOnboardingProgressBarWidget::VenkalOnboardingProgressBarWidget(VenkalOnboardingProgressBar model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("onboardingProgress"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_shown.setImmediately(m_model.index);
    m_ticker = new QTimer(this);
    m_ticker->setInterval(16);
    connect(m_ticker, &QTimer::timeout, this, [this] {
        update();
        if (!m_shown.isAnimating())
            m_ticker->stop();
    });
}

void VenkalOnboardingProgressBarWidget::animateFrom(int previousIndex)
{
    if (previousIndex == m_model.index || DesktopReduceMotion::isOn()) {
        m_shown.setImmediately(m_model.index);
        update();
        return;
    }
    m_shown.setImmediately(previousIndex);
    m_shown.animateTo(m_model.index, TimingCurve::easeOut(VenkalOnboardingProgressBar::animationMilliseconds / 1000.0));
    m_ticker->start();
    update();
}

QSize VenkalOnboardingProgressBarWidget::sizeHint() const
{
    return QSize(int(std::ceil(m_model.width())), int(VenkalOnboardingProgressBar::segmentHeight));
}

void VenkalOnboardingProgressBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor filled = VenkalControlLook::textPrimary();
    const QColor empty = VenkalColorTokens::current().borderSubtle;
    const qreal top = (height() - VenkalOnboardingProgressBar::segmentHeight) / 2.0;
    const qreal left = (width() - m_model.width()) / 2.0;
    for (int i = 0; i < m_model.segmentCount(); ++i) {
        const QRectF segment(left + i * (VenkalOnboardingProgressBar::segmentWidth + VenkalOnboardingProgressBar::spacing),
            top, VenkalOnboardingProgressBar::segmentWidth, VenkalOnboardingProgressBar::segmentHeight);
        // A segment fills as the shown index passes into it.
        const qreal amount = std::clamp(m_shown.value() - (i - 1), 0.0, 1.0);
        QColor colour = empty;
        if (amount >= 1.0) {
            colour = filled;
        } else if (amount > 0.0) {
            colour = QColor::fromRgbF(empty.redF() + (filled.redF() - empty.redF()) * amount,
                empty.greenF() + (filled.greenF() - empty.greenF()) * amount,
                empty.blueF() + (filled.blueF() - empty.blueF()) * amount,
                empty.alphaF() + (filled.alphaF() - empty.alphaF()) * amount);
        }
        painter.setBrush(colour);
        const qreal radius = VenkalOnboardingProgressBar::segmentHeight / 2.0;
        painter.drawRoundedRect(segment, radius, radius);
    }
}

VenkalOnboardingActionBarWidget::VenkalOnboardingActionBarWidget(const VenkalOnboardingActionBar& bar, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingActionBar"));
    setFixedHeight(int(VenkalOnboardingActionBar::height));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, int(VenkalOnboardingActionBar::topPadding), 0, 0);
    column->setSpacing(int(VenkalOnboardingActionBar::rowSpacing));
    if (!bar.primary.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(int(VenkalOnboardingActionBar::buttonSpacing));
        row->addStretch(1);
        for (qsizetype i = 0; i < bar.primary.size(); ++i) {
            QAbstractButton* button = primaryButton(bar.primary.at(i), bar.primary.size(), this);
            button->setObjectName(QStringLiteral("onboardingPrimaryAction%1").arg(i));
            row->addWidget(button);
            m_primary.append(button);
        }
        row->addStretch(1);
        column->addLayout(row);
    }
    if (bar.secondary) {
        // The quiet text button under the primary ones: Return on another control must not
        // skip the step.
        auto* button = new VenkalTextButtonWidget(bar.secondary->title, this);
        button->setObjectName(QStringLiteral("onboardingSecondaryAction"));
        button->setFlat(true);
        button->setFont(VenkalTypography::font(VenkalTextStyle::meta));
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, VenkalControlLook::textSecondary());
        button->setPalette(palette);
        button->setCursor(Qt::PointingHandCursor);
        button->setEnabled(bar.secondary->isEnabled);
        QObject::connect(button, &QAbstractButton::clicked, button, [perform = bar.secondary->perform] {
            if (perform)
                perform();
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
        m_secondary = button;
    }
    column->addStretch(1);
}

VenkalOnboardingChromeWidget::VenkalOnboardingChromeWidget(const VenkalOnboardingChromeModel& model,
    std::function<void()> onClose, const VenkalOnboardingActionBar& actions, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("onboardingChrome"));
    m_model.showsClose = bool(onClose);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Top bar: brand mark left, close button right, the progress centred over both.
    auto* topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("onboardingTopBar"));
    topBar->setFixedHeight(int(VenkalOnboardingChromeModel::topBarHeight));
    auto* layers = new QGridLayout(topBar);
    layers->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(new BrandMarkWidget(m_model.brandImageCandidates(), topBar), 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (onClose) {
        auto* close = new VenkalModalCloseButtonWidget(VenkalOnboardingChromeModel::closeButtonSize, topBar);
        close->setObjectName(QStringLiteral("onboardingClose"));
        close->setAccessibleName(m_model.closeLabel);
        QObject::connect(close, &QAbstractButton::clicked, close, [onClose] { onClose(); });
        row->addWidget(close, 0, Qt::AlignVCenter);
        m_close = close;
    }
    layers->addLayout(row, 0, 0);
    m_progress = new VenkalOnboardingProgressBarWidget(m_model.progressBar(), topBar);
    m_progress->setAccessibleName(m_model.progressAccessibilityLabel());
    layers->addWidget(m_progress, 0, 0, Qt::AlignCenter);
    auto* topFrame = new QVBoxLayout;
    topFrame->setContentsMargins(int(VenkalOnboardingChromeModel::horizontalPadding),
        int(VenkalOnboardingChromeModel::topBarTopPadding), int(VenkalOnboardingChromeModel::horizontalPadding), 0);
    topFrame->addWidget(topBar);
    page->addLayout(topFrame);

    // The content, padded, centred; in a scroll view when asked.
    auto* centred = new QWidget;
    centred->setObjectName(QStringLiteral("onboardingContent"));
    auto* centredLayout = new QVBoxLayout(centred);
    const int h = int(VenkalOnboardingChromeModel::horizontalPadding);
    const int v = int(VenkalOnboardingChromeModel::contentVerticalPadding);
    centredLayout->setContentsMargins(h, v, h, v);
    if (m_model.scrolls)
        centredLayout->addStretch(1);
    m_content = content;
    if (content) {
        // Centred by stretches, not by alignment: an aligned item is laid out at its preferred
        // width while the column plans its height for the full width, so wrapped lines beyond
        // what the full width needs were cut off. Here the content takes the width it is
        // planned for, up to its own maximum.
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addStretch(1);
        row->addWidget(content, 1000);
        row->addStretch(1);
        centredLayout->addLayout(row);
    }
    if (m_model.scrolls) {
        centredLayout->addStretch(1);
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("onboardingScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        // Tab goes from control to control and the area follows the focus; the area itself is
        // no stop on the way, where the focus would show nowhere.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        scroll->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(centred);
        // The desktop style's bar is a white trough on the dark and creative steps.
        VenkalControlLook::followAppearanceScrollBar(*scroll->verticalScrollBar());
        // After setWidget, which turns the widget's background filling on: filled, the step
        // showed the style's light window colour behind the dark appearance's light text.
        centred->setAutoFillBackground(false);
        page->addWidget(scroll, 1);
        // The area follows the focus into it from outside too (from the close button, the
        // action bar, a new step's first control), where Qt scrolls only for Tab within it.
        QObject::connect(qApp, &QApplication::focusChanged, this, [this, scroll](QWidget*, QWidget* now) {
            if (!now || !scroll->widget() || !scroll->widget()->isAncestorOf(now))
                return;
            // Queued: a page built just now is laid out first.
            QMetaObject::invokeMethod(this, [scroll, target = QPointer<QWidget>(now)] {
                if (target && target->hasFocus())
                    scroll->ensureWidgetVisible(target);
            }, Qt::QueuedConnection);
        });
    } else {
        centred->setParent(this);
        page->addStretch(1);
        page->addWidget(centred);
        page->addStretch(1);
    }

    m_actions = new VenkalOnboardingActionBarWidget(actions, this);
    m_bottom = new QHBoxLayout;
    m_bottom->setContentsMargins(h, 0, h, 0);
    m_bottom->addWidget(m_actions);
    page->addLayout(m_bottom);
}

void VenkalOnboardingChromeWidget::setActions(const VenkalOnboardingActionBar& actions)
{
    const VenkalOnboardingChromeFocus had = focus();
    auto* replacement = new VenkalOnboardingActionBarWidget(actions, this);
    delete m_bottom->replaceWidget(m_actions, replacement);
    // The old bar may be the sender of the click that led here.
    m_actions->hide();
    m_actions->deleteLater();
    m_actions = replacement;
    m_actions->show();
    if (had.place == VenkalOnboardingChromeFocus::Place::primary || had.place == VenkalOnboardingChromeFocus::Place::secondary)
        takeFocus(had);
}

VenkalOnboardingChromeFocus VenkalOnboardingChromeWidget::focus() const
{
    using Place = VenkalOnboardingChromeFocus::Place;
    VenkalOnboardingChromeFocus at;
    // The window's focus, also while another window is in front (a demo's panel): the bar
    // changes under it then, and the window hands its focus back when it returns; lost with
    // the old bar, it went to the first control of the window, the close button.
    QWidget* focused = window()->focusWidget();
    if (!focused || !isAncestorOf(focused))
        return at;
    at.showsRing = focused->hasFocus() ? KeyboardFocus::showsRing(*focused) : KeyboardFocus::cameByKeyboard(*focused);
    if (focused == m_close) {
        at.place = Place::close;
    } else if (m_actions && focused == m_actions) {
        at.place = Place::primary;
        at.index = m_heldPrimary;
        at.showsRing = m_heldRing;
    } else if (m_actions && focused == m_actions->secondaryButton()) {
        at.place = Place::secondary;
    } else if (auto* button = qobject_cast<QAbstractButton*>(focused); m_actions && button && m_actions->primaryButtons().contains(button)) {
        at.place = Place::primary;
        at.index = m_actions->primaryButtons().indexOf(button);
    } else {
        at.place = Place::content;
    }
    return at;
}

QWidget* VenkalOnboardingChromeWidget::firstControl(const QWidget* within) const
{
    if (!within)
        return nullptr;
    // In the order Tab takes.
    for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain()) {
        if (!within->isAncestorOf(next) || !next->isEnabled() || !next->isVisibleTo(window()))
            continue;
        if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            return next;
    }
    return nullptr;
}

void VenkalOnboardingChromeWidget::takeFocus(const VenkalOnboardingChromeFocus& focus)
{
    using Place = VenkalOnboardingChromeFocus::Place;
    QWidget* target = nullptr;
    const QList<QAbstractButton*> primary = m_actions ? m_actions->primaryButtons() : QList<QAbstractButton*> {};
    qsizetype action = 0;
    switch (focus.place) {
    case Place::none:
        return;
    case Place::close:
        target = m_close;
        break;
    case Place::primary:
        action = primary.size() > focus.index ? focus.index : 0;
        target = primary.value(action);
        break;
    case Place::secondary:
        target = m_actions ? m_actions->secondaryButton() : nullptr;
        if (!target || !target->isEnabled())
            target = primary.value(0);
        break;
    case Place::content:
        target = firstControl(m_content);
        break;
    }
    if (target && !target->isEnabled() && m_actions && m_actions->isAncestorOf(target)) {
        // Focus on the next control in the page's order would be the close button, and the
        // Return meant for the action would close the onboarding.
        m_heldPrimary = action;
        m_heldRing = focus.showsRing;
        // The bar holds the keyboard for the action until it can be taken: a screen reader
        // hears which action, unavailable for now, rather than a nameless filler.
        const auto* button = qobject_cast<const QAbstractButton*>(target);
        const QString held = !target->accessibleName().isEmpty() ? target->accessibleName() : button ? button->text() : QString();
        AccessibleRole::set(*m_actions, QAccessible::Grouping);
        m_actions->setAccessibleName(held);
        m_actions->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!target || !target->isEnabled())
        target = firstControl(m_content);
    if (!target)
        target = firstControl(this);
    if (!target)
        return;
    // The reason decides the ring: a pointer's focus shows none.
    KeyboardFocus::giveFocus(*target, focus.showsRing);
}

} // namespace venkal

#include "moc_venkal_onboarding_chrome_widget.cpp"
