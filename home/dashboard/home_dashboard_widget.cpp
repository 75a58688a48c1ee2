#include "home/dashboard/home_dashboard_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_card_surface_widget.h"
#include "app/design/controls/buttons/venkal_switch_widget.h"
#include "app/design/venkal_typography.h"
#include "app/settings/dictation_mode_texts.h"
#include "app/shell/chrome/venkal_design_chip_widget.h"
#include "app/shell/tarvo_palette.h"
#include "home/dashboard/home_dashboard_geometry_layout.h"
#include "home/dashboard/home_dashboard_pieces.h"
#include "home/history/home_history_list_widget.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/access/parts_in_view.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QBoxLayout>

#include <algorithm>
#include <array>

namespace venkal {

namespace {

constexpr int kPageSpacing = 24;
constexpr int kCardSpacing = 12;
constexpr int kPrimaryCardPadding = 20;
constexpr int kSecondaryCardPadding = 16;

using dictionary_view::figtreeText;

TrackedTextLabel* styledLabel(QWidget* parent, const QString& name, const QString& text, VenkalTextStyle style,
    dictionary_view::PaletteColour colour = &TarvoPaletteValues::textPrimary)
{
    return dictionary_view::text(parent, name, text, style, colour);
}

QVBoxLayout* column(QWidget* widget, int spacing, int margin = 0)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* rowOf(QWidget* widget, int spacing)
{
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The figure and its unit on one line, the unit on the figure's baseline.
QWidget* figureRow(QWidget* parent, const QString& value, const QString& unit, double figureSize, VenkalTextStyle unitStyle,
    const QString& valueName)
{
    auto* row = new QWidget(parent);
    auto* layout = rowOf(row, figureSize > 30 ? 4 : 8);
    auto* figure = figtreeText(row, valueName, value, QFont::DemiBold, figureSize, &TarvoPaletteValues::textPrimary, 1);
    figure->setAccessibleName(value);
    layout->addWidget(figure, 0, Qt::AlignBottom);
    auto* unitLabel = styledLabel(row, QStringLiteral("home-metric-unit"), unit, unitStyle);
    // The unit sits on the figure's baseline: the bottoms of the two lines less their descents.
    const int lift = QFontMetrics(VenkalTypography::sans(figureSize, QFont::DemiBold)).descent()
        - QFontMetrics(VenkalTypography::font(unitStyle)).descent();
    layout->addWidget(unitLabel, 0, Qt::AlignBottom);
    unitLabel->setContentsMargins(0, 0, 0, std::max(0, lift));
    layout->addStretch(1);
    return row;
}

QDate localDay(const HomeDashboardView& view)
{
    return view.now().toTimeZone(view.zone).date();
}

bool holdsTabStop(const QWidget& part)
{
    const QList<QWidget*> inside = part.findChildren<QWidget*>();
    return std::any_of(inside.cbegin(), inside.cend(),
        [](const QWidget* control) { return (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus; });
}

} // namespace

HomeDashboardWidget::HomeDashboardWidget(HomeDashboardView view, QWidget* parent)
    : QWidget(parent)
    , m_view(std::move(view))
{
    setObjectName(QStringLiteral("home-dashboard"));
    m_stack = column(this, kPageSpacing);
    m_recentActivity = new HomeHistoryListWidget(m_view.recentActivityList(), this);
    m_recentActivity->setObjectName(QStringLiteral("home-recent-activity"));
    m_recentActivity->setWordFixSheetMaker(HomeHistoryListWidget::correctionSheetMaker());
    m_content = new QWidget(this);
    m_contentColumn = column(m_content, kPageSpacing);
    m_stack->addWidget(m_content);
    m_stack->addWidget(m_recentActivity);
    m_palette = &TarvoPalette::shared().current();
    m_day = localDay(m_view);
    m_waiting.fill(true);
    drawWaitingParts(true);
    // At a window's height the lower cards lie below the view: read as showing there, a screen
    // reader offered their controls as on screen. Each part reads as showing while some of it is
    // in view, the title's as well (scrolled to the History below, it is out of view); the
    // History list reads its own header, chips and rows so. A part drawn again lays out the
    // content holder anew: read then.
    auto* inView = new PartsInView(*this, [this] { return QList<QWidget*>(m_parts.cbegin(), m_parts.cend()); });
    m_content->installEventFilter(inView);
}

HomeDashboardWidget::~HomeDashboardWidget() = default;

void HomeDashboardWidget::take(HomeDashboardView view)
{
    // The list redraws its rows for new inputs; a new period alone leaves them as they are.
    const bool sameActivity = view.language == m_view.language && view.inputEntries == m_view.inputEntries
        && view.workflowEntries == m_view.workflowEntries && view.workflowActivity == m_view.workflowActivity
        && view.keptRecordings == m_view.keptRecordings
        && view.expressionPolishAgentID == m_view.expressionPolishAgentID
        && view.contentActionsAgentID == m_view.contentActionsAgentID
        && view.quickCommandAgentID == m_view.quickCommandAgentID
        && view.crossLanguageAgentID == m_view.crossLanguageAgentID
        && view.showsInternalTestUI() == m_view.showsInternalTestUI()
        && view.showsLearningCardDiagnostic() == m_view.showsLearningCardDiagnostic();
    // Every part shows the language's texts, the period's figures over its days, and the
    // palette's colours; the midnight's redraw comes with a new day and nothing else new.
    const TarvoPaletteValues* palette = &TarvoPalette::shared().current();
    const QDate day = localDay(view);
    const bool everything = view.language != m_view.language || view.metricWindow != m_view.metricWindow
        || view.zone != m_view.zone || day != m_day || palette != m_palette;
    for (int index = 0; index < partCount; ++index) {
        if (everything || !m_view.drawsAlike(Part(index), view))
            m_waiting[std::size_t(index)] = true;
    }
    m_palette = palette;
    m_day = day;
    m_view = std::move(view);
    if (!sameActivity)
        m_recentActivity->model().setList(m_view.recentActivityList());
}

void HomeDashboardWidget::setView(HomeDashboardView view)
{
    take(std::move(view));
    m_stepQueued = false;
    drawWaitingParts(true);
}

void HomeDashboardWidget::setViewInSteps(HomeDashboardView view)
{
    take(std::move(view));
    drawNextWaitingPart();
}

int HomeDashboardWidget::partsWaiting() const
{
    return int(std::count(m_waiting.cbegin(), m_waiting.cend(), true));
}

void HomeDashboardWidget::drawNextWaitingPart()
{
    m_stepQueued = false;
    drawWaitingParts(false);
    if (partsWaiting() == 0)
        return;
    m_stepQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_stepQueued)
                drawNextWaitingPart();
        },
        Qt::QueuedConnection);
}

