#include "diagnostics/page/diagnostics_page_widget.h"

#include "app/assistants/agents/expression_agent.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/expression_agent_accent_colors.h"
#include "app/design/venkal_typography.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/pages/page_blocks.h"
#include "app/shell/settings/settings_building_blocks.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/layout/adaptive_grid_layout.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/layout/top_aligned_layout.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace venkal {

namespace {

using PageBlocks::label;

QVBoxLayout* diagnosticsColumn(int spacing)
{
    // At the top of a taller space, every line of wrapped text kept.
    auto* column = new TopAlignedColumnLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout* diagnosticsRow(int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QColor diagnosticsBrandDeep() { return TarvoPalette::shared().current().brandDeep; }
QColor diagnosticsBrandSoft() { return TarvoPalette::shared().current().brandSoft; }
QColor diagnosticsSubtle() { return TarvoPalette::shared().current().subtleSurface; }
// A chip's and a status capsule's words: the brand's deep tone, deepened where the soft fill
// under it is light (the dark appearance's soft brand is a light cyan).
QColor diagnosticsChipWords() { return colour_contrast::legibleOn(diagnosticsBrandDeep(), diagnosticsBrandSoft()); }

QColor diagnosticsTint(DiagnosticsPageModel::Tint tint)
{
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    switch (tint) {
    case DiagnosticsPageModel::Tint::brand:
        return palette.brand;
    case DiagnosticsPageModel::Tint::warning:
        return palette.warning;
    case DiagnosticsPageModel::Tint::danger:
        return palette.danger;
    case DiagnosticsPageModel::Tint::textSecondary:
        break;
    }
    return palette.textSecondary;
}

// A panel's own frame: none, only its inset.
QWidget* diagnosticsPanel(const QString& name, int inset, QVBoxLayout*& column, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    column = diagnosticsColumn(12);
    column->setContentsMargins(inset, inset, inset, inset);
    panel->setLayout(column);
    return panel;
}

// A panel's header row: its title over its explanation, taking the row's width; the caller adds
// what stands at its end.
QHBoxLayout* diagnosticsPanelHeader(const QString& title, const QString& explanation, QWidget* panel)
{
    auto* header = diagnosticsRow(8);
    auto* titles = diagnosticsColumn(6);
    titles->addWidget(label(title, VenkalTextStyle::sectionTitle, &PageBlocks::textPrimary, 1, panel));
    titles->addWidget(label(explanation, VenkalTextStyle::body, &PageBlocks::textSecondary, 0, panel));
    header->addLayout(titles, 1);
    return header;
}

QWidget* diagnosticsCountChip(const QString& text, QWidget* parent)
{
    PageSurfaceWidget::Look look;
    look.capsule = true;
    look.fill = &diagnosticsBrandSoft;
    auto* row = diagnosticsRow(0);
    auto* chip = new PageSurfaceWidget(look, row, 10, 6, parent);
    chip->setObjectName(QStringLiteral("diagnostics-count-chip"));
    row->addWidget(label(text, VenkalTextStyle::chip, &diagnosticsChipWords, 1, chip));
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

QWidget* diagnosticsEmptyState(const QString& title, const QString& body, QWidget* parent)
{
    PageSurfaceWidget::Look look;
    look.fill = &PageBlocks::sidebarCard;
    look.stroke = &PageBlocks::outline;
    auto* column = diagnosticsColumn(8);
    auto* state = new PageSurfaceWidget(look, column, 18, parent);
    state->setObjectName(QStringLiteral("diagnostics-empty-state"));
    column->addWidget(label(title, VenkalTextStyle::cardTitle, &PageBlocks::textPrimary, 0, state));
    column->addWidget(label(body, VenkalTextStyle::body, &PageBlocks::textSecondary, 0, state));
    return state;
}

VenkalButtonWidget* diagnosticsOutlineButton(const QString& title, const QString& name, bool enabled, QWidget* parent,
    VenkalButtonSize size = VenkalButtonSize::medium)
{
    VenkalButtonModel model { title };
    model.kind = VenkalButtonKind::outline;
    model.size = size;
    model.isEnabled = enabled;
    VenkalButtonWidget* button = PageBlocks::button(model, std::nullopt, parent);
    button->setObjectName(name);
    return button;
}

// A preview lab button: the tint on a soft fill of itself, symbol and title leading.
class DiagnosticsPreviewButton : public QAbstractButton {
public:
    DiagnosticsPreviewButton(const DiagnosticsPageModel::PreviewButton& spec, QWidget* parent)
        : QAbstractButton(parent)
        , m_spec(spec)
    {
        setText(spec.title);
        setCursor(Qt::PointingHandCursor);
        setMinimumWidth(186);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(186, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            painter.setOpacity(0.72);
        const QColor tint = diagnosticsTint(m_spec.tint);
        QColor fill = tint;
        fill.setAlphaF(0.13);
        QColor stroke = tint;
        stroke.setAlphaF(0.24);
        paintRoundedSurface(painter, QRectF(rect()), 12, fill, stroke, 1);
        const QRectF symbol(12, (height() - 16) / 2.0, 16, 16);
        VenkalSymbolCatalog::shared().paint(painter, symbol, m_spec.symbol, tint, 12);
        QFont font = VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 12);
        font.setBold(true);
        const qreal available = width() - 12 - 16 - 8 - 12;
        // Measured on this widget, as the title is drawn (the font's own measure is a pixel short
        // of it). A title wider than its line takes a second one (the button holds two), where a
        // smaller size still cut the longest of them.
        const QFontMetricsF metrics(font, this);
        const bool wraps = metrics.horizontalAdvance(text()) > available;
        painter.setFont(font);
        // The tint itself reads on its soft fill only where it is deep: the warning's amber and
        // the danger's red are deepened just enough on the light card.
        painter.setPen(colour_contrast::legibleOn(tint, colour_contrast::composedOver(fill, PageBlocks::cardShown())));
        painted_text::draw(painter, QRectF(12 + 16 + 8, 0, available, height()),
            Qt::AlignVCenter | Qt::AlignLeft | (wraps ? Qt::TextWordWrap : 0), text(), Qt::ElideNone);
    }

private:
    DiagnosticsPageModel::PreviewButton m_spec;
};

} // namespace

DiagnosticsPageWidget::DiagnosticsPageWidget(std::unique_ptr<DiagnosticsPageHost> host, QWidget* parent)
    : QWidget(parent)
    , m_host(std::move(host))
    , m_model(*m_host)
    , m_stack(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("diagnostics-page"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_host->observe(this, [this] { scheduleRebuild(); });
    rebuildNow();
}

DiagnosticsPageWidget::~DiagnosticsPageWidget() = default;

void DiagnosticsPageWidget::scheduleRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QTimer::singleShot(0, this, &DiagnosticsPageWidget::rebuildNow);
}

void DiagnosticsPageWidget::rebuildNow()
{
    m_rebuildScheduled = false;
    if (m_content) {
        // Out of the page at once, deleted once the event that asked for the change is done.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = diagnosticsColumn(18);
    m_content->setLayout(column);
    for (DiagnosticsPageModel::Panel panel : m_model.panels()) {
        switch (panel) {
        case DiagnosticsPageModel::Panel::testEnvironment:
            column->addWidget(makeTestEnvironment(m_content));
            break;
        case DiagnosticsPageModel::Panel::previewLab:
            column->addWidget(makePreviewLab(m_content));
            break;
        case DiagnosticsPageModel::Panel::writebackFixture:
            column->addWidget(makeWritebackFixture(m_content));
            break;
        case DiagnosticsPageModel::Panel::pipeline:
            column->addWidget(makePipeline(m_content));
            break;
        case DiagnosticsPageModel::Panel::errorLog:
            column->addWidget(makeErrorLog(m_content));
            break;
        }
    }
    m_stack->addWidget(m_content);
}

QWidget* DiagnosticsPageWidget::makeTestEnvironment(QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* panel = diagnosticsPanel(QStringLiteral("diagnostics-test-environment"), 22, column, parent);
    auto* header = diagnosticsRow(10);
    PageSurfaceWidget::Look badgeLook;
    badgeLook.capsule = true;
    badgeLook.fill = &PageBlocks::warning;
    auto* badgeRow = diagnosticsRow(0);
    auto* badge = new PageSurfaceWidget(badgeLook, badgeRow, 9, 4, panel);
    badgeRow->addWidget(label(QStringLiteral("TEST"), VenkalTextStyle::caption, &PageBlocks::onWarning, 1, badge));
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    header->addWidget(badge, 0, Qt::AlignVCenter);
    header->addWidget(label(m_model.text(QStringLiteral("测试环境"), QStringLiteral("Test environment")), VenkalTextStyle::sectionTitle,
        &PageBlocks::textPrimary, 1, panel), 1);
    column->addLayout(header);
    column->addWidget(label(m_model.text(QStringLiteral("此版本连接 Firebase 测试接口。首页统计、历史记录、Venkal Studio、个人词典和 Dirurazi Zevezada 使用独立的测试数据空间。"),
                                QStringLiteral("This build connects to Firebase test endpoints. Home statistics, History, Venkal Studio, the personal dictionary, and Dirurazi Zevezada use a separate test data space.")),
        VenkalTextStyle::body, &PageBlocks::textSecondary, 0, panel));
    // One selectable block: the two summaries and the analytics log's place.
    const QString summaries = m_host->backendSummary() + QLatin1Char('\n') + m_host->localDataSummary() + QLatin1Char('\n')
        + m_model.analyticsLogLine();
    QLabel* lines = PageBlocks::selectableLabel(summaries, venkalFont(VenkalTextStyle::meta).trackedFont(), PageBlocks::textSecondary(), panel);
    lines->setObjectName(QStringLiteral("diagnostics-environment-summaries"));
    column->addWidget(lines);
    return panel;
}

QWidget* DiagnosticsPageWidget::makePreviewLab(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("diagnostics-preview-lab"));
    auto* column = diagnosticsColumn(18);
    panel->setLayout(column);
    auto* header = diagnosticsRow(16);
    header->addWidget(label(m_model.text(QStringLiteral("测试预览模块"), QStringLiteral("UI preview lab")), VenkalTextStyle::sectionTitle,
        &PageBlocks::textPrimary, 1, panel), 1, Qt::AlignTop);
    header->addWidget(diagnosticsCountChip(m_model.text(QStringLiteral("仅测试版本"), QStringLiteral("Test only")), panel), 0, Qt::AlignTop);
    column->addLayout(header);
    for (const DiagnosticsPageModel::PreviewSection& section : m_model.previewSections()) {
        auto* block = diagnosticsColumn(10);
        auto* titles = diagnosticsColumn(4);
        titles->addWidget(label(section.title, VenkalTextStyle::cardTitle, &PageBlocks::textPrimary, 1, panel));
        titles->addWidget(label(section.subtitle, VenkalTextStyle::meta, &PageBlocks::textSecondary, 0, panel));
        block->addLayout(titles);
        if (section.isSignInDebug) {
            auto* buttons = diagnosticsRow(10);
            buttons->addStretch(1);
            VenkalButtonWidget* copy = diagnosticsOutlineButton(m_model.text(QStringLiteral("复制"), QStringLiteral("Copy")),
                QStringLiteral("diagnostics-sign-in-copy"), true, panel);
            connect(copy, &QAbstractButton::clicked, this, [this] { m_model.copyAuthDebugMessage(); });
            VenkalButtonWidget* clear = diagnosticsOutlineButton(m_model.text(QStringLiteral("清除"), QStringLiteral("Clear")),
                QStringLiteral("diagnostics-sign-in-clear"), true, panel);
            connect(clear, &QAbstractButton::clicked, this, [this] { m_model.clearAuthDebugMessage(); });
            buttons->addWidget(copy);
            buttons->addWidget(clear);
            block->addLayout(buttons);
            PageSurfaceWidget::Look look;
            look.fill = &diagnosticsSubtle;
            look.stroke = &PageBlocks::outline;
            auto* messageRow = diagnosticsRow(0);
            auto* surface = new PageSurfaceWidget(look, messageRow, 12, panel);
            QLabel* message = PageBlocks::selectableLabel(m_host->authDebugMessage(),
                VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12), PageBlocks::textSecondary(), surface);
            message->setObjectName(QStringLiteral("diagnostics-sign-in-message"));
            messageRow->addWidget(message, 1);
            block->addWidget(surface);
        } else {
            // As many 186-point columns as the width holds, counted again at every width.
            auto* grid = new AdaptiveGridLayout(186, 10, 10);
            grid->setObjectName(QStringLiteral("diagnostics-preview-grid"));
            for (const DiagnosticsPageModel::PreviewButton& spec : section.buttons) {
                auto* button = new DiagnosticsPreviewButton(spec, panel);
                static const char* const names[] = { "onboarding", "installer", "check-updates", "force-update", "clear-force-update" };
                button->setObjectName(QStringLiteral("diagnostics-preview-") + QLatin1String(names[int(spec.action)]));
                connect(button, &QAbstractButton::clicked, this, [this, action = spec.action] { m_model.press(action); });
                grid->addWidget(button);
            }
            block->addLayout(grid);
        }
        column->addLayout(block);
    }
    return panel;
}

QWidget* DiagnosticsPageWidget::makeWritebackFixture(QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* panel = diagnosticsPanel(QStringLiteral("diagnostics-writeback-fixture"), 22, column, parent);
    column->addWidget(label(m_model.text(QStringLiteral("写回 Fixture"), QStringLiteral("Writeback fixture")), VenkalTextStyle::sectionTitle,
        &PageBlocks::textPrimary, 1, panel));
    column->addWidget(label(m_model.text(QStringLiteral("打开独立测试 App，用于验证外部原生输入框、受控 Web 编辑器和受保护字段。它不会提交或保存输入内容。"),
                                QStringLiteral("Open the separate test app for external native inputs, controlled web editors, and protected fields. It never submits or persists entered content.")),
        VenkalTextStyle::body, &PageBlocks::textSecondary, 0, panel));
    VenkalButtonModel open { m_model.text(QStringLiteral("打开 Fixture"), QStringLiteral("Open fixture")) };
    VenkalButtonWidget* button = PageBlocks::button(open, std::nullopt, panel);
    button->setObjectName(QStringLiteral("diagnostics.writeback-fixture.open"));
    connect(button, &QAbstractButton::clicked, this, [this] { m_host->launchWritebackFixture(); });
    auto* row = diagnosticsRow(0);
    row->addWidget(button);
    row->addStretch(1);
    column->addLayout(row);
    if (const std::optional<QString> status = m_model.fixtureStatus()) {
        TrackedTextLabel* line = label(*status, VenkalTextStyle::meta, &PageBlocks::textSecondary, 0, panel);
        line->setObjectName(QStringLiteral("diagnostics-fixture-status"));
        column->addWidget(line);
    }
    return panel;
}

QWidget* DiagnosticsPageWidget::makePipeline(QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* panel = diagnosticsPanel(QStringLiteral("diagnostics-pipeline"), 22, column, parent);
    column->setSpacing(16);
    auto* header = diagnosticsPanelHeader(m_model.text(QStringLiteral("测试模式统计"), QStringLiteral("Test diagnostics")),
        m_model.text(QStringLiteral("仅测试版本可见。这里按用户实际链路拆成三段：启动到发请求、发请求到拿结果、拿结果到自动写回。"),
            QStringLiteral("Visible only in test builds. Tracks three user-facing stages: start to request, request to result, and result to insert.")),
        panel);
    auto* chips = diagnosticsColumn(8);
    chips->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (const QString& chip : m_model.pipelineChips())
        chips->addWidget(diagnosticsCountChip(chip, panel), 0, Qt::AlignRight);
    header->addLayout(chips);
    column->addLayout(header);
    if (!m_model.pipelineHasSamples()) {
        column->addWidget(diagnosticsEmptyState(m_model.text(QStringLiteral("还没有测试样本"), QStringLiteral("No diagnostics yet")),
            m_model.text(QStringLiteral("先跑几次语音输入，三段链路平均耗时会从这一版开始累计。"),
                QStringLiteral("Run a few voice inputs and the staged latency averages will start accumulating from this build.")),
            panel));
        return panel;
    }
    static const ExpressionAgentAccent accents[] = { ExpressionAgentAccent::violet, ExpressionAgentAccent::cyan, ExpressionAgentAccent::blue };
    for (const DiagnosticsPageModel::StageSection& section : m_model.stageSections()) {
        auto* block = diagnosticsColumn(12);
        auto* sectionHeader = diagnosticsRow(12);
        auto* sectionTitles = diagnosticsColumn(4);
        sectionTitles->addWidget(label(section.title, VenkalTextStyle::cardTitle, &PageBlocks::textPrimary, 1, panel));
        sectionTitles->addWidget(label(section.subtitle, VenkalTextStyle::meta, &PageBlocks::textSecondary, 0, panel));
        sectionHeader->addLayout(sectionTitles, 1);
        sectionHeader->addWidget(diagnosticsCountChip(section.runCount, panel), 0, Qt::AlignTop);
        block->addLayout(sectionHeader);
        auto* cards = diagnosticsRow(14);
        for (const DiagnosticsPageModel::StageCard& card : section.cards) {
            PageSurfaceWidget::Look look;
            look.fill = &PageBlocks::card;
            look.stroke = &PageBlocks::outline;
            look.shadow = true;
            look.shadowRadius = 14;
            look.shadowOffsetY = 8;
            auto* cardColumn = diagnosticsColumn(10);
            auto* surface = new PageSurfaceWidget(look, cardColumn, 18, panel);
            surface->setObjectName(QStringLiteral("diagnostics-stage-card"));
            // A stage's name and what it counts are the card's to read whole: each wraps in the
            // card's third of the row, where one line cut them in a narrow window in every language.
            cardColumn->addWidget(label(card.title, VenkalTextStyle::cardTitle, &PageBlocks::textPrimary, 0, surface));
            TrackedTextLabel* value = label(card.value, VenkalTextStyle::metric, &PageBlocks::textPrimary, 1, surface);
            value->setObjectName(QStringLiteral("diagnostics-stage-value"));
            cardColumn->addWidget(value);
            const ExpressionAgentAccent accent = accents[std::clamp(card.accent, 0, 2)];
            cardColumn->addWidget(label(m_model.text(QStringLiteral("平均耗时"), QStringLiteral("Average")), VenkalTextStyle::caption,
                [accent] { return colour_contrast::legibleOn(expression_agent_accent::colors(accent)[0], PageBlocks::cardShown()); }, 1, surface));
            auto* details = diagnosticsColumn(4);
            details->addWidget(label(card.detail, VenkalTextStyle::meta, &PageBlocks::textSecondary, 0, surface));
            details->addWidget(label(card.total, VenkalTextStyle::meta, &PageBlocks::textSecondary, 0, surface));
            cardColumn->addLayout(details);
            // Never shorter than its lines: the row of three shares the width, not the height.
            surface->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
            surface->setMinimumHeight(cardColumn->sizeHint().height());
            cards->addWidget(surface, 1);
        }
        block->addLayout(cards);
        // A widget of its own, so the section's height follows its cards.
        auto* sectionBox = new QWidget(panel);
        sectionBox->setLayout(block);
        column->addWidget(sectionBox);
    }
    const QList<DiagnosticsPageModel::ComparisonRow> rows = m_model.comparisonRows();
    if (!rows.isEmpty()) {
        auto* block = diagnosticsColumn(12);
        block->addWidget(label(m_model.text(QStringLiteral("历史模型对比"), QStringLiteral("Model comparison")), VenkalTextStyle::cardTitle,
            &PageBlocks::textPrimary, 1, panel));
        for (const DiagnosticsPageModel::ComparisonRow& row : rows) {
            PageSurfaceWidget::Look look;
            look.fill = &PageBlocks::card;
            look.stroke = &PageBlocks::outline;
            look.shadow = true;
            look.shadowRadius = 12;
            look.shadowOffsetY = 7;
            auto* rowColumn = diagnosticsColumn(10);
            auto* surface = new PageSurfaceWidget(look, rowColumn, 16, panel);
            surface->setObjectName(QStringLiteral("diagnostics-comparison-row"));
            auto* top = diagnosticsRow(12);
            auto* names = diagnosticsColumn(6);
            names->addWidget(label(row.rewriteName, VenkalTextStyle::bodyStrong, &PageBlocks::textPrimary, 1, surface));
            names->addWidget(label(row.speechName, VenkalTextStyle::meta, &PageBlocks::textSecondary, 1, surface));
            if (row.reasoning)
                names->addWidget(label(*row.reasoning, VenkalTextStyle::caption, &diagnosticsBrandDeep, 1, surface));
            top->addLayout(names, 1);
            top->addWidget(diagnosticsCountChip(row.runCount, surface), 0, Qt::AlignTop);
            rowColumn->addLayout(top);
            auto* metrics = diagnosticsRow(16);
            for (const auto& [title, value] : row.metrics) {
                auto* metric = diagnosticsColumn(4);
                metric->addWidget(label(title, VenkalTextStyle::caption, &PageBlocks::textSecondary, 1, surface));
                metric->addWidget(label(value, VenkalTextStyle::bodyStrong, &PageBlocks::textPrimary, 1, surface));
                metrics->addLayout(metric, 1);
            }
            rowColumn->addLayout(metrics);
            block->addWidget(surface);
        }
        auto* comparisonBox = new QWidget(panel);
        comparisonBox->setLayout(block);
        column->addWidget(comparisonBox);
    }
    return panel;
}

QWidget* DiagnosticsPageWidget::makeErrorLog(QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* panel = diagnosticsPanel(QStringLiteral("diagnostics-error-log"), 0, column, parent);
    column->setSpacing(16);
    auto* header = diagnosticsPanelHeader(m_model.text(QStringLiteral("问题与日志"), QStringLiteral("Issues & logs")),
        m_model.text(QStringLiteral("仅测试统计页可见。这里统一记录最近的接口失败、权限异常和上传/问答错误。"),
            QStringLiteral("Visible only in diagnostics. Tracks recent API failures, permission issues, and upload/query errors.")),
        panel);
    header->addWidget(diagnosticsCountChip(m_model.errorCountChip(), panel), 0, Qt::AlignVCenter);
    column->addLayout(header);

    const QList<AppErrorLogEntry> entries = m_model.shownErrorLogEntries();
    auto* buttons = diagnosticsRow(10);
    VenkalButtonWidget* copyLatest = diagnosticsOutlineButton(m_model.text(QStringLiteral("复制最新"), QStringLiteral("Copy latest")),
        QStringLiteral("diagnostics-copy-latest"), !entries.isEmpty(), panel);
    connect(copyLatest, &QAbstractButton::clicked, this, [this] { m_host->copyLatestErrorLog(); });
    VenkalButtonWidget* clear = diagnosticsOutlineButton(m_model.text(QStringLiteral("清空日志"), QStringLiteral("Clear logs")),
        QStringLiteral("diagnostics-clear-logs"), !entries.isEmpty(), panel);
    connect(clear, &QAbstractButton::clicked, this, [this] { m_host->clearErrorLogs(); });
    buttons->addWidget(copyLatest);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The insertion log's three buttons are left out: nothing in this build backs them, and
    // clearing the delivery ledger would let a result be written twice.

    if (entries.isEmpty()) {
        column->addWidget(diagnosticsEmptyState(m_model.text(QStringLiteral("最近没有问题记录"), QStringLiteral("No recent issues")),
            m_model.text(QStringLiteral("当语音输入、上传、权限或服务端调用失败时，最近的错误会汇总到这里。"),
                QStringLiteral("Recent failures from voice input, uploads, permissions, or server calls will appear here.")),
            panel));
        return panel;
    }
    auto* cards = diagnosticsColumn(10);
    for (const AppErrorLogEntry& entry : entries) {
        PageSurfaceWidget::Look look;
        look.fill = &PageBlocks::card;
        look.stroke = &PageBlocks::outline;
        auto* cardColumn = diagnosticsColumn(8);
        auto* card = new PageSurfaceWidget(look, cardColumn, 14, panel);
        card->setObjectName(QStringLiteral("diagnostics-error-card"));
        auto* top = diagnosticsRow(10);
        VenkalTextFormat titleFormat;
        titleFormat.font = VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 14);
        TrackedTextLabel* title = makeSettingsLabel(titleFormat, &PageBlocks::textPrimary, 1, 1.0, card);
        title->setText(entry.title);
        top->addWidget(title, 1);
        top->addSpacing(8);
        VenkalTextFormat timeFormat;
        timeFormat.font = VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 11);
        TrackedTextLabel* time = makeSettingsLabel(timeFormat, &PageBlocks::textSecondary, 1, 1.0, card);
        time->setText(m_model.errorTime(entry));
        top->addWidget(time);
        VenkalButtonWidget* copy = diagnosticsOutlineButton(m_model.text(QStringLiteral("复制"), QStringLiteral("Copy")),
            QStringLiteral("diagnostics-copy-entry"), true, card, VenkalButtonSize::small);
        connect(copy, &QAbstractButton::clicked, this, [this, id = entry.id] { m_host->copyErrorLogEntry(id); });
        top->addWidget(copy);
        cardColumn->addLayout(top);
        QLabel* detail = PageBlocks::selectableLabel(entry.detail, VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13),
            PageBlocks::textSecondary(), card);
        detail->setTextInteractionFlags(Qt::NoTextInteraction);
        cardColumn->addWidget(detail);
        if (entry.httpStatus) {
            PageSurfaceWidget::Look capsule;
            capsule.capsule = true;
            capsule.fill = &diagnosticsBrandSoft;
            auto* statusRow = diagnosticsRow(0);
            auto* status = new PageSurfaceWidget(capsule, statusRow, 8, 5, card);
            status->setObjectName(QStringLiteral("diagnostics-error-http"));
            VenkalTextFormat statusFormat;
            statusFormat.font = VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 11);
            TrackedTextLabel* statusText = makeSettingsLabel(statusFormat, &diagnosticsChipWords, 1, 1.0, status);
            statusText->setText(QStringLiteral("HTTP ") + QString::number(*entry.httpStatus));
            statusRow->addWidget(statusText);
            status->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            auto* holder = diagnosticsRow(0);
            holder->addWidget(status);
            holder->addStretch(1);
            cardColumn->addLayout(holder);
        }
        if (entry.serverDetail && !entry.serverDetail->isEmpty()) {
            PageSurfaceWidget::Look box;
            box.fill = &PageBlocks::card;
            box.stroke = &PageBlocks::outline;
            auto* boxRow = diagnosticsRow(0);
            auto* surface = new PageSurfaceWidget(box, boxRow, 10, card);
            QLabel* server = PageBlocks::selectableLabel(*entry.serverDetail, VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 11.5),
                PageBlocks::textSecondary(), surface);
            server->setObjectName(QStringLiteral("diagnostics-error-server-detail"));
            boxRow->addWidget(server, 1);
            cardColumn->addWidget(surface);
        }
        cards->addWidget(card);
    }
    column->addLayout(cards);
    return panel;
}

} // namespace venkal

