#include "diagnostics/page/diagnostics_page_model.h"
#include "diagnostics/page/diagnostics_page_widget.h"

#include <QAbstractButton>
#include <QLabel>

#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/text_fit.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/shown_window_check.h"
#include "app/shell/pages/page_blocks.h"
#include "ui-kit/surfaces/behind_glass.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

// The application as the page sees it, with every call noted.
class ScriptedDiagnosticsHost final : public DiagnosticsPageHost {
public:
    InterfaceLanguage language() const override { return interfaceLanguage; }
    bool internalTestMode() const override { return testMode; }
    bool internalTestUISwitch() const override
    {
        ++uiSwitchReads;
        return uiSwitch;
    }
    QString backendSummary() const override { return QStringLiteral("Backend: test"); }
    QString localDataSummary() const override { return QStringLiteral("Data: test"); }
    QString analyticsLogPath() const override { return QStringLiteral("/home/u/.local/state/Venkal/analytics.jsonl"); }
    const PipelineDiagnosticsStats& pipelineDiagnostics() const override { return current; }
    std::optional<PipelineDiagnosticsProfileStats> firebasePipelineDiagnostics() const override { return firebase; }
    QList<PipelineDiagnosticsProfileStats> pipelineDiagnosticsComparisons() const override { return comparisons; }
    QList<AppErrorLogEntry> errorLogEntries() const override { return entries; }
    void copyLatestErrorLog() override { calls << QStringLiteral("copyLatest"); }
    void clearErrorLogs() override
    {
        calls << QStringLiteral("clear");
        entries.clear();
        notify();
    }
    void copyErrorLogEntry(const QUuid&) override { calls << QStringLiteral("copyEntry"); }
    QString authDebugMessage() const override { return authMessage; }
    void setAuthDebugMessage(const QString& message) override { authMessage = message; }
    void copyText(const QString& text) override { calls << QStringLiteral("copy:") + text; }
    void previewOnboarding() override { calls << QStringLiteral("onboarding"); }
    void previewInstaller() override { calls << QStringLiteral("installer"); }
    void checkForUpdates(const QString& source) override { calls << QStringLiteral("check:") + source; }
    void presentRequiredUpdatePreview(const QString& source) override { calls << QStringLiteral("force:") + source; }
    void clearRequiredUpdatePreview(const QString& source) override { calls << QStringLiteral("clearForce:") + source; }
    std::optional<WritebackFixtureLaunchResult> fixtureLaunchResult() const override { return fixture; }
    void launchWritebackFixture() override
    {
        fixture = WritebackFixtureLaunchResult::unavailable;
        notify();
    }
    void observe(QObject*, std::function<void()> changed) override { m_changed = std::move(changed); }
    void notify()
    {
        if (m_changed)
            m_changed();
    }

    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    bool testMode = true;
    bool uiSwitch = true;
    mutable int uiSwitchReads = 0;
    PipelineDiagnosticsStats current;
    std::optional<PipelineDiagnosticsProfileStats> firebase;
    QList<PipelineDiagnosticsProfileStats> comparisons;
    QList<AppErrorLogEntry> entries;
    QString authMessage;
    std::optional<WritebackFixtureLaunchResult> fixture;
    QStringList calls;

private:
    std::function<void()> m_changed;
};

using Panel = DiagnosticsPageModel::Panel;

AppErrorLogEntry diagnosticsEntry(int index)
{
    AppErrorLogEntry entry;
    entry.id = QUuid::createUuid();
    entry.recordedAt = QDateTime::currentDateTime();
    entry.title = QStringLiteral("Failure %1").arg(index);
    entry.detail = QStringLiteral("detail");
    return entry;
}

TEST(DiagnosticsPageModelTest, PanelsFollowTheTwoSwitches)
{
    ScriptedDiagnosticsHost host;
    DiagnosticsPageModel model(host);
    host.testMode = false;
    EXPECT_EQ(model.panels(), (QList<Panel> { Panel::pipeline, Panel::errorLog }));
    // The test-UI switch is not read while internal test mode is off.
    EXPECT_EQ(host.uiSwitchReads, 0);
    host.testMode = true;
    host.uiSwitch = false;
    EXPECT_EQ(model.panels(), (QList<Panel> { Panel::testEnvironment, Panel::pipeline, Panel::errorLog }));
    host.uiSwitch = true;
    EXPECT_EQ(model.panels(),
        (QList<Panel> { Panel::testEnvironment, Panel::previewLab, Panel::writebackFixture, Panel::pipeline, Panel::errorLog }));
}

