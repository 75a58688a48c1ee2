#include "voice-lab/workspace/benchmark_lab_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_typography.h"
#include "app/shell/settings/settings_building_blocks.h"
#include "ui-kit/layout/top_aligned_layout.h"
#include "ui-kit/text/tracked_text.h"
#include "voice-lab/capture/voice_lab_capture_controller.h"
#include "voice-lab/workspace/voice_lab_corpus_widget.h"
#include "app/shell/pages/page_blocks.h"
#include "ui-kit/text/plain_text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace venkal {

namespace {

using PageBlocks::label;

PageSurfaceWidget::Look benchmarkLook(PageBlocks::ColourSource fill, bool outlined, bool shadow = false, qreal shadowRadius = 12,
    qreal shadowOffset = 6)
{
    PageSurfaceWidget::Look look;
    look.radius = 12;
    look.fill = std::move(fill);
    if (outlined)
        look.stroke = &PageBlocks::outline;
    look.shadow = shadow;
    look.shadowRadius = shadowRadius;
    look.shadowOffsetY = shadowOffset;
    return look;
}

QVBoxLayout* benchmarkColumn(int spacing)
{
    // At the top of a taller space, every line of wrapped text kept.
    auto* column = new TopAlignedColumnLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout* benchmarkTopRow(int spacing)
{
    auto* row = new TopAlignedRowLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QHBoxLayout* benchmarkRow(int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QWidget* benchmarkSectionHeader(const QString& title, const QString& body, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* column = benchmarkColumn(6);
    header->setLayout(column);
    column->addWidget(label(title, VenkalTextStyle::sectionTitle, &PageBlocks::textPrimary, 0, header));
    column->addWidget(label(body, VenkalTextStyle::body, &PageBlocks::textSecondary, 0, header));
    return header;
}

QWidget* benchmarkEmptyState(const QString& title, const QString& body, QWidget* parent)
{
    auto* column = benchmarkColumn(8);
    auto* state = new PageSurfaceWidget(benchmarkLook(&PageBlocks::sidebarCard, true, true, 12, 6), column, 18, parent);
    state->setObjectName(QStringLiteral("benchmark-empty-state"));
    column->addWidget(label(title, VenkalTextStyle::cardTitle, &PageBlocks::textPrimary, 0, state));
    column->addWidget(label(body, VenkalTextStyle::body, &PageBlocks::textSecondary, 0, state));
    return state;
}

QWidget* benchmarkHintPill(const QString& text, QWidget* parent)
{
    PageSurfaceWidget::Look look;
    look.capsule = true;
    look.fill = &PageBlocks::neutralFill;
    auto* row = benchmarkRow(0);
    auto* pill = new PageSurfaceWidget(look, row, 10, 6, parent);
    pill->setObjectName(QStringLiteral("benchmark-hint-pill"));
    row->addWidget(label(text, VenkalTextStyle::caption, &PageBlocks::textSecondary, 1, pill));
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

// A widget at its own width at the leading edge of a full-width row.
QWidget* benchmarkLeading(QWidget* item, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* row = benchmarkRow(0);
    holder->setLayout(row);
    item->setParent(holder);
    row->addWidget(item);
    row->addStretch(1);
    return holder;
}

QWidget* benchmarkInlineNotice(const QString& text, QWidget* parent)
{
    auto* row = benchmarkTopRow(10);
    auto* notice = new PageSurfaceWidget(benchmarkLook(&PageBlocks::neutralFill, true), row, 14, 12, parent);
    notice->setObjectName(QStringLiteral("benchmark-inline-notice"));
    row->addWidget(new PageSymbolWidget(QStringLiteral("info.circle.fill"), 13, &PageBlocks::warning, notice), 0, Qt::AlignTop);
    row->addWidget(label(text, VenkalTextStyle::meta, &PageBlocks::textSecondary, 0, notice), 1);
    return notice;
}

QWidget* benchmarkStaticValue(const QString& text, QWidget* parent)
{
    auto* row = benchmarkRow(0);
    auto* value = new PageSurfaceWidget(benchmarkLook(&PageBlocks::neutralFill, false), row, 12, 10, parent);
    value->setObjectName(QStringLiteral("benchmark-static-value"));
    row->addWidget(label(text, VenkalTextStyle::bodyStrong, &PageBlocks::textPrimary, 0, value), 1);
    return value;
}

QWidget* benchmarkPickerCard(const QString& title, QWidget* content, QWidget* parent)
{
    auto* column = benchmarkColumn(8);
    auto* card = new PageSurfaceWidget(benchmarkLook(&PageBlocks::card, true), column, 14, parent);
    card->setObjectName(QStringLiteral("benchmark-picker-card"));
    column->addWidget(label(title, VenkalTextStyle::meta, &PageBlocks::textSecondary, 1, card));
    content->setParent(card);
    column->addWidget(content);
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return card;
}

QWidget* benchmarkMetricPill(const BenchmarkLabModel::MetricPill& metric, QWidget* parent)
{
    auto* column = benchmarkColumn(4);
    auto* pill = new PageSurfaceWidget(benchmarkLook(&PageBlocks::neutralFill, false), column, 10, 8, parent);
    pill->setObjectName(QStringLiteral("benchmark-metric-pill"));
    column->addWidget(label(metric.title, VenkalTextStyle::caption, &PageBlocks::textSecondary, 1, pill));
    column->addWidget(label(metric.value, VenkalTextStyle::bodyStrong, &PageBlocks::textPrimary, 1, pill));
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

QWidget* benchmarkResultTextBlock(const QString& title, const QString& value, QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("benchmark-result-text"));
    auto* column = benchmarkColumn(8);
    block->setLayout(column);
    column->addWidget(label(title, VenkalTextStyle::meta, &PageBlocks::textSecondary, 1, block));
    // A column, not a row: a column gives a wrapping text the height it needs at its width.
    auto* box = benchmarkColumn(0);
    auto* surface = new PageSurfaceWidget(benchmarkLook(&PageBlocks::neutralFill, false), box, 14, block);
    // Shown whole, line breaks included, as plain text: it comes from the server.
    QLabel* text = PageBlocks::plainLabel(value, VenkalTextStyle::bodyStrong, PageBlocks::textPrimary(), surface);
    text->setObjectName(QStringLiteral("benchmark-result-value"));
    box->addWidget(text);
    column->addWidget(surface);
    block->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    return block;
}

QWidget* benchmarkResultError(const QString& message, QWidget* parent)
{
    auto* row = benchmarkColumn(0);
    auto* block = new PageSurfaceWidget(benchmarkLook(&PageBlocks::dangerSoft, false), row, 14, parent);
    block->setObjectName(QStringLiteral("benchmark-result-error"));
    row->addWidget(PageBlocks::plainLabel(message, VenkalTextStyle::body, PageBlocks::dangerOnSoft(), block));
    return block;
}

void benchmarkAddFailure(const BenchmarkLabModel& model, const BenchmarkLiveRun& run, QBoxLayout* column, QWidget* parent)
{
    column->addWidget(benchmarkResultError(*run.errorMessage, parent));
    if (run.serverErrorDetail)
        column->addWidget(benchmarkResultTextBlock(
            model.text(QStringLiteral("服务端返回"), QStringLiteral("Server response")), *run.serverErrorDetail, parent));
}

QWidget* benchmarkMetricRow(const QList<BenchmarkLabModel::MetricPill>& metrics, int spacing, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("benchmark-metric-row"));
    auto* row = benchmarkRow(spacing);
    holder->setLayout(row);
    for (const BenchmarkLabModel::MetricPill& metric : metrics)
        row->addWidget(benchmarkMetricPill(metric, holder));
    row->addStretch(1);
    return holder;
}

} // namespace

BenchmarkLabWidget::BenchmarkLabWidget(std::unique_ptr<BenchmarkLabModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_stack(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("benchmark-lab"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    connect(m_model.get(), &BenchmarkLabModel::changed, this, &BenchmarkLabWidget::scheduleRebuild);
    rebuildNow();
}

BenchmarkLabWidget::~BenchmarkLabWidget() = default;

void BenchmarkLabWidget::scheduleRebuild()
{
    // A change may come from a button of the content itself: it is replaced later, not under
    // the click that changed it.
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QTimer::singleShot(0, this, &BenchmarkLabWidget::rebuildNow);
}

void BenchmarkLabWidget::rebuildNow()
{
    m_rebuildScheduled = false;
    if (m_content) {
        // Out of the page at once, deleted once the event that asked for the change is done.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("benchmark-lab-content"));
    auto* column = benchmarkColumn(20);
    m_content->setLayout(column);
    column->addWidget(makeHeader(m_content));
    if (m_model->selectedSection() == VoiceLabSection::singleRun)
        column->addWidget(makeSingleRunPage(m_content));
    else
        column->addWidget(new VoiceLabCorpusWidget(
            VoiceLabCorpusModel(m_model->host(), m_model->corpusController()), m_content));
    m_stack->addWidget(m_content);
}

QWidget* BenchmarkLabWidget::makeHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = benchmarkRow(16);
    header->setLayout(row);
    auto* titles = benchmarkColumn(5);
    titles->addWidget(label(m_model->text(QStringLiteral("语音测试工作区"), QStringLiteral("Voice testing workspace")),
        VenkalTextStyle::sectionTitle, &PageBlocks::textPrimary, 0, header));
    titles->addWidget(PageBlocks::plainLabel(m_model->text(QStringLiteral("录制可复用语料，或运行一次明确的端到端测试。所有语料默认只保存在这台电脑。"),
                                QStringLiteral("Capture reusable speech or run one explicit end-to-end test. Corpus data stays on this computer by default.")),
        VenkalTextStyle::body, PageBlocks::textSecondary(), header));
    // In a widget of its own, so the wrapping line gets its height for the row's width.
    auto* titleBox = new QWidget(header);
    titleBox->setLayout(titles);
    row->addWidget(titleBox, 1);
    // The section switch: one segment per section, the chosen one filled.
    auto* sections = new QWidget(header);
    sections->setObjectName(QStringLiteral("voice-lab-section-switch"));
    sections->setFixedWidth(310);
    auto* segments = benchmarkRow(0);
    sections->setLayout(segments);
    for (VoiceLabSection section : VoiceLabSections::allCases()) {
        VenkalButtonModel segment;
        segment.title = VoiceLabSections::title(section, m_model->language());
        segment.kind = section == m_model->selectedSection() ? VenkalButtonKind::filled : VenkalButtonKind::outline;
        segment.size = VenkalButtonSize::small;
        VenkalButtonWidget* button = PageBlocks::button(segment, std::nullopt, sections);
        button->setObjectName(QStringLiteral("voice-lab-section-") + VoiceLabSections::rawValue(section));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QAbstractButton::clicked, this, [model = m_model.get(), section] { model->selectSection(section); });
        segments->addWidget(button, 1);
    }
    sections->setEnabled(m_model->isSectionSwitchEnabled());
    row->addWidget(sections, 0, Qt::AlignVCenter);
    return header;
}

QWidget* BenchmarkLabWidget::makeSingleRunPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("benchmark-single-run"));
    auto* column = benchmarkColumn(20);
    page->setLayout(column);
    column->addWidget(makeRunPanel(page));
    column->addWidget(makeLatestPanel(page));
    column->addWidget(makeHistoryPanel(page));
    return page;
}

QWidget* BenchmarkLabWidget::makeRunPanel(QWidget* parent)
{
    BenchmarkLabModel& model = *m_model;
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("benchmark-run-panel"));
    auto* column = benchmarkColumn(18);
    panel->setLayout(column);
    column->addWidget(benchmarkSectionHeader(model.text(QStringLiteral("单次链路测试"), QStringLiteral("Single pipeline run")),
        model.text(QStringLiteral("选择一条朗读脚本后录音，并明确触发一次 Firebase 测试接口调用。页面会展示转写、结果和整体耗时。"),
            QStringLiteral("Choose a fixed script, record it, and explicitly trigger one Firebase test-endpoint call. The page shows transcript, result, and overall latency.")),
        panel));

    // The route row: four cards sharing the width.
    auto* route = new QWidget(panel);
    route->setObjectName(QStringLiteral("benchmark-route-row"));
    auto* routeRow = benchmarkRow(12);
    route->setLayout(routeRow);
    for (const BenchmarkLabModel::RouteCard& card : model.routeCards()) {
        QWidget* content = nullptr;
        if (card.value) {
            content = benchmarkStaticValue(*card.value, route);
        } else {
            const auto choices = model.providerChoices();
            auto* picker = new SettingsMenuSelectorWidget(
                [&model, choices](int index) {
                    if (index >= 0 && index < choices.size())
                        model.host().setProviderOverride(choices[index].first);
                },
                route);
            picker->setObjectName(QStringLiteral("benchmark-provider-picker"));
            picker->setAccessibleName(card.title);
            QList<SettingsMenuOption> options;
            int selected = 0;
            for (int index = 0; index < choices.size(); ++index) {
                options.append({ index, choices[index].second });
                if (choices[index].first == model.host().providerOverride())
                    selected = index;
            }
            picker->setOptions(options, selected);
            content = picker;
        }
        routeRow->addWidget(benchmarkPickerCard(card.title, content, route), 1, Qt::AlignTop);
    }
    column->addWidget(route);

    if (const std::optional<BenchmarkLiveSample> sample = model.selectedSample()) {
        auto* cardColumn = benchmarkColumn(12);
        auto* card = new PageSurfaceWidget(benchmarkLook(&PageBlocks::sidebarCard, true, true, 14, 8), cardColumn, 18, panel);
        card->setObjectName(QStringLiteral("benchmark-sample-card"));
        cardColumn->addWidget(label(sample->title, VenkalTextStyle::cardTitle, &PageBlocks::textPrimary, 0, card));
        cardColumn->addWidget(label(sample->subtitle, VenkalTextStyle::body, &PageBlocks::textSecondary, 0, card));
        auto* bodyRow = benchmarkRow(0);
        auto* body = new PageSurfaceWidget(benchmarkLook(&PageBlocks::card, false), bodyRow, 16, card);
        bodyRow->addWidget(label(sample->readAloudText, VenkalTextStyle::bodyStrong, &PageBlocks::textPrimary, 0, body), 1);
        cardColumn->addWidget(body);
        for (const QString& line : model.metaLines(*sample))
            cardColumn->addWidget(label(line, VenkalTextStyle::meta, &PageBlocks::textSecondary, 0, card));
        column->addWidget(card);
    }
    column->addWidget(benchmarkLeading(benchmarkHintPill(model.text(QStringLiteral("音频直接发送到语音输入接口，一次返回转写和结果"),
                                                            QStringLiteral("Audio goes straight to the AI Dictation endpoint and returns both transcript and result")),
                                           panel),
        panel));
    column->addWidget(benchmarkInlineNotice(model.text(QStringLiteral("这条链路会直接调用 Firebase 语音输入接口。当前只统计整体耗时，不拆分转写和润色阶段。"),
                                                QStringLiteral("This route calls the Firebase AI Dictation endpoint directly. It currently tracks only the overall latency, not per-step timings.")),
        panel));

    // The script picker, never disabled.
    auto* pickerColumn = benchmarkColumn(8);
    auto* pickerBox = new PageSurfaceWidget(benchmarkLook(&PageBlocks::card, true), pickerColumn, 14, panel);
    pickerColumn->addWidget(label(model.text(QStringLiteral("朗读句子"), QStringLiteral("Read-aloud script")),
        VenkalTextStyle::meta, &PageBlocks::textSecondary, 1, pickerBox));
    const QList<BenchmarkLiveSample> offered = model.singleRunSamples();
    auto* samplePicker = new SettingsMenuSelectorWidget(
        [&model, offered](int index) {
            if (index >= 0 && index < offered.size())
                model.setSampleBinding(offered[index].id);
        },
        pickerBox);
    samplePicker->setObjectName(QStringLiteral("benchmark-sample-picker"));
    samplePicker->setAccessibleName(model.text(QStringLiteral("朗读句子"), QStringLiteral("Read-aloud script")));
    QList<SettingsMenuOption> sampleOptions;
    int sampleSelection = -1;
    for (int index = 0; index < offered.size(); ++index) {
        sampleOptions.append({ index, offered[index].title });
        if (offered[index].id == model.sampleBinding())
            sampleSelection = index;
    }
    samplePicker->setOptions(sampleOptions, sampleSelection);
    pickerColumn->addWidget(samplePicker);
    column->addWidget(pickerBox);

    // The control row: the button group, then the two hint pills.
    auto* controls = new QWidget(panel);
    controls->setObjectName(QStringLiteral("benchmark-control-row"));
    auto* controlRow = benchmarkRow(12);
    controls->setLayout(controlRow);
    const BenchmarkLabModel::Buttons state = model.buttons();
    VenkalButtonModel start { state.startTitle };
    start.isEnabled = state.startEnabled;
    VenkalButtonWidget* startButton = PageBlocks::button(start, PageBlocks::warning(), controls);
    startButton->setObjectName(QStringLiteral("benchmark-start"));
    connect(startButton, &QAbstractButton::clicked, this, [&model] { model.start(); });
    controlRow->addWidget(startButton);
    VenkalButtonModel stop { model.text(QStringLiteral("停止并测试"), QStringLiteral("Stop and test")) };
    stop.isEnabled = state.stopEnabled;
    VenkalButtonWidget* stopButton = PageBlocks::button(stop, std::nullopt, controls);
    stopButton->setObjectName(QStringLiteral("benchmark-stop"));
    if (state.stopShowsProgress) {
        // A small busy indicator in place of the title while the run is in flight.
        stopButton->setTitle(QString());
        auto* inside = new QHBoxLayout(stopButton);
        inside->setContentsMargins(10, 0, 10, 0);
        auto* busy = new QProgressBar(stopButton);
        busy->setObjectName(QStringLiteral("benchmark-stop-progress"));
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(36, 6);
        inside->addWidget(busy, 0, Qt::AlignCenter);
        stopButton->setMinimumWidth(64);
    }
    connect(stopButton, &QAbstractButton::clicked, this, [&model] { model.stopAndRun(); });
    controlRow->addWidget(stopButton);
    if (state.cancelShown) {
        VenkalButtonModel cancel { model.text(QStringLiteral("取消"), QStringLiteral("Cancel")) };
        cancel.kind = VenkalButtonKind::outline;
        VenkalButtonWidget* cancelButton = PageBlocks::button(cancel, std::nullopt, controls);
        cancelButton->setObjectName(QStringLiteral("benchmark-cancel"));
        connect(cancelButton, &QAbstractButton::clicked, this, [&model] { model.cancel(); });
        controlRow->addWidget(cancelButton);
    }
    if (state.clearShown) {
        VenkalButtonModel clear { model.text(QStringLiteral("清空"), QStringLiteral("Clear")) };
        clear.kind = VenkalButtonKind::outline;
        VenkalButtonWidget* clearButton = PageBlocks::button(clear, std::nullopt, controls);
        clearButton->setObjectName(QStringLiteral("benchmark-clear"));
        setPlainDescription(*clearButton, model.text(QStringLiteral("清空"), QStringLiteral("Clear")));
        connect(clearButton, &QAbstractButton::clicked, this, [&model] { model.clear(); });
        controlRow->addWidget(clearButton);
    }
    controlRow->addStretch(1);
    controlRow->addWidget(benchmarkHintPill(model.text(QStringLiteral("单次组合测试"), QStringLiteral("Single combo run")), controls));
    controlRow->addWidget(benchmarkHintPill(model.text(QStringLiteral("可连续切模型"), QStringLiteral("Switch and compare")), controls));
    column->addWidget(controls);
    return panel;
}

QWidget* BenchmarkLabWidget::makeLatestPanel(QWidget* parent)
{
    BenchmarkLabModel& model = *m_model;
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("benchmark-latest-panel"));
    auto* column = benchmarkColumn(18);
    panel->setLayout(column);
    column->addWidget(benchmarkSectionHeader(model.text(QStringLiteral("最新结果"), QStringLiteral("Latest result")),
        model.text(QStringLiteral("每次只跑你当前选择的那一组模型。你可以连续切换模型，再看下面的历史记录做对比。"),
            QStringLiteral("Each run only uses the currently selected model pair. Switch models and compare the history below.")),
        panel));
    if (const std::optional<BenchmarkLiveRun>& run = model.latestRun())
        column->addWidget(makeLatestResultCard(*run, panel));
    else
        column->addWidget(benchmarkEmptyState(model.text(QStringLiteral("还没有结果"), QStringLiteral("No results yet")),
            model.text(QStringLiteral("先选一组模型，再朗读一句话或直接用自由模式测试，结果就会展示在这里。"),
                QStringLiteral("Choose a model pair, then either read a script or test in free mode to see the result here.")),
            panel));
    return panel;
}