#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_log_sink.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/lifecycle/environment_diagnostic_summaries.h"
#include "app/settings/settings_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/updates/required_update_preview.h"

#include <QPointer>

namespace venkal {

namespace {

class HubDiagnosticsPageHost final : public DiagnosticsPageHost {
public:
    explicit HubDiagnosticsPageHost(TarvoRootViewModel& root)
        : m_root(root)
        , m_hub(root.state())
    {
    }

    InterfaceLanguage language() const override { return m_hub.settingsModel().value().interfaceLanguage; }
    bool internalTestMode() const override { return VenkalRuntimeFeatures::internalTestMode(); }
    bool internalTestUISwitch() const override { return VenkalRuntimeFeatures::internalTestUIVisible(); }
    QString backendSummary() const override { return backendEnvironmentDiagnosticSummary(m_hub); }
    QString localDataSummary() const override { return localDataEnvironmentDiagnosticSummary(m_hub); }
    QString analyticsLogPath() const override { return AnalyticsLogSink::standardFilePath(); }
    const PipelineDiagnosticsStats& pipelineDiagnostics() const override { return m_hub.userData().pipelineDiagnostics(); }
    std::optional<PipelineDiagnosticsProfileStats> firebasePipelineDiagnostics() const override
    {
        return m_hub.userData().firebasePipelineDiagnostics();
    }
    QList<PipelineDiagnosticsProfileStats> pipelineDiagnosticsComparisons() const override
    {
        return m_hub.userData().pipelineDiagnosticsComparisons();
    }
    QList<AppErrorLogEntry> errorLogEntries() const override { return m_hub.errorCenter().appErrorLogEntries(); }
    void copyLatestErrorLog() override { m_hub.errorCenter().copyLatestAppErrorLog(); }
    void clearErrorLogs() override { m_hub.errorCenter().clearAppErrorLogs(); }
    void copyErrorLogEntry(const QUuid& id) override { m_hub.errorCenter().copyAppErrorLogEntry(id); }
    QString authDebugMessage() const override { return m_hub.account().firebaseAuthDebugMessage(); }
    void setAuthDebugMessage(const QString& message) override { m_hub.account().setFirebaseAuthDebugMessage(message); }
    void copyText(const QString& text) override { m_hub.copyTextToPasteboard(text); }
    void previewOnboarding() override { m_root.presentSetupSheetPreview(); }
    void previewInstaller() override { m_root.setInstallDMGPreviewPresented(true); }
    void checkForUpdates(const QString& source) override { m_hub.checkForUpdates(source); }
    void presentRequiredUpdatePreview(const QString& source) override { presentDiagnosticsRequiredUpdatePreview(m_hub, source); }
    void clearRequiredUpdatePreview(const QString& source) override { clearDiagnosticsRequiredUpdatePreview(m_hub, source); }
    std::optional<WritebackFixtureLaunchResult> fixtureLaunchResult() const override { return m_root.writebackFixtureLaunchResult(); }
    void launchWritebackFixture() override { m_root.setWritebackFixtureLaunchResult(WritebackFixtureLauncher::launch()); }
    void observe(QObject* context, std::function<void()> changed) override
    {
        HubUserDataState* userData = &m_hub.userData();
        QObject::connect(userData, &HubUserDataState::pipelineDiagnosticsChanged, context, changed);
        QObject::connect(userData, &HubUserDataState::pipelineDiagnosticsComparisonsChanged, context, changed);
        QObject::connect(userData, &HubUserDataState::firebasePipelineDiagnosticsChanged, context, changed);
        QObject::connect(&m_hub.errorCenter(), &ErrorCenterLog::appErrorLogEntriesChanged, context, changed);
        QObject::connect(&m_hub.account(), &HubAccountState::firebaseAuthDebugMessageChanged, context, changed);
        QObject::connect(&m_hub.settingsModel(), &SettingsModel::valueChanged, context, changed);
        // The fixture's launch result lives in the root view's state.
        QObject::connect(&m_root, &TarvoRootViewModel::stateChanged, context,
            [changed, root = QPointer<TarvoRootViewModel>(&m_root), last = std::make_shared<std::optional<WritebackFixtureLaunchResult>>(m_root.writebackFixtureLaunchResult())] {
                if (root && root->writebackFixtureLaunchResult() != *last) {
                    *last = root->writebackFixtureLaunchResult();
                    changed();
                }
            });
    }

private:
    TarvoRootViewModel& m_root;
    AppState& m_hub;
};

} // namespace

std::unique_ptr<DiagnosticsPageHost> makeHubDiagnosticsPageHost(TarvoRootViewModel& root)
{
    return std::make_unique<HubDiagnosticsPageHost>(root);
}

std::function<QWidget*(TarvoRootViewModel&, QWidget*)> DiagnosticsPageWidget::pageMaker()
{
    return [](TarvoRootViewModel& root, QWidget* parent) -> QWidget* {
        return new DiagnosticsPageWidget(makeHubDiagnosticsPageHost(root), parent);
    };
}

} // namespace venkal

#include "moc_diagnostics_page_widget.cpp"