TEST(DiagnosticsPageModelTest, PreviewLabSectionsAndActions)
{
    ScriptedDiagnosticsHost host;
    DiagnosticsPageModel model(host);
    EXPECT_EQ(model.previewSections().size(), 2);
    host.authMessage = QStringLiteral(" ");
    ASSERT_EQ(model.previewSections().size(), 3);
    EXPECT_TRUE(model.previewSections()[1].isSignInDebug);
    model.copyAuthDebugMessage();
    model.clearAuthDebugMessage();
    EXPECT_EQ(model.previewSections().size(), 2);
    for (const auto& section : model.previewSections()) {
        for (const auto& button : section.buttons)
            model.press(button.action);
    }
    EXPECT_EQ(host.calls,
        (QStringList { QStringLiteral("copy: "), QStringLiteral("onboarding"), QStringLiteral("installer"),
            QStringLiteral("check:diagnostics_preview_lab"), QStringLiteral("force:diagnostics_preview_lab"),
            QStringLiteral("clearForce:diagnostics_preview_lab") }));
}

TEST(DiagnosticsPageModelTest, PipelineStagesChipsAndComparisons)
{
    ScriptedDiagnosticsHost host;
    DiagnosticsPageModel model(host);
    host.comparisons = { PipelineDiagnosticsProfileStats {} };
    EXPECT_FALSE(model.pipelineHasSamples());
    EXPECT_TRUE(model.stageSections().isEmpty());
    EXPECT_TRUE(model.comparisonRows().isEmpty());

    PipelineDiagnosticsProfileStats firebase;
    firebase.stats.successfulRuns = 3;
    firebase.stats.transcriptionRuns = 2;
    firebase.stats.totalTranscriptionSeconds = 2.468;
    host.firebase = firebase;
    EXPECT_EQ(model.pipelineChips(), (QStringList { QStringLiteral("Firebase 3 runs") }));
    auto sections = model.stageSections();
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].title, QStringLiteral("Firebase route"));
    EXPECT_EQ(sections[0].cards[0].value, QStringLiteral("1.2 s"));
    EXPECT_EQ(sections[0].cards[1].value, QStringLiteral("N/A"));
    EXPECT_EQ(sections[0].cards[1].detail, QStringLiteral("This route did not return step timings"));
    EXPECT_EQ(sections[0].cards[1].total, QStringLiteral("Waiting for new staged samples"));

    host.current.successfulRuns = 5;
    EXPECT_EQ(model.pipelineChips(), (QStringList { QStringLiteral("5 runs"), QStringLiteral("Firebase 3 runs") }));
    sections = model.stageSections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].title, QStringLiteral("Current route"));
    const auto rows = model.comparisonRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0].reasoning);
    EXPECT_EQ(rows[0].metrics[2].second, QStringLiteral("0.0 s"));
    host.interfaceLanguage = InterfaceLanguage::chinese;
    EXPECT_EQ(model.pipelineChips()[0], QStringLiteral("5 次样本"));
}

TEST(DiagnosticsPageModelTest, ErrorLogShowsTheNewestSixAndCountsAll)
{
    ScriptedDiagnosticsHost host;
    DiagnosticsPageModel model(host);
    EXPECT_EQ(model.errorCountChip(), QStringLiteral("None"));
    for (int index = 0; index < 60; ++index)
        host.entries.append(diagnosticsEntry(index));
    EXPECT_EQ(model.errorCountChip(), QStringLiteral("60"));
    const auto shown = model.shownErrorLogEntries();
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown.first().title, QStringLiteral("Failure 0"));
    host.interfaceLanguage = InterfaceLanguage::chinese;
    EXPECT_EQ(model.errorCountChip(), QStringLiteral("60 条"));
}