double HomeDashboardWidget::primaryTitleRegionHeight() const
{
    return m_primaryHeaders ? m_primaryHeaders->lastTitleRegionHeight() : 0;
}

void HomeDashboardWidget::drawWaitingParts(bool all)
{
    std::array<bool, partCount> drawn {};
    for (int index = 0; index < partCount; ++index) {
        if (!m_waiting[std::size_t(index)])
            continue;
        rebuild(Part(index));
        drawn[std::size_t(index)] = true;
        if (!all)
            break;
    }
    chain(drawn);
}

void HomeDashboardWidget::rebuild(Part which)
{
    const std::size_t index = std::size_t(which);
    m_waiting[index] = false;
    // The page is drawn again on every change of what it shows, often while a sheet it opened
    // is in front: the control that held the window's focus (the "Manage all" whose sheet gives
    // the keyboard back to it on closing) hands it to the same control of the new drawing, and
    // waits on the page, not on the next control of the window, while the old one goes.
    QWidget* const old = m_parts[index];
    const KeyboardFocus::HeldFocus held(old, &KeyboardFocus::HeldFocus::namePath);
    held.parkOn(*this);
    QWidget* const made = build(which);
    if (old) {
        old->hide();
        delete m_contentColumn->replaceWidget(old, made);
        // On the next turn: a control of it may be what changed the page.
        old->deleteLater();
    } else {
        m_contentColumn->addWidget(made);
    }
    m_parts[index] = made;
    // Shown now, not on the layout's next turn: the old part is already hidden.
    if (isVisible())
        made->show();
    held.giveBack(made);
    if (held.held() && window()->focusWidget() == this) {
        // Nothing of the same place in the new drawing: its first control, never the page itself.
        for (QWidget* next = made->nextInFocusChain(); next != made; next = next->nextInFocusChain()) {
            if (made->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
                held.giveTo(*next);
                break;
            }
        }
    }
}

