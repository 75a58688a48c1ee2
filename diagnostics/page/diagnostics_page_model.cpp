#include "diagnostics/page/diagnostics_page_model.h"

#include "app/localization/interface_locale.h"
#include "app/localization/venkal_copy.h"

#include <QLocale>

namespace venkal {

DiagnosticsPageModel::DiagnosticsPageModel(DiagnosticsPageHost& host)
    : m_host(host)
{
}

QString DiagnosticsPageModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(m_host.language()).text(chinese, english);
}

bool DiagnosticsPageModel::showsInternalTestUI() const
{
    return m_host.internalTestMode() && m_host.internalTestUISwitch();
}

QList<DiagnosticsPageModel::Panel> DiagnosticsPageModel::panels() const
{
    QList<Panel> shown;
    if (m_host.internalTestMode())
        shown.append(Panel::testEnvironment);
    if (showsInternalTestUI())
        shown << Panel::previewLab << Panel::writebackFixture;
    shown << Panel::pipeline << Panel::errorLog;
    return shown;
}

QString DiagnosticsPageModel::analyticsLogLine() const
{
    return VenkalCopy(m_host.language())
        .templateText(QStringLiteral("本地分析日志：{0}"), QStringLiteral("Local analytics log: {0}"), { m_host.analyticsLogPath() });
}

// ---- Preview lab

QList<DiagnosticsPageModel::PreviewSection> DiagnosticsPageModel::previewSections() const
{
    QList<PreviewSection> sections;
    sections.append({ text(QStringLiteral("基础流程"), QStringLiteral("Core flows")),
        text(QStringLiteral("复用之前的新用户引导和安装包 UI 预览入口。"), QStringLiteral("Existing onboarding and installer previews live here now.")),
        { { PreviewAction::onboarding, text(QStringLiteral("体验当前新用户引导"), QStringLiteral("Preview current onboarding")),
              QStringLiteral("sparkles.rectangle.stack.fill"), Tint::brand },
            { PreviewAction::installer, text(QStringLiteral("查看安装包 UI"), QStringLiteral("Preview installer UI")),
                QStringLiteral("shippingbox.fill"), Tint::warning } } });
    // Any character counts: a message of one space is still a message.
    if (showsInternalTestUI() && !m_host.authDebugMessage().isEmpty())
        sections.append({ text(QStringLiteral("登录调试信息"), QStringLiteral("Sign-in debug info")),
            text(QStringLiteral("仅内部测试可见，记录最近一次登录失败的详情。"),
                QStringLiteral("Internal test builds only: details of the most recent sign-in failure.")),
            {}, true });
    sections.append({ text(QStringLiteral("更新机制"), QStringLiteral("Update flow")),
        text(QStringLiteral("快速检查更新，或本机模拟 426 强制更新页。"),
            QStringLiteral("Quickly trigger update checks or preview the local 426 force-update overlay.")),
        { { PreviewAction::checkUpdates, text(QStringLiteral("检查更新"), QStringLiteral("Check updates")),
              QStringLiteral("arrow.triangle.2.circlepath"), Tint::brand },
            { PreviewAction::forceUpdate, text(QStringLiteral("预览强更页"), QStringLiteral("Preview force update")),
                QStringLiteral("exclamationmark.triangle.fill"), Tint::danger },
            { PreviewAction::clearForceUpdate, text(QStringLiteral("关闭强更预览"), QStringLiteral("Clear force preview")),
                QStringLiteral("xmark.circle.fill"), Tint::textSecondary } } });
    return sections;
}

void DiagnosticsPageModel::press(PreviewAction action)
{
    const QString source = QString::fromLatin1(previewSource);
    switch (action) {
    case PreviewAction::onboarding:
        m_host.previewOnboarding();
        return;
    case PreviewAction::installer:
        m_host.previewInstaller();
        return;
    case PreviewAction::checkUpdates:
        m_host.checkForUpdates(source);
        return;
    case PreviewAction::forceUpdate:
        m_host.presentRequiredUpdatePreview(source);
        return;
    case PreviewAction::clearForceUpdate:
        m_host.clearRequiredUpdatePreview(source);
        return;
    }
}

