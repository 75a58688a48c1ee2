#include "onboarding/demos/venkal_onboarding_example_list.h"

#include "app/design/controls/venkal_control_look.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"
#include "app/localization/venkal_copy.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace venkal {

namespace {

QLabel* exampleLabel(const QString& shown, VenkalTextStyle style, const QColor& colour, const char* name, QWidget* parent)
{
    auto* label = new QLabel(shown, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(VenkalTypography::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

QList<VenkalOnboardingExampleList::Example> VenkalOnboardingExampleList::voiceCommandExamples(InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    const auto t = [&](const char* chinese, const char* english) {
        return copy.text(QString::fromUtf8(chinese), QString::fromUtf8(english));
    };
    using Kind = VoiceWorkflowConnectorKind;
    return {
        { Kind::appleNotes, voiceWorkflowTitle(Kind::appleNotes, language),
            t("「记一下旅行想法：住京都两晚，第二天去岚山」", "“Note my trip ideas: two nights in Kyoto, Arashiyama on day two”"),
            { { t("标题", "Title"), t("旅行想法", "Trip ideas") },
                { t("内容", "Content"), t("京都住两晚；第二天去岚山", "Two nights in Kyoto; Arashiyama on day two") } } },
        { Kind::appleReminders, voiceWorkflowTitle(Kind::appleReminders, language),
            t("「提醒我今天下午 6 点下班后去取快递」", "“Remind me at 6 PM today to pick up the package after work”"),
            { { t("标题", "Title"), t("取快递", "Pick up the package") },
                { t("提醒时间", "Remind at"), t("今天 18:00", "Today, 6:00 PM") } } },
        { Kind::appleCalendar, voiceWorkflowTitle(Kind::appleCalendar, language),
            t("「周五中午 12 点和 Alex 吃午饭，一个小时」", "“Lunch with Alex Friday at noon for an hour”"),
            { { t("标题", "Title"), t("和 Alex 吃午饭", "Lunch with Alex") },
                { t("时间", "Time"), t("周五 12:00–13:00", "Friday, 12:00–1:00 PM") } } },
    };
}

VenkalOnboardingExampleList::VenkalOnboardingExampleList(QList<Example> examples, QWidget* parent)
    : QWidget(parent)
    , m_examples(std::move(examples))
{
    setObjectName(QStringLiteral("onboarding-example-list"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    // The app names share one column, as wide as the longest of them.
    int row = 0;
    for (const Example& example : m_examples) {
        QLabel* app = exampleLabel(example.appName, VenkalTextStyle::meta, VenkalColorTokens::current().brandDefault,
            "onboarding-example-app", this);
        app->setWordWrap(false);
        grid->addWidget(app, row, 0, Qt::AlignTop | Qt::AlignLeft);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(exampleLabel(example.utterance, VenkalTextStyle::body, VenkalControlLook::textPrimary(),
            "onboarding-example-utterance", this));
        for (const Field& field : example.result) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            QLabel* label = exampleLabel(field.label, VenkalTextStyle::meta, VenkalControlLook::textSecondary(),
                "onboarding-example-field-label", this);
            label->setWordWrap(false);
            line->addWidget(label, 0, Qt::AlignTop);
            line->addWidget(exampleLabel(field.value, VenkalTextStyle::meta, VenkalControlLook::textPrimary(),
                                "onboarding-example-field-value", this),
                1);
            column->addLayout(line);
        }
        grid->addLayout(column, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
}

void VenkalOnboardingExampleList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOnboardingDemoCard(painter, rect());
}

} // namespace venkal