void HomeDashboardWidget::chain(const std::array<bool, partCount>& drawn)
{
    // A part made again joins the window's Tab chain at its end: it takes its place after the
    // last part above it that the keyboard stops in. The first part has none: it stays at the
    // end, and all that follows it on the page goes after it, the history list last.
    QWidget* before = nullptr;
    bool following = false;
    for (std::size_t index = 0; index < std::size_t(partCount); ++index) {
        QWidget* const part = m_parts[index];
        if (drawn[index] || following) {
            if (before)
                KeyboardFocus::takeChainPlaceAfter(*part, *before);
            else
                following = true;
        }
        if (holdsTabStop(*part))
            before = part;
    }
    if (following)
        KeyboardFocus::takeChainPlaceAfter(*m_recentActivity, *m_content);
}

QWidget* HomeDashboardWidget::build(Part which)
{
    switch (which) {
    case Part::header:
        m_chips.clear();
        return buildHeader(m_content);
    case Part::estimate:
        return buildEstimate(m_content);
    case Part::primaryRow:
        // The first row's three headers share the lowest bottom of their titles and shortcuts.
        m_primaryHeaders = std::make_shared<HomeAlignedHeaderGroup>();
        return buildPrimaryRow(m_content);
    case Part::secondaryRow:
        break;
    }
    return buildSecondaryRow(m_content);
}

void HomeDashboardWidget::callViewAction(ViewAction action) const
{
    // The page's view when the control is used: a part drawn from an earlier view of the same
    // inputs calls the newest one. A copy, since the call may give the page a new view.
    const HomeDashboardView::Action call = m_view.*action;
    if (call)
        call();
}

QWidget* HomeDashboardWidget::buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("home-dashboard-header"));
    header->setMinimumHeight(44);
    auto* box = new HomeTrailingControlBox(12, header);
    auto* title = styledLabel(header, QStringLiteral("home-dashboard-title"), m_view.pageTitle(), VenkalTextStyle::homeSectionTitle);
    auto* titleHolder = new QWidget(header);
    auto* titleColumn = column(titleHolder, 0);
    titleColumn->addStretch(1);
    titleColumn->addWidget(title);
    titleColumn->addStretch(1);
    titleHolder->setMinimumHeight(44);
    box->addWidget(titleHolder);

    auto* chips = new QWidget(header);
    chips->setObjectName(QStringLiteral("home-period-control"));
    chips->setAccessibleName(m_view.statisticsPeriodLabel());
    auto* row = rowOf(chips, 12);
    for (TarvoTrendWindow window : { TarvoTrendWindow::today, TarvoTrendWindow::sevenDays, TarvoTrendWindow::all }) {
        auto* chip = new VenkalDesignChipWidget(tarvo_trend_window::title(window, m_view.language),
            window == m_view.metricWindow, 44, VenkalTextStyle::filterControl, chips);
        chip->setObjectName(QStringLiteral("home-period-") + rawValue(window));
        // The page may be rebuilt by the choice itself: the view is copied, not referenced.
        // The page may be drawn again by the choice itself: the view is copied, not referenced.
        connect(chip, &QAbstractButton::clicked, this, [this, window] {
            const HomeDashboardView view = m_view;
            view.selectMetricWindow(window);
        });
        row->addWidget(chip, 0, Qt::AlignVCenter);
        m_chips.append(chip);
    }
    box->addWidget(chips);
    return header;
}