void DiagnosticsPageModel::copyAuthDebugMessage()
{
    m_host.copyText(m_host.authDebugMessage());
}

void DiagnosticsPageModel::clearAuthDebugMessage()
{
    m_host.setAuthDebugMessage(QString());
}

// ---- Writeback fixture

std::optional<QString> DiagnosticsPageModel::fixtureStatus() const
{
    const std::optional<WritebackFixtureLaunchResult> result = m_host.fixtureLaunchResult();
    if (!result)
        return std::nullopt;
    switch (*result) {
    case WritebackFixtureLaunchResult::launched:
        return text(QStringLiteral("Fixture 已打开。"), QStringLiteral("Fixture opened."));
    case WritebackFixtureLaunchResult::unavailable:
        return text(QStringLiteral("未找到 Fixture。请重新安装本地测试版本。"), QStringLiteral("Fixture not found. Reinstall the local test build."));
    case WritebackFixtureLaunchResult::failed:
        break;
    }
    return text(QStringLiteral("无法打开 Fixture。请重新安装本地测试版本。"), QStringLiteral("Fixture could not open. Reinstall the local test build."));
}

// ---- Pipeline

QString DiagnosticsPageModel::runCountText(qint64 runs) const
{
    return VenkalCopy(m_host.language()).templateText(QStringLiteral("{0} 次样本"), QStringLiteral("{0} runs"), { QString::number(runs) });
}

QString DiagnosticsPageModel::latency(double seconds) const
{
    return VenkalCopy(m_host.language()).latencySeconds(seconds);
}

QStringList DiagnosticsPageModel::pipelineChips() const
{
    QStringList chips;
    if (m_host.pipelineDiagnostics().successfulRuns > 0)
        chips.append(runCountText(m_host.pipelineDiagnostics().successfulRuns));
    const std::optional<PipelineDiagnosticsProfileStats> firebase = m_host.firebasePipelineDiagnostics();
    if (firebase && firebase->stats.successfulRuns >= 1)
        chips.append(VenkalCopy(m_host.language())
                         .templateText(QStringLiteral("Firebase {0} 次样本"), QStringLiteral("Firebase {0} runs"),
                             { QString::number(firebase->stats.successfulRuns) }));
    return chips;
}

bool DiagnosticsPageModel::pipelineHasSamples() const
{
    return !pipelineChips().isEmpty();
}

DiagnosticsPageModel::StageSection DiagnosticsPageModel::stageSection(
    const QString& title, const QString& subtitle, const PipelineDiagnosticsStats& stats) const
{
    const struct {
        qint64 runs;
        double total;
        QString title;
        QString description;
    } stages[] = {
        { stats.transcriptionRuns, stats.totalTranscriptionSeconds, text(QStringLiteral("服务端 ASR"), QStringLiteral("Server ASR")),
            text(QStringLiteral("包含服务端到 ASR 供应商的网络与处理"), QStringLiteral("Includes server-to-provider network and processing")) },
        { stats.rewriteRuns, stats.totalRewriteSeconds, text(QStringLiteral("服务端生成"), QStringLiteral("Server generation")),
            text(QStringLiteral("包含服务端到模型供应商的网络与处理"), QStringLiteral("Includes server-to-provider network and processing")) },
        { stats.deliveryRuns, stats.totalDeliverySeconds,
            text(QStringLiteral("响应解码 → 写回终态"), QStringLiteral("Response decode → delivery terminal")),
            text(QStringLiteral("包含目标复核、插入或手动复制终态"), QStringLiteral("Includes target validation, insertion, or manual-copy terminal")) },
    };
    StageSection section { title, subtitle, runCountText(stats.successfulRuns), {} };
    int accent = 0;
    for (const auto& stage : stages) {
        StageCard card;
        card.title = stage.title;
        card.accent = accent++;
        if (stage.runs < 1) {
            card.value = text(QStringLiteral("暂无"), QStringLiteral("N/A"));
            card.detail = text(QStringLiteral("当前链路未返回分步耗时"), QStringLiteral("This route did not return step timings"));
            card.total = text(QStringLiteral("等待新的分段样本"), QStringLiteral("Waiting for new staged samples"));
        } else {
            card.value = latency(stage.total / double(stage.runs));
            card.detail = stage.description;
            card.total = VenkalCopy(m_host.language())
                             .templateText(QStringLiteral("累计 {0}"), QStringLiteral("Total {0}"), { latency(stage.total) });
        }
        section.cards.append(card);
    }
    return section;
}