QWidget* BenchmarkLabWidget::makeHistoryPanel(QWidget* parent)
{
    BenchmarkLabModel& model = *m_model;
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("benchmark-history-panel"));
    auto* column = benchmarkColumn(18);
    panel->setLayout(column);
    column->addWidget(benchmarkSectionHeader(model.text(QStringLiteral("历史"), QStringLiteral("History")),
        model.text(QStringLiteral("这里按最近一次在前展示你运行过的单次测试，方便直接横向比较。"),
            QStringLiteral("Your recent single runs are shown newest first for side-by-side comparison.")),
        panel));
    if (model.runHistory().isEmpty())
        column->addWidget(benchmarkEmptyState(model.text(QStringLiteral("还没有历史"), QStringLiteral("No history")),
            model.text(QStringLiteral("跑几次不同的模型组合后，这里就能直接对比它们的质量和速度。"),
                QStringLiteral("Run a few different combinations and compare their quality and speed here.")),
            panel));
    for (const BenchmarkLiveRun& run : model.runHistory())
        column->addWidget(makeHistoryCard(run, panel));
    return panel;
}

QWidget* BenchmarkLabWidget::makeLatestResultCard(const BenchmarkLiveRun& run, QWidget* parent)
{
    BenchmarkLabModel& model = *m_model;
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("benchmark-latest-card"));
    auto* column = benchmarkColumn(16);
    card->setLayout(column);
    auto* header = benchmarkColumn(8);
    header->addWidget(label(run.sample.title, VenkalTextStyle::sectionTitle, &PageBlocks::textPrimary, 0, card));
    auto* pills = benchmarkRow(10);
    for (const QString& pill : model.resultHeaderPills(run))
        pills->addWidget(benchmarkHintPill(pill, card));
    pills->addStretch(1);
    header->addLayout(pills);
    column->addLayout(header);
    if (!run.succeeded()) {
        benchmarkAddFailure(model, run, column, card);
        return card;
    }
    column->addWidget(benchmarkMetricRow(model.latestMetricPills(run), 12, card));
    auto* outputs = benchmarkTopRow(16);
    outputs->addWidget(benchmarkResultTextBlock(model.text(QStringLiteral("语音转录结果"), QStringLiteral("Transcript")),
                           model.resultText(run.transcript), card),
        1, Qt::AlignTop);
    outputs->addWidget(benchmarkResultTextBlock(model.text(QStringLiteral("文本润色结果"), QStringLiteral("Rewrite output")),
                           model.resultText(run.rewriteOutput), card),
        1, Qt::AlignTop);
    column->addLayout(outputs);
    return card;
}