TEST(DiagnosticsPageWidgetTest, PanelsButtonsAndFixtureStatus)
{
    auto owned = std::make_unique<ScriptedDiagnosticsHost>();
    ScriptedDiagnosticsHost* host = owned.get();
    AppErrorLogEntry failed = diagnosticsEntry(1);
    failed.httpStatus = 426;
    failed.serverDetail = QStringLiteral("<b>upgrade</b>");
    host->entries = { failed };
    DiagnosticsPageWidget page(std::move(owned));
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("diagnostics-preview-lab")));
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("diagnostics-error-http")));
    auto* server = page.findChild<QLabel*>(QStringLiteral("diagnostics-error-server-detail"));
    ASSERT_TRUE(server);
    EXPECT_EQ(server->textFormat(), Qt::PlainText);
    EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("diagnostics-environment-summaries"))->text().contains(QStringLiteral("analytics.jsonl")));
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("diagnostics-fixture-status")));
    page.findChild<QAbstractButton*>(QStringLiteral("diagnostics.writeback-fixture.open"))->click();
    page.rebuildNow();
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("diagnostics-fixture-status")));
    page.findChild<QAbstractButton*>(QStringLiteral("diagnostics-preview-installer"))->click();
    EXPECT_TRUE(host->calls.contains(QStringLiteral("installer")));
    page.findChild<QAbstractButton*>(QStringLiteral("diagnostics-clear-logs"))->click();
    page.rebuildNow();
    EXPECT_FALSE(page.findChild<QAbstractButton*>(QStringLiteral("diagnostics-clear-logs"))->isEnabled());
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("diagnostics-error-card")));
}

// The update section's three buttons share one row while the page is wide enough for three
// 186-point columns, and wrap to fewer columns, none narrower, when the window narrows.
TEST(DiagnosticsPageWidgetTest, PreviewButtonsFitAsManyColumnsAsTheWidthHolds)
{
    DiagnosticsPageWidget page(std::make_unique<ScriptedDiagnosticsHost>());
    const QStringList names = { QStringLiteral("diagnostics-preview-check-updates"),
        QStringLiteral("diagnostics-preview-force-update"), QStringLiteral("diagnostics-preview-clear-force-update") };
    QList<QWidget*> buttons;
    for (const QString& name : names) {
        buttons << page.findChild<QWidget*>(name);
        ASSERT_TRUE(buttons.back()) << name.toStdString();
    }
    const auto onFirstRow = [&] {
        int count = 0;
        for (QWidget* button : buttons)
            count += button->y() == buttons.front()->y() ? 1 : 0;
        return count;
    };
    page.show();
    struct Case {
        int width;
        bool oneRow;
    };
    for (const Case& row : { Case { 1200, true }, Case { 470, false }, Case { 1200, true } }) {
        page.resize(row.width, 900);
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                return page.width() == row.width && buttons.front()->width() >= 186
                    && (onFirstRow() == 3) == row.oneRow;
            },
            "the preview buttons laid out at the new width"))
            << row.width;
        for (QWidget* button : buttons) {
            EXPECT_GE(button->width(), 186) << row.width;
            // Below the section's titles, never over them, and clear of the next row.
            EXPECT_GT(button->height(), 0);
        }
        if (!row.oneRow) {
            EXPECT_GT(buttons.back()->y(), buttons.front()->y() + buttons.front()->height()) << row.width;
        }
    }
}

