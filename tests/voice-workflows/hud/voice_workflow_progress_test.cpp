#include "voice-workflows/hud/voice_workflow_hud_stage.h"
#include "voice-workflows/hud/voice_workflow_progress_presenter.h"

#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "smart-actions/panel/smart_processing_hud_phase.h"

#include <QCoreApplication>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

constexpr std::array<InterfaceLanguage, 8> allLanguages { InterfaceLanguage::english, InterfaceLanguage::spanish,
    InterfaceLanguage::german, InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::chinese,
    InterfaceLanguage::japanese, InterfaceLanguage::korean };

TEST(VoiceWorkflowHUDStageTest, TextsKeepEachLanguagesOrderOfNameAndNumbers)
{
    const VoiceWorkflowHUDStage step = VoiceWorkflowHUDStage::writingStep(2, 3, QStringLiteral("Notion"));
    const VoiceWorkflowHUDStage one = VoiceWorkflowHUDStage::writing(QStringLiteral("Notion"));
    struct Case {
        VoiceWorkflowHUDStage stage;
        InterfaceLanguage language;
        bool title;
        QString expected;
    };
    const std::vector<Case> cases {
        { step, InterfaceLanguage::english, true, QStringLiteral("Running 2/3 · Notion") },
        { step, InterfaceLanguage::chinese, true, QStringLiteral("执行 2/3 · Notion") },
        { step, InterfaceLanguage::japanese, true, QStringLiteral("2/3 実行中 · Notion") },
        { step, InterfaceLanguage::korean, true, QStringLiteral("2/3 실행 중 · Notion") },
        { step, InterfaceLanguage::german, true, QStringLiteral("Ausführen 2/3 · Notion") },
        { step, InterfaceLanguage::english, false, QStringLiteral("Creating item 2 of 3 in order.") },
        { step, InterfaceLanguage::chinese, false, QStringLiteral("正在按顺序创建第 2 个，共 3 个。") },
        { step, InterfaceLanguage::japanese, false, QStringLiteral("3件中2件目を順番に作成しています。") },
        { step, InterfaceLanguage::korean, false, QStringLiteral("3개 중 2번째 항목을 순서대로 만드는 중입니다.") },
        { one, InterfaceLanguage::english, true, QStringLiteral("Writing to Notion") },
        { one, InterfaceLanguage::chinese, true, QStringLiteral("写入 Notion") },
        { one, InterfaceLanguage::japanese, true, QStringLiteral("Notion に書込中") },
        { one, InterfaceLanguage::korean, true, QStringLiteral("Notion에 쓰는 중") },
        { VoiceWorkflowHUDStage::planningWorkflow(), InterfaceLanguage::english, false,
            QStringLiteral("Splitting the request into one or more app actions.") },
        { VoiceWorkflowHUDStage::planningWorkflow(), InterfaceLanguage::chinese, false,
            QStringLiteral("正在拆解单步或多步 App 动作。") },
        { VoiceWorkflowHUDStage::transcribing(), InterfaceLanguage::chinese, true, QStringLiteral("转写中") },
        { VoiceWorkflowHUDStage::loadingApps(), InterfaceLanguage::english, true, QStringLiteral("Loading apps") },
    };
    for (const Case& c : cases) {
        const QString text
            = c.title ? voiceWorkflowStageTitle(c.stage, c.language) : voiceWorkflowStageDetail(c.stage, c.language);
        EXPECT_EQ(text, c.expected) << int(c.language);
    }
    // Position before count everywhere but Japanese and Korean.
    for (InterfaceLanguage language : allLanguages) {
        const QString detail = voiceWorkflowStageDetail(VoiceWorkflowHUDStage::writingStep(4, 7, {}), language);
        const bool countFirst = language == InterfaceLanguage::japanese || language == InterfaceLanguage::korean;
        EXPECT_EQ(detail.indexOf(QLatin1Char('7')) < detail.indexOf(QLatin1Char('4')), countFirst) << detail.toStdString();
    }
}