QList<DiagnosticsPageModel::StageSection> DiagnosticsPageModel::stageSections() const
{
    QList<StageSection> sections;
    if (!pipelineHasSamples())
        return sections;
    if (m_host.pipelineDiagnostics().successfulRuns > 0)
        sections.append(stageSection(text(QStringLiteral("当前链路"), QStringLiteral("Current route")),
            text(QStringLiteral("按当前输入配置统计最近的自动写回链路。"), QStringLiteral("Metrics for the current input configuration.")),
            m_host.pipelineDiagnostics()));
    const std::optional<PipelineDiagnosticsProfileStats> firebase = m_host.firebasePipelineDiagnostics();
    if (firebase && firebase->stats.successfulRuns >= 1)
        sections.append(stageSection(text(QStringLiteral("Firebase 路线"), QStringLiteral("Firebase route")),
            text(QStringLiteral("语音输入音频接口的三段链路统计。"), QStringLiteral("Staged latency for the AI Dictation audio endpoint.")),
            firebase->stats));
    return sections;
}

QList<DiagnosticsPageModel::ComparisonRow> DiagnosticsPageModel::comparisonRows() const
{
    QList<ComparisonRow> rows;
    if (!pipelineHasSamples())
        return rows;
    const auto average = [](qint64 runs, double total) { return runs >= 1 ? total / double(runs) : 0.0; };
    for (const PipelineDiagnosticsProfileStats& entry : m_host.pipelineDiagnosticsComparisons()) {
        ComparisonRow row;
        row.id = entry.id();
        row.rewriteName = entry.profile.rewriteDisplayName();
        row.speechName = entry.profile.speechDisplayName();
        if (entry.profile.rewriteReasoningEffort)
            row.reasoning = QStringLiteral("reasoning ") + *entry.profile.rewriteReasoningEffort;
        row.runCount = runCountText(entry.stats.successfulRuns);
        const PipelineDiagnosticsStats& stats = entry.stats;
        row.metrics = {
            { text(QStringLiteral("服务端 ASR"), QStringLiteral("Server ASR")), latency(average(stats.transcriptionRuns, stats.totalTranscriptionSeconds)) },
            { text(QStringLiteral("服务端生成"), QStringLiteral("Server generation")), latency(average(stats.rewriteRuns, stats.totalRewriteSeconds)) },
            { text(QStringLiteral("响应 → 写回"), QStringLiteral("Response → Delivery")), latency(average(stats.deliveryRuns, stats.totalDeliverySeconds)) },
        };
        rows.append(row);
    }
    return rows;
}

// ---- Error log

QString DiagnosticsPageModel::errorCountChip() const
{
    const qsizetype count = m_host.errorLogEntries().size();
    if (count < 1)
        return text(QStringLiteral("暂无"), QStringLiteral("None"));
    // Only Chinese counts entries with a measure word.
    switch (m_host.language()) {
    case InterfaceLanguage::chinese:
        return QStringLiteral("%1 条").arg(count);
    default:
        return QString::number(count);
    }
}

QList<AppErrorLogEntry> DiagnosticsPageModel::shownErrorLogEntries() const
{
    return m_host.errorLogEntries().mid(0, shownErrorEntries);
}

QString DiagnosticsPageModel::errorTime(const AppErrorLogEntry& entry) const
{
    return interface_language::displayLocale(m_host.language()).toString(entry.recordedAt.toLocalTime(), QStringLiteral("MM/dd HH:mm:ss"));
}

} // namespace venkal