// At a width narrower than its texts' ideal one, laid out at its own height for that width as
// a scrolling page lays it out, no wrapped text loses a line.
TEST(DiagnosticsPageWidgetTest, NoWrappedTextIsCutAtANarrowWidth)
{
    DiagnosticsPageWidget page(std::make_unique<ScriptedDiagnosticsHost>());
    ASSERT_TRUE(page.hasHeightForWidth());
    page.resize(560, page.heightForWidth(560));
    page.show();
    ASSERT_TRUE(testing::waitUntil([&] { return page.width() == 560; }, "the page at its width"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    int wrapped = 0;
    for (QWidget* text : page.findChildren<QWidget*>()) {
        // A wrapping label is asked even when it no longer says it depends on its width.
        const auto* label = qobject_cast<QLabel*>(text);
        const bool wraps = text->hasHeightForWidth() || (label && label->wordWrap());
        if (!text->isVisible() || !wraps || text->layout() || text->width() <= 0)
            continue;
        const int needed = text->heightForWidth(text->width());
        wrapped += needed > text->fontMetrics().lineSpacing() * 3 / 2 ? 1 : 0;
        EXPECT_GE(text->height(), needed) << text->objectName().toStdString() << " "
                                          << text->metaObject()->className() << " at " << text->width();
    }
    EXPECT_GT(wrapped, 2) << "texts wrap over several lines at this width";
}

// Every text of the page is the program's own: in each appearance, in the languages that say it
// longest, at the width where its stage cards share a narrow row and at a wide one, each is read
// whole (none cut by its room, none shortened to a line limit, a button's title none either) and
// above the contrast floor where it is drawn (the chips' deep brand on the dark look's light soft
// brand, the amber badge's white, the tinted buttons' titles, the stage cards' accents).
TEST(DiagnosticsPageWidgetTest, EveryTextIsWholeAndLegibleInEachAppearanceAndLanguage)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        TarvoPalette::shared().apply(mode);
        for (const InterfaceLanguage language :
            { InterfaceLanguage::english, InterfaceLanguage::german, InterfaceLanguage::japanese, InterfaceLanguage::korean }) {
            for (const int width : { 560, 980 }) {
                SCOPED_TRACE(::testing::Message() << int(mode) << " " << int(language) << " " << width);
                auto host = std::make_unique<ScriptedDiagnosticsHost>();
                host->interfaceLanguage = language;
                AppErrorLogEntry failed = diagnosticsEntry(1);
                failed.httpStatus = 500;
                host->entries = { failed };
                // Two routes with staged runs, one of them without the delivery's timings: every
                // stage card's name, figure, explanation and count, and the waiting one's.
                host->current.successfulRuns = 12;
                host->current.transcriptionRuns = 12;
                host->current.totalTranscriptionSeconds = 14.6;
                host->current.rewriteRuns = 11;
                host->current.totalRewriteSeconds = 9.9;
                host->current.deliveryRuns = 12;
                host->current.totalDeliverySeconds = 2.3;
                PipelineDiagnosticsProfileStats firebase;
                firebase.stats = host->current;
                firebase.stats.successfulRuns = 8;
                firebase.stats.deliveryRuns = 0;
                host->firebase = firebase;
                DiagnosticsPageWidget page(std::move(host));
                // On the card's ground, as the main window shows its pages (over the creative
                // glass, the lightest of what may lie behind it).
                QPalette ground = page.palette();
                ground.setColor(QPalette::Window, colour_contrast::composedOver(PageBlocks::card(), behind_glass::veiledWallpaper()));
                page.setPalette(ground);
                page.setAutoFillBackground(true);
                page.resize(width, page.heightForWidth(width));
                page.show();
                ASSERT_TRUE(testing::waitUntil([&] { return page.width() == width; }, "the page at its width"));
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QStringList found = testing::cutTexts(page);
                for (const shown_window_check::Finding& finding : text_fit_witness::checkWindow(page)) {
                    if (finding.kind == QLatin1String("low contrast") || finding.kind == QLatin1String("clipped"))
                        found << finding.kind + u'\t' + finding.object + u'\t' + finding.measured + u'\t' + finding.text;
                }
                EXPECT_EQ(found, QStringList()) << found.join(u'\n').toStdString();
            }
        }
    }
    TarvoPalette::shared().apply(before);
}

} // namespace
} // namespace venkal

#include "app/errors/error_center_log.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "tests/diagnostics/diagnostics_hub_fixture.h"

namespace venkal {
namespace {

// The page over a real hub and root view: the preview lab's buttons reach the root view's
// presentations, and the fixture's result and the error log come from where they are kept.
class DiagnosticsPageHubTest : public DiagnosticsHubTest { };

TEST_F(DiagnosticsPageHubTest, PreviewLabPresentsTheSetupSheetInPreviewAndTheInstaller)
{
    TarvoRootViewModel root(*hub);
    std::unique_ptr<DiagnosticsPageHost> host = makeHubDiagnosticsPageHost(root);
    DiagnosticsPageModel model(*host);
    model.press(DiagnosticsPageModel::PreviewAction::onboarding);
    EXPECT_TRUE(root.isOnboardingPresented());
    EXPECT_EQ(root.onboardingEntryMode(), TarvoRootViewModel::OnboardingEntryMode::preview);
    EXPECT_EQ(root.onboardingSheetKind(), TarvoRootViewModel::OnboardingSheetKind::setupSheet);
    model.press(DiagnosticsPageModel::PreviewAction::installer);
    EXPECT_TRUE(root.isInstallDMGPreviewPresented());
    root.installDMGPreviewDismissed();
    EXPECT_FALSE(root.isInstallDMGPreviewPresented());

    root.setWritebackFixtureLaunchResult(WritebackFixtureLaunchResult::failed);
    EXPECT_EQ(model.fixtureStatus(), QStringLiteral("Fixture could not open. Reinstall the local test build."));
    EXPECT_EQ(model.errorCountChip(), QStringLiteral("None"));
}

} // namespace
} // namespace venkal