TEST(VoiceWorkflowHUDStageTest, EveryLanguageHasItsOwnTextsAndTheStageItsSymbol)
{
    const std::vector<VoiceWorkflowHUDStage> stages { VoiceWorkflowHUDStage::writing(QStringLiteral("X")),
        VoiceWorkflowHUDStage::writingStep(1, 2, QStringLiteral("X")), VoiceWorkflowHUDStage::transcribing(),
        VoiceWorkflowHUDStage::loadingApps(), VoiceWorkflowHUDStage::planningWorkflow() };
    for (const VoiceWorkflowHUDStage& stage : stages) {
        QSet<QString> titles;
        QSet<QString> details;
        for (InterfaceLanguage language : allLanguages) {
            titles.insert(voiceWorkflowStageTitle(stage, language));
            details.insert(voiceWorkflowStageDetail(stage, language));
        }
        EXPECT_EQ(titles.size(), 8) << "a language fell back to another's title";
        EXPECT_EQ(details.size(), 8) << "a language fell back to another's detail";
    }
    EXPECT_EQ(voiceWorkflowStageSymbol(stages[0]), "square.and.pencil");
    EXPECT_EQ(voiceWorkflowStageSymbol(stages[1]), "square.and.pencil");
    EXPECT_EQ(voiceWorkflowStageSymbol(stages[2]), "waveform");
    EXPECT_EQ(voiceWorkflowStageSymbol(stages[3]), "square.grid.2x2");
    EXPECT_EQ(voiceWorkflowStageSymbol(stages[4]), "sparkles");
}

TEST(VoiceWorkflowHUDStageTest, ADestinationNameIsSetInAsPlainText)
{
    // A server-given name that looks like a placeholder, a format marker or markup.
    const QString name = QStringLiteral("{0}{2} %1 <b>Team</b> &amp;");
    for (InterfaceLanguage language : allLanguages) {
        EXPECT_TRUE(voiceWorkflowStageTitle(VoiceWorkflowHUDStage::writing(name), language).contains(name));
        const QString step = voiceWorkflowStageTitle(VoiceWorkflowHUDStage::writingStep(1, 2, name), language);
        EXPECT_TRUE(step.contains(name)) << step.toStdString();
        EXPECT_TRUE(step.contains(QStringLiteral("1/2"))) << step.toStdString();
    }
}

class VoiceWorkflowProgressTest : public ::testing::Test {
protected:
    VoiceWorkflowProgressPresenter presenter()
    {
        VoiceWorkflowProgressPresenter::Dependencies dependencies;
        dependencies.hub = hub.get();
        dependencies.interfaceLanguage = [this] { return language; };
        dependencies.panels = &panels;
        dependencies.runtimeStatus = &status;
        dependencies.statusHUD = &hud;
        dependencies.activeSmartProcessingVoiceCommandDraftAgentID = [this] { return draftAgent; };
        dependencies.updateSmartProcessingVoiceCommandHUDPhase
            = [this](const SmartProcessingHUDPhase& phase, const QUuid& agent) {
                  phases.push_back(phase);
                  phaseAgents.push_back(agent);
              };
        dependencies.cancelVoiceProcessing = [this] { ++cancels; };
        dependencies.now = [] { return QDateTime(QDate(2026, 12, 19), QTime(9, 0), Qt::UTC); };
        return VoiceWorkflowProgressPresenter(std::move(dependencies));
    }

    const StatusHUDController::Presentation& shown() const { return *hud.currentPresentation(); }

    std::unique_ptr<QObject> hub = std::make_unique<QObject>();
    InterfaceLanguage language = InterfaceLanguage::english;
    HubPanelState panels;
    RuntimeStatusModel status;
    StatusHUDController hud;
    std::optional<QUuid> draftAgent;
    std::vector<SmartProcessingHUDPhase> phases;
    std::vector<QUuid> phaseAgents;
    int cancels = 0;
};

TEST_F(VoiceWorkflowProgressTest, AWritingStageOffersCancelOnlyBeforeTheRequestLeaves)
{
    const VoiceWorkflowProgressPresenter progress = presenter();
    const QUuid run = QUuid::createUuid();

    panels.setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::requestIssued(run, QStringLiteral("Notion")));
    progress.showVoiceWorkflowProgress(VoiceWorkflowHUDStage::writing(QStringLiteral("Notion")),
        QStringLiteral("notion"), QStringLiteral("Notion"));
    ASSERT_TRUE(hud.isVisible());
    EXPECT_FALSE(shown().onCancel) << "a write already issued cannot be taken back";
    progress.showVoiceWorkflowProgress(VoiceWorkflowHUDStage::planningWorkflow());
    EXPECT_TRUE(shown().onCancel) << "only the writing stages depend on the write phase";

    panels.setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::idle());
    progress.showVoiceWorkflowProgress(VoiceWorkflowHUDStage::writingStep(2, 3, QStringLiteral("Notion")),
        QStringLiteral("notion"), QStringLiteral("Notion"));
    ASSERT_TRUE(shown().onCancel);

    // The cancel runs in a later turn, and not at all once the hub is gone.
    shown().onCancel();
    EXPECT_EQ(cancels, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(cancels, 1);
    const std::function<void()> cancel = shown().onCancel;
    cancel();
    hub.reset();
    QCoreApplication::processEvents();
    cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(cancels, 1);
}

