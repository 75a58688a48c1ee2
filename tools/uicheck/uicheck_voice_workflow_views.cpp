#include "tools/uicheck/uicheck_voice_workflow_views.h"

#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "tools/uicheck/uicheck_shell_views.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"
#include "voice-workflows/hud/voice_workflow_hud_stage.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

namespace venkal::uicheck {

namespace {

QLabel* caption(QWidget* parent, const QString& text, qreal size, QFont::Weight weight)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(VenkalTypography::sans(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, TarvoPalette::shared().current().textPrimary);
    label->setPalette(palette);
    return label;
}

QWidget* iconSheet(QWidget* host)
{
    auto* sheet = new QWidget(host);
    auto* grid = new QGridLayout(sheet);
    grid->setSpacing(10);
    QStringList names = VoiceWorkflowAppIconAsset::resourceNames();
    // Placeholders: a missing icon, an empty fallback text, a name that is no icon.
    const QList<std::pair<std::optional<QString>, QString>> placeholders {
        { std::nullopt, QStringLiteral("workspace") }, { std::nullopt, QString() },
        { QStringLiteral("unknown_app"), QStringLiteral("日程") } };
    int index = 0;
    const auto add = [&](const std::optional<QString>& name, const QString& fallback, const QString& label) {
        auto* model = new VoiceWorkflowAppIconViewModel(name, fallback, 8, 15, sheet);
        auto* view = new VoiceWorkflowAppIconView(*model, sheet);
        view->setFixedSize(36, 36);
        const int row = (index / 4) * 2;
        const int column = index % 4;
        grid->addWidget(view, row, column, Qt::AlignHCenter);
        grid->addWidget(caption(sheet, label, 10, QFont::Normal), row + 1, column, Qt::AlignHCenter);
        ++index;
    };
    for (const QString& name : names)
        add(name, name, name);
    for (const auto& [name, fallback] : placeholders)
        add(name, fallback, QStringLiteral("“") + fallback + QStringLiteral("”"));
    return sheet;
}

QWidget* stageSheet(QWidget* host, InterfaceLanguage language)
{
    auto* sheet = new QWidget(host);
    auto* column = new QVBoxLayout(sheet);
    column->setSpacing(4);
    const QList<VoiceWorkflowHUDStage> stages { VoiceWorkflowHUDStage::writing(QStringLiteral("Notion")),
        VoiceWorkflowHUDStage::writingStep(2, 3, QStringLiteral("Google Calendar")),
        VoiceWorkflowHUDStage::transcribing(), VoiceWorkflowHUDStage::loadingApps(),
        VoiceWorkflowHUDStage::planningWorkflow() };
    for (const VoiceWorkflowHUDStage& stage : stages) {
        column->addWidget(caption(sheet, voiceWorkflowStageTitle(stage, language), 13, QFont::DemiBold));
        column->addWidget(caption(sheet,
            voiceWorkflowStageDetail(stage, language) + QStringLiteral("   [") + voiceWorkflowStageSymbol(stage)
                + QLatin1Char(']'),
            11, QFont::Normal));
        column->addSpacing(6);
    }
    return sheet;
}

} // namespace

QStringList voiceWorkflowViewNames()
{
    return { QStringLiteral("voice-workflow-app-icons"), QStringLiteral("voice-workflow-hud-stages") };
}

void voiceWorkflowView(QWidget* host, const QString& name, const QString& language)
{
    QWidget* view = name == QLatin1String("voice-workflow-app-icons") ? iconSheet(host)
                                                                        : stageSheet(host, uicheckLanguage(language));
    static_cast<QBoxLayout*>(host->layout())->addWidget(view, 0, Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace venkal::uicheck