QWidget* HomeDashboardWidget::buildEstimate(QWidget* parent)
{
    auto* content = new QWidget;
    auto* box = new HomeResponsiveRowBox(HomeResponsiveRow { 732, 32, false, true, 0 }, content);
    box->setContentsMargins(24, 24, 24, 24);

    auto* left = new QWidget(content);
    auto* leftColumn = column(left, 12);
    leftColumn->addWidget(figtreeText(left, QStringLiteral("home-estimate-title"),
        m_view.text(HomeDashboardCopy::estimatedTimeSaved), QFont::Medium, 18, &TarvoPaletteValues::textPrimary));
    const HomeSavingsPresentation presentation = m_view.savingsPresentation();
    if (presentation.hasValue()) {
        leftColumn->addWidget(new HomeSavingsDurationValueWidget(*presentation.totalSeconds, m_view.language, left));
    } else {
        auto* notice = styledLabel(left, QStringLiteral("home-estimate-unavailable"), m_view.estimateNotice().value_or(QString()),
            VenkalTextStyle::bodyStrong);
        notice->setAccessibleName(notice->text());
        leftColumn->addWidget(notice);
    }
    leftColumn->addStretch(1);
    box->addWidget(left);

    auto* right = new QWidget(content);
    right->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* rightColumn = column(right, 10);
    rightColumn->addWidget(new HomeContributionBarWidget(m_view, right));
    for (const HomeDashboardView::LegendRow& legend : m_view.legendRows()) {
        auto* row = new QWidget(right);
        row->setObjectName(QStringLiteral("home-estimate-legend-") + rawValue(legend.feature));
        auto* line = rowOf(row, 8);
        auto* dot = new QWidget(row);
        dot->setFixedSize(8, 8);
        const double opacity = HomeDashboardView::featureOpacity(legend.feature);
        QColor colour = TarvoPalette::shared().current().textPrimary;
        colour.setAlphaF(float(opacity));
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(colour.name(QColor::HexArgb)));
        line->addWidget(dot, 0, Qt::AlignVCenter);
        line->addWidget(styledLabel(row, QStringLiteral("home-estimate-legend-name"), legend.name, VenkalTextStyle::body));
        line->addStretch(1);
        line->addWidget(styledLabel(row, QStringLiteral("home-estimate-legend-duration"), legend.duration, VenkalTextStyle::body));
        rightColumn->addWidget(row);
    }
    rightColumn->addStretch(1);
    box->addWidget(right);
    return card(parent, content, QStringLiteral("estimate"), m_view.text(HomeDashboardCopy::estimatedTimeSaved));
}

QWidget* HomeDashboardWidget::card(QWidget* parent, QWidget* content, const QString& title, const QString& spokenTitle)
{
    VenkalCardSurfaceModel surface;
    surface.fill = TarvoPalette::shared().current().card;
    surface.stroke = TarvoPalette::shared().current().outline;
    auto* surfaceWidget = new VenkalCardSurfaceWidget(surface, content, parent);
    surfaceWidget->setObjectName(QStringLiteral("home-dashboard-") + title);
    // A screen reader names the card by the heading the user sees.
    surfaceWidget->setAccessibleName(spokenTitle.isEmpty() ? title : spokenTitle);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    surfaceWidget->setSizePolicy(policy);
    return surfaceWidget;
}