TEST_F(VoiceWorkflowProgressTest, TheHUDPresentationCarriesTheStageAndItsIcon)
{
    language = InterfaceLanguage::korean;
    const VoiceWorkflowProgressPresenter progress = presenter();
    progress.showVoiceWorkflowProgress(VoiceWorkflowHUDStage::writingStep(2, 3, QStringLiteral("Notion")),
        QStringLiteral("notion"), QStringLiteral("Notion"));
    EXPECT_EQ(status.statusMessage(), QStringLiteral("2/3 실행 중 · Notion"));
    EXPECT_EQ(shown().kind, StatusHUDController::Kind::polishing);
    EXPECT_EQ(shown().title, QStringLiteral("2/3 실행 중 · Notion"));
    EXPECT_EQ(shown().detail, QStringLiteral("3개 중 2번째 항목을 순서대로 만드는 중입니다."));
    EXPECT_EQ(shown().appIconResourceName, QStringLiteral("notion"));
    EXPECT_EQ(shown().appIconFallbackText, QStringLiteral("Notion"));
    EXPECT_EQ(shown().symbolName, QStringLiteral("square.and.pencil"));
    EXPECT_EQ(shown().progressStartedAt, QDateTime(QDate(2026, 12, 19), QTime(9, 0), Qt::UTC));
    EXPECT_FALSE(shown().showsDetail);
    EXPECT_FALSE(shown().progressOverride);
    EXPECT_TRUE(shown().actions.isEmpty());
    EXPECT_FALSE(hud.autoHideDeadline()) << "a progress stage stays until replaced";

    progress.showVoiceWorkflowProgress(VoiceWorkflowHUDStage::planningWorkflow());
    EXPECT_EQ(shown().title, QStringLiteral("단계 계획 중"));
    EXPECT_FALSE(shown().appIconResourceName);
    EXPECT_TRUE(shown().appIconFallbackText.isEmpty());
    EXPECT_EQ(shown().symbolName, QStringLiteral("sparkles"));
    EXPECT_TRUE(phases.empty());
}

TEST_F(VoiceWorkflowProgressTest, AnOpenSmartActionsDraftGetsTheCommandPhaseInsteadOfTheHUD)
{
    const VoiceWorkflowProgressPresenter progress = presenter();
    progress.showVoiceWorkflowProgress(VoiceWorkflowHUDStage::loadingApps());
    ASSERT_TRUE(hud.isVisible());

    draftAgent = QUuid::createUuid();
    progress.showVoiceWorkflowProgress(VoiceWorkflowHUDStage::writingStep(2, 3, QStringLiteral("Notion")),
        QStringLiteral("notion"), QStringLiteral("Notion"));
    EXPECT_FALSE(hud.isVisible());
    EXPECT_EQ(status.statusMessage(), QStringLiteral("Running 2/3 · Notion"));
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_EQ(phases[0], SmartProcessingHUDPhase::writingCommand(QStringLiteral("Notion")));
    EXPECT_EQ(phaseAgents[0], *draftAgent);

    progress.showVoiceWorkflowProgress(VoiceWorkflowHUDStage::transcribing());
    progress.showVoiceWorkflowProgress(VoiceWorkflowHUDStage::loadingApps());
    progress.showVoiceWorkflowProgress(VoiceWorkflowHUDStage::planningWorkflow());
    ASSERT_EQ(phases.size(), 4u);
    EXPECT_EQ(phases[1], SmartProcessingHUDPhase(SmartProcessingHUDPhase::Case::transcribingCommand));
    EXPECT_EQ(phases[2], SmartProcessingHUDPhase(SmartProcessingHUDPhase::Case::loadingApps));
    EXPECT_EQ(phases[3], SmartProcessingHUDPhase(SmartProcessingHUDPhase::Case::planningWorkflow));
    EXPECT_EQ(status.statusMessage(), QStringLiteral("Planning steps"));
    EXPECT_FALSE(hud.isVisible());
}

} // namespace
} // namespace venkal