QWidget* BenchmarkLabWidget::makeHistoryCard(const BenchmarkLiveRun& run, QWidget* parent)
{
    BenchmarkLabModel& model = *m_model;
    auto* column = benchmarkColumn(12);
    auto* card = new PageSurfaceWidget(benchmarkLook(&PageBlocks::card, true, true, 14, 8), column, 18, parent);
    card->setObjectName(QStringLiteral("benchmark-history-card"));
    auto* headerRow = benchmarkRow(8);
    auto* titles = benchmarkColumn(6);
    titles->addWidget(label(run.sample.title, VenkalTextStyle::cardTitle, &PageBlocks::textPrimary, 0, card));
    titles->addWidget(label(model.historyRouteLine(run), VenkalTextStyle::meta, &PageBlocks::textSecondary, 0, card));
    headerRow->addLayout(titles, 1);
    headerRow->addWidget(label(model.historyTime(run), VenkalTextStyle::meta, &PageBlocks::textSecondary, 1, card),
        0, Qt::AlignTop);
    column->addLayout(headerRow);
    column->addWidget(benchmarkMetricRow(model.historyMetricPills(run), 10, card));
    if (!run.succeeded()) {
        benchmarkAddFailure(model, run, column, card);
        return card;
    }
    column->addWidget(benchmarkResultTextBlock(model.text(QStringLiteral("转写"), QStringLiteral("Transcript")), model.resultText(run.transcript), card));
    column->addWidget(benchmarkResultTextBlock(model.text(QStringLiteral("润色"), QStringLiteral("Rewrite")), model.resultText(run.rewriteOutput), card));
    return card;
}

} // namespace venkal

namespace venkal {

std::function<QWidget*(TarvoRootViewModel&, QWidget*)> BenchmarkLabWidget::pageMaker(
    std::function<std::shared_ptr<BenchmarkLabHost>()> makeHost)
{
    return [makeHost = std::move(makeHost)](TarvoRootViewModel&, QWidget* parent) -> QWidget* {
        return new BenchmarkLabWidget(std::make_unique<BenchmarkLabModel>(makeHost()), parent);
    };
}

} // namespace venkal

#include "moc_benchmark_lab_widget.cpp"