QWidget* HomeDashboardWidget::buildCardHeader(QWidget* parent, const QString& title, const QString& description,
    const std::optional<QString>& alternateDescription, const std::optional<Hotkey>& shortcut,
    std::optional<ViewAction> onEdit, bool aligns)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("home-header-") + title);
    auto* box = new HomeCapabilityHeaderBox(header);
    if (aligns)
        box->setAlignedGroup(m_primaryHeaders);

    auto* titleLabel = styledLabel(header, QStringLiteral("home-capability-title"), title, VenkalTextStyle::homeSectionTitle);
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    box->addWidget(titleLabel);

    auto* shortcutGroup = new QWidget(header);
    auto* shortcutRow = rowOf(shortcutGroup, 6);
    if (onEdit) {
        // A feature without a place to open keeps its button, disabled, saying why.
        const bool open = bool(m_view.**onEdit);
        auto* edit = new dictionary_view::SymbolButton(
            QStringLiteral("square.and.pencil"), 13, QFont::DemiBold, &TarvoPaletteValues::textSecondary, shortcutGroup);
        edit->setObjectName(QStringLiteral("home-capability-edit"));
        edit->setFixedSize(24, 24);
        edit->setEnabled(bool(open));
        setPlainToolTip(*edit, m_view.editTooltip(bool(open)));
        edit->setAccessibleName(m_view.editAccessibleName(title));
        setPlainDescription(*edit, edit->toolTip());
        if (open)
            connect(edit, &QAbstractButton::clicked, this, [this, action = *onEdit] { callViewAction(action); });
        shortcutRow->addWidget(edit, 0, Qt::AlignVCenter);
    }
    shortcutRow->addWidget(homeShortcutKeycap(m_view, shortcut, shortcutGroup), 0, Qt::AlignVCenter);
    shortcutGroup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->addWidget(shortcutGroup);

    auto* shown = styledLabel(nullptr, QStringLiteral("home-capability-description"), description, VenkalTextStyle::bannerDetail);
    shown->setAccessibleName(description);
    TrackedTextLabel* alternate = alternateDescription
        ? styledLabel(nullptr, QStringLiteral("home-capability-alternate-description"), *alternateDescription,
              VenkalTextStyle::bannerDetail)
        : nullptr;
    box->addWidget(new HomeDescriptionAreaWidget(shown, alternate, header));
    return header;
}

QWidget* HomeDashboardWidget::buildPrimaryCard(QWidget* parent, const QString& title, const QString& description,
    const std::optional<QString>& alternateDescription, const std::optional<Hotkey>& shortcut,
    ViewAction onEdit, const QString& value, const QString& unit,
    const QList<HomeDashboardTrendPoint>& points, const QString& chartLabel, QWidget* modeRow)
{
    auto* content = new QWidget;
    auto* stack = column(content, 8, kPrimaryCardPadding);
    stack->addWidget(buildCardHeader(content, title, description, alternateDescription, shortcut, onEdit, true));
    if (modeRow) {
        modeRow->setParent(content);
        stack->addWidget(modeRow);
    }
    stack->addStretch(1);

    auto* metrics = new QWidget(content);
    auto* metricColumn = column(metrics, 10);
    metricColumn->addWidget(figureRow(metrics, value, unit, 36, VenkalTextStyle::bannerDetail,
        QStringLiteral("home-primary-metric-value")));
    auto* chart = new QWidget(metrics);
    auto* chartColumn = column(chart, 6);
    if (points.isEmpty()) {
        auto* empty = styledLabel(chart, QStringLiteral("home-trend-empty"), m_view.text(HomeDashboardCopy::noTrendData),
            VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary);
        empty->setMinimumHeight(int(HomeSparklineWidget::chartHeight));
        chartColumn->addWidget(empty);
    } else {
        QStringList descriptions;
        for (const HomeDashboardTrendPoint& point : points)
            descriptions.append(m_view.trendPointDescription(point, unit));
        auto* bars = new HomeSparklineWidget(points, descriptions, chartLabel, chart);
        bars->setObjectName(QStringLiteral("home-trend-bars"));
        chartColumn->addWidget(bars);
    }
    chartColumn->addWidget(styledLabel(chart, QStringLiteral("home-trend-caption"), m_view.trendCaption(),
        VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
    metricColumn->addWidget(chart);
    stack->addWidget(metrics);
    return card(parent, content, title);
}

QWidget* HomeDashboardWidget::buildPrimaryRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("home-primary-row"));
    auto* box = new HomeResponsiveRowBox(HomeResponsiveRow { std::nullopt, kCardSpacing, true, false, m_view.primaryCardHeight }, row);

    const qint64 workflowRuns = m_view.workflowRunCount(0);
    box->addWidget(buildPrimaryCard(row, m_view.quickCommandTitle(), m_view.quickCommandDescription(), std::nullopt,
        m_view.workflowShortcut, &HomeDashboardView::onEditQuickCommand, m_view.formattedNumber(workflowRuns), m_view.workflowMetricUnit(),
        m_view.quickCommandTrendValues(), m_view.workflowTrendTitle(), nullptr));

    const qint64 actions = m_view.contentActionsRunCount();
    box->addWidget(buildPrimaryCard(row, m_view.contentActionsTitle(), m_view.contentActionsDescription(), std::nullopt,
        m_view.contentActionsShortcut, &HomeDashboardView::onEditContentActions, m_view.formattedNumber(actions),
        m_view.text(HomeDashboardCopy::contentActionCount, actions), m_view.contentActionsTrendValues(),
        m_view.contentActionsTrendTitle(), nullptr));

    // The mode switch, in front of the flexible gap of the dictation card.
    auto* modeRow = new QWidget;
    auto* modeLine = rowOf(modeRow, 8);
    modeLine->setContentsMargins(0, 4, 0, 0);
    auto* toggle = new VenkalSwitchWidget(modeRow);
    toggle->setObjectName(QStringLiteral("home-dictation-mode-toggle"));
    toggle->setCheckable(true);
    toggle->setChecked(m_view.dictationMode == DictationMode::enhanced);
    toggle->setAccessibleName(m_view.dictationModeAccessibilityLabel());
    setPlainToolTip(*toggle, dictation_mode::summary(m_view.dictationMode, m_view.language));
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) {
        const std::function<void(DictationMode)> onSet = m_view.onSetDictationMode;
        if (onSet)
            onSet(on ? DictationMode::enhanced : DictationMode::fast);
    });
    modeLine->addWidget(toggle, 0, Qt::AlignVCenter);
    modeLine->addWidget(styledLabel(modeRow, QStringLiteral("home-dictation-mode-title"),
                            dictation_mode::title(m_view.dictationMode, m_view.language), VenkalTextStyle::caption,
                            m_view.dictationMode == DictationMode::enhanced ? &TarvoPaletteValues::textPrimary
                                                                            : &TarvoPaletteValues::textSecondary),
        0, Qt::AlignVCenter);
    modeLine->addStretch(1);
    const DictationMode other = m_view.dictationMode == DictationMode::fast ? DictationMode::enhanced : DictationMode::fast;
    box->addWidget(buildPrimaryCard(row, m_view.inputTitle(), dictation_mode::valueDescription(m_view.dictationMode, m_view.language),
        dictation_mode::valueDescription(other, m_view.language), m_view.inputShortcut, &HomeDashboardView::onEditInputFlow,
        m_view.formattedNumber(m_view.inputWindowSummary(0).totalOutputUnits), m_view.text(HomeDashboardCopy::wordUnit),
        inputTrendPoints(), m_view.inputTrendTitle(), modeRow));

    return row;
}

QList<HomeDashboardTrendPoint> HomeDashboardWidget::inputTrendPoints()
{
    if (!m_view.expressionPolishAgentID)
        return {};
    const QUuid& agentID = *m_view.expressionPolishAgentID;
    // Lists the new view shares with the kept one compare at once; copies compare bucket by
    // bucket, still far cheaper than the local day of every bucket.
    if (!m_inputTrend || m_inputTrend->agentID != agentID || m_inputTrend->zone != m_view.zone
        || !(m_inputTrend->analytics == m_view.inputAnalytics)) {
        m_inputTrend = InputTrendMemo { m_view.inputAnalytics, agentID, m_view.zone,
            m_view.inputAnalytics.agentAllTimeTrendValuesAssigningLegacyUnattributed(agentID, m_view.zone) };
    }
    return m_view.trendPoints(m_inputTrend->values);
}

QWidget* HomeDashboardWidget::buildCrossLanguageCard(QWidget* parent)
{
    auto* content = new QWidget;
    auto* stack = column(content, 8, kSecondaryCardPadding);
    const QString title = m_view.crossLanguageTitle();
    stack->addWidget(buildCardHeader(content, title, m_view.crossLanguageDescription(), std::nullopt,
        m_view.crossLanguageShortcut, &HomeDashboardView::onEditCrossLanguage, false));
    stack->addStretch(1);
    const TranslationOutputSummary summary = m_view.crossLanguageSummary();
    if (m_view.translationTargetName) {
        const QString label = m_view.text(HomeDashboardCopy::targetLanguageLabel) + QStringLiteral(": ") + *m_view.translationTargetName;
        VenkalButtonModel model;
        model.title = label;
        model.kind = VenkalButtonKind::gray;
        model.size = VenkalButtonSize::small;
        auto* target = new VenkalButtonWidget(model, content);
        target->setObjectName(QStringLiteral("home-translation-target"));
        target->setEnabled(bool(m_view.onEditCrossLanguage));
        setPlainToolTip(*target, m_view.editTooltip(bool(m_view.onEditCrossLanguage)));
        connect(target, &QAbstractButton::clicked, this, [this] { callViewAction(&HomeDashboardView::onEditCrossLanguage); });
        stack->addWidget(target, 0, Qt::AlignLeft);
    }
    auto* figures = figureRow(content, m_view.formattedNumber(summary.outputUnits), m_view.text(HomeDashboardCopy::wordUnit), 24,
        VenkalTextStyle::body, QStringLiteral("home-translation-output"));
    figures->setMinimumHeight(32);
    stack->addWidget(figures);
    stack->addWidget(styledLabel(content, QStringLiteral("home-translation-learning"),
        translationLearningSubtitle(m_view.language, summary.learningOutputUnits), VenkalTextStyle::caption,
        &TarvoPaletteValues::textSecondary));
    QWidget* result = card(parent, content, title);
    result->setMinimumHeight(int(m_view.secondaryCardHeight));
    return result;
}

QWidget* HomeDashboardWidget::buildSnippetsCard(QWidget* parent)
{
    auto* content = new QWidget;
    auto* stack = column(content, 8, kSecondaryCardPadding);
    const QString title = m_view.text(HomeDashboardCopy::snippetsTitle);
    stack->addWidget(buildCardHeader(content, title, m_view.text(HomeDashboardCopy::snippetsSubtitle), std::nullopt,
        HomeDashboardView::snippetShortcut(), std::nullopt, false));
    stack->addStretch(1);

    auto* footer = new QWidget(content);
    auto* box = new HomeSnippetFooterBox(8, footer);
    const qint64 count = m_view.snippets.size();
    auto* metric = figureRow(footer, m_view.formattedNumber(count), m_view.text(HomeDashboardCopy::snippetCount, count), 24,
        VenkalTextStyle::body, QStringLiteral("home-snippet-count"));
    metric->setMinimumHeight(32);
    metric->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    box->addWidget(metric);

    auto* actions = new QWidget(footer);
    auto* row = rowOf(actions, 8);
    const std::array<std::tuple<QString, VenkalButtonKind, ViewAction, QString>, 2> buttons { {
        { m_view.text(HomeDashboardCopy::addAction), VenkalButtonKind::gray, &HomeDashboardView::onAddSnippet, QStringLiteral("home-snippet-add") },
        { m_view.text(HomeDashboardCopy::manageAllAction), VenkalButtonKind::outline, &HomeDashboardView::onManageSnippets,
            QStringLiteral("home-snippet-manage") },
    } };
    for (const auto& [label, kind, action, name] : buttons) {
        VenkalButtonModel model;
        model.title = label;
        model.kind = kind;
        model.size = VenkalButtonSize::small;
        auto* button = new VenkalButtonWidget(model, actions);
        button->setObjectName(name);
        // Captured by a name of its own: clang before 16 cannot capture a structured binding.
        connect(button, &QAbstractButton::clicked, this, [this, onClick = action] { callViewAction(onClick); });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    actions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->addWidget(actions);
    stack->addWidget(footer);

    QWidget* result = card(parent, content, title);
    result->setMinimumHeight(int(m_view.secondaryCardHeight));
    return result;
}

QWidget* HomeDashboardWidget::buildSecondaryRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("home-secondary-row"));
    auto* box = new HomeResponsiveRowBox(HomeResponsiveRow { std::nullopt, kCardSpacing, true, false, 0 }, row);
    box->addWidget(buildCrossLanguageCard(row));
    box->addWidget(buildSnippetsCard(row));
    return row;
}

} // namespace venkal

#include "moc_home_dashboard_widget.cpp"
